#include "platform/FreedesktopTrash.h"

#include "platform/AppPaths.h"
#include "platform/DiagnosticLog.h"
#include "platform/FileDescriptor.h"
#include "platform/PathNormalization.h"
#include "platform/TrashPlaces.h"
#include "platform/UserFileOpen.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <future>
#include <system_error>
#include <thread>
#include <map>
#include <unordered_map>
#include <mutex>
#include <utility>

namespace drovenkel {

namespace {

constexpr char kInfoSuffix[] = ".trashinfo";
constexpr qsizetype kNameMax = 255;
// A trash name leaves room for the info file's suffix.
constexpr qsizetype kMaxTrashName = kNameMax - qsizetype(sizeof(kInfoSuffix) - 1);
constexpr int kNumberedNames = 100;
constexpr int kRandomNames = 100;
constexpr qsizetype kMaxInfoFileSize = 64 * 1024;

using TrashPlaces::isWithin;

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray joined(const QByteArray& dir, const QByteArray& name)
{
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

// An absolute path without empty or "." components; none for a relative path or one with "..",
// which would make the item's folder ambiguous.
std::optional<QByteArray> cleanAbsolute(const QByteArray& path)
{
    if (!path.startsWith('/'))
        return std::nullopt;
    // Most paths are clean already: no empty, "." or ".." component and no slash at the end.
    bool clean = path.size() > 1 && !path.endsWith('/');
    for (qsizetype i = 0; clean && i < path.size(); ++i) {
        if (path[i] != '/')
            continue;
        const QByteArrayView next = QByteArrayView(path).sliced(i + 1);
        clean = !next.startsWith('/') && next != "." && !next.startsWith("./") && next != ".."
            && !next.startsWith("../");
    }
    if (clean)
        return path;
    QByteArray out;
    for (const QByteArray& c : path.split('/')) {
        if (c.isEmpty() || c == ".")
            continue;
        if (c == "..")
            return std::nullopt;
        out += '/';
        out += c;
    }
    return out.isEmpty() ? QByteArray("/") : out;
}

QByteArray realPathOf(const QByteArray& path)
{
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return {};
    QByteArray result(real);
    std::free(real);
    return result;
}

std::optional<MountIdentity> mountAt(int dirFd, const char* name, bool followLinks)
{
    struct statx st;
    int flags = AT_NO_AUTOMOUNT | (followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
    if (!*name)
        flags |= AT_EMPTY_PATH;
    if (::statx(dirFd, name, flags, STATX_MNT_ID, &st) != 0)
        return std::nullopt;
    MountIdentity m;
    if (st.stx_mask & STATX_MNT_ID)
        m.mountId = st.stx_mnt_id;
    m.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    return m;
}

// The mount of a folder that may not exist yet: that of its nearest existing ancestor.
std::optional<MountIdentity> mountOfNearest(QByteArray path)
{
    for (;;) {
        if (auto m = mountAt(AT_FDCWD, path.constData(), true))
            return m;
        if ((errno != ENOENT && errno != ENOTDIR) || path == "/")
            return std::nullopt;
        path = parentOf(path);
    }
}

// The folder the file system of `realDir` is mounted on: its highest ancestor on that mount.
QByteArray mountRoot(const QByteArray& realDir, const MountIdentity& mount)
{
    QByteArray top = realDir;
    while (top != "/") {
        const QByteArray up = parentOf(top);
        const auto m = mountAt(AT_FDCWD, up.constData(), false);
        if (!m || !m->sameMountAs(mount))
            break;
        top = up;
    }
    return top;
}

// Opens the folder `name` in `parentFd`, making it (0700) when it is missing. With `strict` it
// must belong to `uid` and be writable by no one else: in a shared place another user could
// have made it first, or put a link there.
FileDescriptor openOrMakeDir(int parentFd, const char* name, bool strict, uid_t uid, int* error, int access = O_PATH)
{
    if (::mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST) {
        *error = errno;
        return {};
    }
    FileDescriptor fd(::openat(parentFd, name, access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid() && access != O_PATH && errno == EACCES)
        fd = FileDescriptor(::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)); // no flush then
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        *error = errno;
        return {};
    }
    if (!S_ISDIR(st.st_mode) || (strict && (st.st_uid != uid || (st.st_mode & (S_IWGRP | S_IWOTH))))) {
        *error = EPERM;
        return {};
    }
    return fd;
}

// mkdir -p with 0700 for the folders it makes, as the XDG rules ask.
bool makePath(const QByteArray& path, int* error)
{
    QByteArray sofar;
    for (const QByteArray& c : path.split('/')) {
        if (c.isEmpty())
            continue;
        sofar += '/';
        sofar += c;
        if (::mkdir(sofar.constData(), 0700) != 0 && errno != EEXIST) {
            *error = errno;
            return false;
        }
    }
    return true;
}

struct TrashFolders {
    QByteArray root; // the trash folder: files/ and info/ lie in it
    QByteArray topdir; // the volume's top folder; empty for the home trash
    FileDescriptor files;
    FileDescriptor info;
    bool flushEachFile = false; // a file system that syncfs does not reach
};

bool openSubfolders(int rootFd, bool strict, uid_t uid, TrashFolders& out, int* error)
{
    out.files = openOrMakeDir(rootFd, "files", strict, uid, error);
    if (!out.files.valid())
        return false;
    out.info = openOrMakeDir(rootFd, "info", strict, uid, error, O_RDONLY);
    return out.info.valid();
}

bool openHomeTrash(const QByteArray& homeTrash, uid_t uid, TrashFolders& out, int* error)
{
    if (!makePath(homeTrash, error))
        return false;
    // The home trash may be a link the user made; the folders inside it may not.
    FileDescriptor root(::open(homeTrash.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) {
        *error = errno;
        return false;
    }
    out.root = realPathOf(homeTrash);
    if (out.root.isEmpty())
        out.root = homeTrash;
    return openSubfolders(root.get(), false, uid, out, error);
}

bool openVolumeTrash(const QByteArray& topdir, uid_t uid, TrashFolders& out, int* error)
{
    FileDescriptor top(::open(topdir.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid()) {
        *error = errno;
        return false;
    }
    out.topdir = topdir;
    const QByteArray uidName = QByteArray::number(uid);

    // An administrator's shared ".Trash" counts only as a real folder with the sticky bit.
    FileDescriptor shared(::openat(top.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (shared.valid() && ::fstat(shared.get(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        int ignored = 0;
        FileDescriptor mine = openOrMakeDir(shared.get(), uidName.constData(), true, uid, &ignored);
        if (mine.valid() && openSubfolders(mine.get(), true, uid, out, &ignored)) {
            out.root = joined(joined(topdir, ".Trash"), uidName);
            return true;
        }
    }

    const QByteArray ownName = ".Trash-" + uidName;
    FileDescriptor mine = openOrMakeDir(top.get(), ownName.constData(), true, uid, error);
    if (!mine.valid() || !openSubfolders(mine.get(), true, uid, out, error))
        return false;
    out.root = joined(topdir, ownName);
    return true;
}

// The name in the trash for attempt `n`: the item's own name, then "name.2", "name.3", …,
// then random suffixes; cut to fit beside the info suffix, on a character boundary.
QByteArray trashName(const QByteArray& name, int attempt)
{
    QByteArray suffix;
    if (attempt > 0 && attempt <= kNumberedNames)
        suffix = '.' + QByteArray::number(attempt + 1);
    else if (attempt > kNumberedNames)
        suffix = '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const qsizetype room = kMaxTrashName - suffix.size();
    qsizetype keep = std::min(name.size(), room);
    while (keep > 0 && keep < name.size() && (static_cast<uchar>(name[keep]) & 0xC0) == 0x80)
        --keep;
    if (keep == 0)
        keep = std::min(name.size(), room);
    return name.left(keep) + suffix;
}

QByteArray deletionDate(std::time_t now)
{
    struct tm local;
    char text[32];
    if (!::localtime_r(&now, &local) || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0)
        return "1970-01-01T00:00:00";
    return text;
}

std::optional<QByteArray> readCapped(int dirFd, const char* name)
{
    FileDescriptor fd(UserFileOpen::openAt(dirFd, name, O_NOFOLLOW | O_NONBLOCK));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxInfoFileSize)
        return std::nullopt;
    QByteArray data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return data;
        data.append(buffer, n);
        if (data.size() > kMaxInfoFileSize)
            return std::nullopt;
    }
}

// Whether what was written through `fd` (a file, or a folder's entries) is on the disk. A file
// system that cannot flush a folder says so, and counts as flushed.
bool flushed(int fd)
{
    if (::fsync(fd) == 0)
        return true;
    return errno == EINVAL || errno == ENOTSUP || errno == EBADF;
}

// Renames `from` in `fromDir` to `to` in `toDir`, never replacing an entry that is there. Where
// the file system has no no-replace rename, the name is first claimed with an empty file or
// folder of our own, and only that placeholder is replaced. Returns 0 or the error number
// (EEXIST when the name is taken).
int moveWithoutReplacing(int fromDir, const char* from, int toDir, const char* to, bool folder, bool tryNoReplace)
{
    if (tryNoReplace) {
        if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
    }
    if (folder) {
        if (::mkdirat(toDir, to, 0700) != 0)
            return errno;
    } else {
        const int claim = ::openat(toDir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (claim < 0)
            return errno;
        ::close(claim);
    }
    struct stat placeholder;
    if (::fstatat(toDir, to, &placeholder, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    const auto stillOurs = [&] {
        struct stat now;
        return ::fstatat(toDir, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == placeholder.st_dev
            && now.st_ino == placeholder.st_ino;
    };
    if (!stillOurs())
        return EEXIST;
    if (::renameat(fromDir, from, toDir, to) == 0)
        return 0;
    const int error = errno;
    if (stillOurs())
        ::unlinkat(toDir, to, folder ? AT_REMOVEDIR : 0);
    return error;
}

// The real path of an open folder, from the descriptor itself.
QByteArray realPathOfFdOr(int fd, const QByteArray& fallback)
{
    const QByteArray named = realPathOfDescriptor(fd);
    return named.isEmpty() ? realPathOf(fallback) : named;
}

} // namespace

namespace {

// Batches smaller than this flush their few info files one by one: flushing the whole file
// system would also wait for whatever else is being written there.
constexpr size_t kFlushEachUpTo = 8;
// The info files of a batch are written and flushed in runs: the first is short, so the moves
// start soon; later ones grow, as each costs a flush. The batch's thread begins a run only
// while it starts at most so many items beyond the moves: a batch cut short leaves few info
// files to take back, and the flushes stay ahead of the moves.
constexpr size_t kFirstRun = 16;
constexpr size_t kLongestRun = 1024;
constexpr size_t kItemsAhead = 2 * kLongestRun;
// FUSE file systems are not asked to flush by syncfs: their info files are flushed one by one.
constexpr long kFuseMagic = 0x65735546;

// Whether the info files `names` in `infoDir`, and the folder's entries, are on the disk.
bool trashInfoFilesFlushed(int infoDir, const std::vector<QByteArray>& names, bool eachFile,
                           const std::function<void(size_t, bool)>& look)
{
    eachFile = eachFile || names.size() <= kFlushEachUpTo;
    if (look)
        look(names.size(), eachFile);
    if (!eachFile)
        return ::syncfs(infoDir) == 0;
    for (const QByteArray& name : names) {
        FileDescriptor file(::openat(infoDir, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!file.valid() || !flushed(file.get()))
            return false;
    }
    return flushed(infoDir);
}

// An info file whose content is written before it has a name: where the file system allows, an
// unnamed file that is linked into place, so the name never shows a half-written file and its
// identity is known (and noted) before the name exists. Elsewhere the name is made first.
class PendingInfoFile {
public:
    // Notes the file about to get `name` (its identity given); false: it must not get the name.
    using Note = std::function<bool(const QByteArray& name, const BornFile& made)>;

    PendingInfoFile(int infoDir, QByteArray content, bool flush)
        : m_infoDir(infoDir), m_content(std::move(content)), m_flush(flush)
    {
        m_unnamed = FileDescriptor(::openat(infoDir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (m_unnamed.valid() && !(writeAll(m_unnamed.get(), m_content) && (!flush || flushed(m_unnamed.get()))))
            m_failure = errno ? errno : EIO;
        if (m_unnamed.valid() && !m_failure) {
            if (const auto made = BornFile::at(m_unnamed.get(), ""))
                m_made = *made;
            else
                m_failure = errno;
        }
    }

    // Gives it the name `infoName` (the item's trash name + the suffix): 0, or the error number
    // (EEXIST: the name is taken).
    int name(const QByteArray& infoName, const QByteArray& trashName, const Note& note)
    {
        if (m_failure)
            return m_failure;
        if (m_unnamed.valid()) {
            if (note && !note(trashName, m_made))
                return ENOSPC;
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_unnamed.get());
            if (::linkat(AT_FDCWD, self.constData(), m_infoDir, infoName.constData(), AT_SYMLINK_FOLLOW) == 0)
                return 0;
            if (errno != ENOENT)
                return errno;
            m_unnamed.reset(); // no /proc: named first, as below
        }
        FileDescriptor file(::openat(m_infoDir, infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.valid())
            return errno;
        const auto made = BornFile::at(file.get(), "");
        bool ok = made && (!note || note(trashName, *made));
        ok = ok && writeAll(file.get(), m_content) && (!m_flush || flushed(file.get())) && ::close(file.release()) == 0;
        if (!ok) {
            const int e = errno ? errno : EIO;
            ::unlinkat(m_infoDir, infoName.constData(), 0);
            return e;
        }
        m_made = *made;
        return 0;
    }
    const BornFile& made() const { return m_made; }
    const QByteArray& content() const { return m_content; }

private:
    int m_infoDir;
    QByteArray m_content;
    bool m_flush;
    FileDescriptor m_unnamed;
    BornFile m_made;
    int m_failure = 0;
};

// Whether the info file `infoName` in `infoDir` is still the one made: device, inode and birth
// time; on a file system that keeps no birth times, device, inode and the very bytes written.
bool isOurInfoFile(int infoDir, const QByteArray& infoName, const BornFile& made, const QByteArray& content)
{
    struct statx st;
    if (::statx(infoDir, infoName.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BTIME, &st)
            != 0
        || !S_ISREG(st.stx_mode))
        return false;
    if (made.born)
        return made.isExactly(st);
    return made.sameEntry(st) && st.stx_size == static_cast<quint64>(content.size())
        && readCapped(infoDir, infoName.constData()) == content;
}

// The entry `name` in `dirFd` as statx sees it, not following a link.
bool trashStatAt(int dirFd, const char* name, struct statx& st)
{
    return ::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &st) == 0;
}

FileIdentity trashIdentityOf(const struct statx& st)
{
    return {makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
}

// Whether a file's content may have changed between two looks: its size or its modification time.
bool trashContentMoved(const struct statx& before, const struct statx& after)
{
    return before.stx_size != after.stx_size || before.stx_blocks != after.stx_blocks
        || before.stx_mtime.tv_sec != after.stx_mtime.tv_sec || before.stx_mtime.tv_nsec != after.stx_mtime.tv_nsec;
}

} // namespace

// The folder of an item, held open while its path still names it, for the next items in it.
struct FreedesktopTrash::HeldFolder {
    std::shared_ptr<FileDescriptor> fd;
    QByteArray path; // as given
    FileIdentity id;
    std::optional<uint64_t> mount; // its mount id
    std::optional<VolumeStamp> volume;
};

namespace {

// What the info file of the item at `itemPath` (real) records: volume trashes record the path
// relative to the volume, so it restores wherever it is mounted.
QByteArray recordedPath(const TrashFolders& trash, const QByteArray& itemPath)
{
    if (trash.topdir.isEmpty())
        return itemPath;
    return trash.topdir == "/" ? itemPath.mid(1) : itemPath.mid(trash.topdir.size() + 1);
}

// A name in the Trash claimed ahead by a batch, with its info file written and flushed.
struct TrashClaim {
    std::shared_ptr<TrashFolders> trash;
    QByteArray name;     // in files/
    QByteArray recorded; // what its info file restores to, before encoding
    BornFile info;       // the info file we made: only that one is ever removed again
    QByteArray content;  // what it holds
};

struct PathHash {
    size_t operator()(const QByteArray& path) const { return qHash(path); }
};
using ClaimsByPath = std::unordered_map<QByteArray, TrashClaim, PathHash>;

// Removes the info file of `claim`, when it is still the one the claim made.
void dropTrashClaimInfo(const TrashClaim& claim)
{
    const QByteArray infoName = claim.name + kInfoSuffix;
    if (isOurInfoFile(claim.trash->info.get(), infoName, claim.info, claim.content))
        ::unlinkat(claim.trash->info.get(), infoName.constData(), 0);
}

} // namespace

// What a batch claims: its paths in their order, each once.
struct FreedesktopTrash::Plan {
    uint64_t batch = 0;
    std::vector<QByteArray> paths;
    QHash<QByteArray, size_t> listed; // each path's place in `paths`
    QByteArray date; // the deletion date written
    // Where its info files are noted until the batch ends; none when they cannot be.
    std::shared_ptr<TrashClaimRecord> record;
    // Whether the path lies inside another path of the list, with which it goes.
    bool insideAnother(QByteArray path) const
    {
        while (path != "/") {
            path = parentOf(path);
            if (listed.contains(path))
                return true;
        }
        return false;
    }
    // Notes info files in the record, when there is one.
    PendingInfoFile::Note noteIn(const QByteArray& trashRoot) const
    {
        if (!record)
            return {};
        return [record = record.get(), trashRoot](const QByteArray& name, const BornFile& made) {
            return record->note(trashRoot, name, made);
        };
    }
};

struct FreedesktopTrash::Cache {
    std::mutex mutex;
    bool homeKnown = false;
    QByteArray home;     // the home trash as configured, standardised
    QByteArray realHome; // the same with links resolved, when it exists
    std::optional<MountIdentity> homeMount;
    std::vector<std::pair<MountIdentity, std::shared_ptr<TrashFolders>>> opened;
    HeldFolder held; // the folder of the last item moved
    // The claims of the batch under way, by the path given to `prepare`.
    ClaimsByPath claims;
    uint64_t batch = 0; // which batch they belong to
    // Paths of that batch whose info files are still being written: their moves wait for them.
    QSet<QByteArray> unclaimed;
    std::condition_variable claimed; // signalled as the claims of a run are ready, and as moves go on
    std::shared_ptr<const Plan> plan; // that batch's, while it runs
    size_t reached = 0;               // its paths up to here have been asked to move
    size_t awaited = SIZE_MAX;        // the batch's thread waits for the moves to reach this far
};

// The batch's own thread: it writes the info files of a long list run by run, ahead of the moves.
struct FreedesktopTrash::Batch::Worker {
    std::atomic<bool> stop{false};
    std::thread thread;
    ~Worker()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

// An item found, held, and matched with the Trash it goes into.
struct FreedesktopTrash::Located {
    QByteArray name;
    std::shared_ptr<FileDescriptor> parent;
    QByteArray realParent;
    QByteArray itemPath; // its real place
    struct statx st;
    ExpectedFile now;
    std::shared_ptr<TrashFolders> trash;
    QByteArray recorded; // the path its info file records
};

FreedesktopTrash::Environment FreedesktopTrash::Environment::current()
{
    Environment env{QFile::encodeName(AppPaths::trashDirectory()), ::geteuid(), [] { return std::time(nullptr); }};
    env.claimsFolder = QFile::encodeName(AppPaths::applicationSupportDirectory() + QStringLiteral("/trash-claims"));
    return env;
}

TrashClaimRecord::Recovery FreedesktopTrash::recoverClaims(DiagnosticLog* log) const
{
    return TrashClaimRecord::recover(m_env.claimsFolder, log);
}

FreedesktopTrash::FreedesktopTrash(Environment environment)
    : m_env(std::move(environment)), m_cache(std::make_shared<Cache>())
{
}

bool FreedesktopTrash::locate(const QByteArray& clean, const ExpectedFile* expected, Located& out, Result& result,
                              HeldFolder* own) const
{
    const auto fail = [&result](Problem problem, int error = 0) {
        result.problem = problem;
        result.error = error;
        return false;
    };
    const auto missingOr = [](int error, Problem other) {
        return error == ENOENT || error == ENOTDIR ? Problem::notFound : other;
    };
    out.name = clean.mid(clean.lastIndexOf('/') + 1);

    // The item is moved out of its folder as that folder really is, links in the path resolved.
    // Items of one folder share its descriptor while the folder's path still names it; its real
    // path is read from the descriptor each time, since the folder may have moved meanwhile.
    const QByteArray givenParent = parentOf(clean);
    struct stat folder;
    if (::stat(givenParent.constData(), &folder) != 0)
        return fail(missingOr(errno, Problem::moveFailed), errno);
    // The batch's worker holds a folder of its own; the moves share one.
    HeldFolder held;
    if (own) {
        held = *own;
    } else {
        std::lock_guard lock(m_cache->mutex);
        held = m_cache->held;
    }
    if (!held.fd || held.path != givenParent || !(held.id == FileIdentity{folder.st_dev, folder.st_ino})) {
        held = {};
        held.fd = std::make_shared<FileDescriptor>(::open(givenParent.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!held.fd->valid() || ::fstat(held.fd->get(), &folder) != 0)
            return fail(missingOr(errno, Problem::moveFailed), errno);
        held.path = givenParent;
        held.id = {folder.st_dev, folder.st_ino};
        struct statx mount;
        if (::statx(held.fd->get(), "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_MNT_ID, &mount) == 0
            && (mount.stx_mask & STATX_MNT_ID))
            held.mount = mount.stx_mnt_id;
        held.volume = VolumeStamp::of(held.fd->get());
        if (own) {
            *own = held;
        } else {
            std::lock_guard lock(m_cache->mutex);
            m_cache->held = held;
        }
    }
    out.parent = held.fd;
    const std::optional<uint64_t>& parentMount = held.mount;
    const std::optional<VolumeStamp>& parentVolume = held.volume;
    out.realParent = realPathOfFdOr(out.parent->get(), givenParent);
    const QByteArray& realParent = out.realParent;
    if (realParent.isEmpty())
        return fail(missingOr(errno, Problem::moveFailed), errno);

    // The item itself is held from here on: every later check asks whether the name still
    // names this very entry.
    struct statx& st = out.st;
    if (::statx(out.parent->get(), out.name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_BASIC_STATS | STATX_MNT_ID, &st)
        != 0)
        return fail(missingOr(errno, Problem::moveFailed), errno);
    // The file system it lies on is asked only where it is compared; on the folder's mount it
    // is the folder's.
    std::optional<VolumeStamp> volume;
    if (expected && expected->volume) {
        if ((st.stx_mask & STATX_MNT_ID) && parentMount && st.stx_mnt_id == *parentMount) {
            volume = parentVolume;
        } else {
            FileDescriptor item(::openat(out.parent->get(), out.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (!item.valid()
                || ::statx(item.get(), "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_MNT_ID, &st) != 0)
                return fail(missingOr(errno, Problem::moveFailed), errno);
            volume = VolumeStamp::of(item.get());
        }
    }
    out.itemPath = joined(realParent, out.name);
    out.now = ExpectedFile::fromStatx(st, volume);
    out.now.place = out.itemPath;
    if (expected) {
        if (S_ISLNK(st.stx_mode)) {
            result.difference = ExpectedFile::Difference::type;
            return fail(Problem::notSameFile);
        }
        if (const auto difference = expected->compare(out.now); difference != ExpectedFile::Difference::none) {
            result.difference = difference;
            return fail(Problem::notSameFile);
        }
    }
    MountIdentity itemMount;
    if (st.stx_mask & STATX_MNT_ID)
        itemMount.mountId = st.stx_mnt_id;
    itemMount.device = out.now.identity.device;

    {
        std::lock_guard lock(m_cache->mutex);
        Cache& c = *m_cache;
        if (!c.homeKnown) {
            c.home = cleanAbsolute(m_env.homeTrash).value_or(QByteArray());
            c.realHome = realPathOf(c.home);
            c.homeMount = c.home.isEmpty() ? std::nullopt : mountOfNearest(c.home);
            c.homeKnown = true;
        }
        if (isTrashPath(out.itemPath, c.home) || isTrashPath(out.itemPath, c.realHome))
            return fail(Problem::insideTrash);
        for (const auto& [mount, folders] : c.opened)
            if (mount.sameMountAs(itemMount))
                out.trash = folders;
        if (!out.trash) {
            auto folders = std::make_shared<TrashFolders>();
            int error = 0;
            if (c.homeMount && c.homeMount->sameMountAs(itemMount)) {
                if (!openHomeTrash(c.home, m_env.uid, *folders, &error))
                    return fail(Problem::noUsableTrash, error);
            } else if (!openVolumeTrash(mountRoot(realParent, itemMount), m_env.uid, *folders, &error)) {
                return fail(Problem::noUsableTrash, error);
            }
            const auto filesMount = mountAt(folders->files.get(), "", true);
            if (!filesMount || !filesMount->sameMountAs(itemMount))
                return fail(Problem::otherFileSystem, EXDEV);
            struct statfs fs;
            const long type = m_env.fileSystemType ? m_env.fileSystemType(folders->info.get())
                : ::fstatfs(folders->info.get(), &fs) == 0                ? static_cast<long>(fs.f_type)
                                                                         : 0;
            folders->flushEachFile = type == kFuseMagic;
            c.opened.emplace_back(itemMount, folders);
            out.trash = std::move(folders);
        }
    }
    if (isWithin(out.trash->root, out.itemPath))
        return fail(Problem::insideTrash);

    out.recorded = recordedPath(*out.trash, out.itemPath);
    return true;
}

FreedesktopTrash::Batch::Batch() = default;

FreedesktopTrash::Batch::Batch(Batch&& other) noexcept
    : m_cache(std::move(other.m_cache)), m_id(std::exchange(other.m_id, 0)), m_worker(std::move(other.m_worker))
{
}

// Stops the batch's thread, which may be waiting for the moves to catch up.
void FreedesktopTrash::Batch::stopWorker()
{
    if (!m_worker)
        return;
    m_worker->stop = true;
    if (m_cache) {
        std::lock_guard lock(m_cache->mutex);
        m_cache->claimed.notify_all();
    }
    m_worker.reset();
}

FreedesktopTrash::Batch& FreedesktopTrash::Batch::operator=(Batch&& other) noexcept
{
    if (this != &other) {
        stopWorker();
        if (m_cache)
            dropClaims(*m_cache, m_id);
        m_cache = std::move(other.m_cache);
        m_id = std::exchange(other.m_id, 0);
        m_worker = std::move(other.m_worker);
    }
    return *this;
}

FreedesktopTrash::Batch::~Batch()
{
    stopWorker();
    if (m_cache)
        dropClaims(*m_cache, m_id);
}

bool FreedesktopTrash::Batch::startsRun(size_t index) const
{
    size_t start = kFirstRun;
    for (size_t run = kFirstRun; start < index;) {
        run = std::min(run * 2, kLongestRun);
        start += run;
    }
    return start == index;
}

size_t FreedesktopTrash::Batch::unused() const
{
    if (!m_cache)
        return 0;
    std::unique_lock lock(m_cache->mutex);
    // Asking for them all lets the batch's thread write them all.
    if (m_cache->batch == m_id && m_cache->plan) {
        m_cache->reached = m_cache->plan->paths.size();
        m_cache->claimed.notify_all();
    }
    m_cache->claimed.wait(lock, [&] { return m_cache->batch != m_id || m_cache->unclaimed.isEmpty(); });
    return m_cache->batch == m_id ? m_cache->claims.size() : 0;
}

void FreedesktopTrash::dropClaims(Cache& cache, uint64_t batch)
{
    std::lock_guard lock(cache.mutex);
    // A later batch took over: its claims are not ours to drop.
    if (cache.batch != batch)
        return;
    for (const auto& [path, claim] : cache.claims)
        dropTrashClaimInfo(claim);
    cache.claims.clear();
    cache.unclaimed.clear();
    // Every info file it wrote is used or gone: its note goes with it.
    cache.plan.reset();
    cache.claimed.notify_all();
}

// The info files of a run of a batch's paths, written and not yet flushed.
struct FreedesktopTrash::Run {
    size_t from = 0;
    size_t to = 0;
    std::map<TrashFolders*, std::vector<QByteArray>> written;
    ClaimsByPath claims;
};

FreedesktopTrash::Run FreedesktopTrash::writeRun(const Plan& plan, size_t from, size_t to, Located& previous,
                                                 HeldFolder& held, const std::atomic<bool>* stop) const
{
    Run run;
    run.from = from;
    run.to = to;
    auto& written = run.written;
    auto& claims = run.claims;
    for (size_t k = from; k < to && !(stop && *stop); ++k) {
        const QByteArray& clean = plan.paths[k];
        if (plan.insideAnother(clean))
            continue;
        Located at;
        at.name = clean.mid(clean.lastIndexOf('/') + 1);
        struct statx st;
        if (previous.trash && parentOf(clean) == held.path
            && ::statx(held.fd->get(), at.name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &st) == 0
            && (st.stx_mask & STATX_MNT_ID) && held.mount && st.stx_mnt_id == *held.mount) {
            // The next item of the folder located last, on that folder's mount, goes where that
            // one goes. Should the folder change meanwhile, its move looks at everything again and
            // drops a claim that no longer fits.
            at.trash = previous.trash;
            at.itemPath = joined(previous.realParent, at.name);
            if (isWithin(at.trash->root, at.itemPath) || TrashPlaces::isTrashPath(at.itemPath, QByteArray()))
                continue;
            at.recorded = recordedPath(*at.trash, at.itemPath);
        } else {
            Result ignored;
            // What cannot be located now is left to its move, which says why; the next item of
            // its folder is located in full.
            if (!locate(clean, nullptr, at, ignored, &held)) {
                previous = {};
                held = {};
                continue;
            }
            previous.realParent = at.realParent;
            previous.trash = at.trash;
        }
        const QByteArray info = "[Trash Info]\nPath=" + encodePath(at.recorded) + "\nDeletionDate=" + plan.date + '\n';
        PendingInfoFile pending(at.trash->info.get(), info, false);
        const auto note = plan.noteIn(at.trash->root);
        for (int attempt = 0; attempt < kNumberedNames + kRandomNames; ++attempt) {
            const QByteArray candidate = trashName(at.name, attempt);
            const QByteArray infoName = candidate + kInfoSuffix;
            // An item in files/ without an info file is rare: its name is stepped around by the
            // move, which never replaces it.
            const int e = pending.name(infoName, candidate, note);
            if (e == EEXIST)
                continue;
            if (e == 0) {
                claims.emplace(clean, TrashClaim{at.trash, candidate, at.recorded, pending.made(), info});
                written[at.trash.get()].push_back(infoName);
            }
            break;
        }
    }
    return run;
}

void FreedesktopTrash::settleRun(const Plan& plan, Run& run) const
{
    auto& claims = run.claims;
    // The note first: an info file on the disk must not outlast its note. Without it the moves
    // write info files of their own. A flush of the whole file system the note lies on takes
    // it along.
    const bool takenAlong = plan.record && !run.written.empty()
        && std::all_of(run.written.begin(), run.written.end(), [&](const auto& written) {
               struct stat st;
               return !written.first->flushEachFile && written.second.size() > kFlushEachUpTo
                   && ::fstat(written.first->info.get(), &st) == 0 && st.st_dev == plan.record->device();
           });
    const bool noted = !plan.record || takenAlong || plan.record->flush();
    // One flush per trash folder; where it fails, the moves flush their own info files.
    for (const auto& [folders, names] : run.written) {
        if (noted && trashInfoFilesFlushed(folders->info.get(), names, folders->flushEachFile, m_env.flushing))
            continue;
        for (auto& [path, claim] : claims)
            if (claim.trash.get() == folders)
                claim.recorded.clear();
    }
    // Claims that cannot be used go now, and all of them when the batch is over; their info
    // files are ours.
    std::lock_guard lock(m_cache->mutex);
    const bool current = m_cache->batch == plan.batch;
    for (auto it = claims.begin(); it != claims.end();) {
        if (!current || it->second.recorded.isEmpty()) {
            dropTrashClaimInfo(it->second);
            it = claims.erase(it);
        } else {
            ++it;
        }
    }
    if (!current)
        return;
    m_cache->claims.merge(claims);
    for (size_t k = run.from; k < run.to; ++k)
        m_cache->unclaimed.remove(plan.paths[k]);
    m_cache->claimed.notify_all();
}

FreedesktopTrash::Batch FreedesktopTrash::prepare(const std::vector<QByteArray>& paths) const
{
    auto plan = std::make_shared<Plan>();
    for (const QByteArray& path : paths)
        if (const auto clean = cleanAbsolute(path); clean && *clean != "/" && !plan->listed.contains(*clean)) {
            plan->listed.insert(*clean, plan->paths.size());
            plan->paths.push_back(*clean);
        }
    plan->date = deletionDate(m_env.now ? m_env.now() : std::time(nullptr));
    if (!plan->paths.empty() && !m_env.claimsFolder.isEmpty()) {
        plan->record = TrashClaimRecord::create(m_env.claimsFolder);
        if (!plan->record)
            DiagnosticLog::shared().warning(QStringLiteral("Papierkorb-Einträge können nicht vorgemerkt werden"),
                                            QStringLiteral("FreedesktopTrash"),
                                            {{QStringLiteral("folder"), QFile::decodeName(m_env.claimsFolder)}});
    }

    Batch batch;
    batch.m_cache = m_cache;
    {
        std::lock_guard lock(m_cache->mutex);
        for (const auto& [path, claim] : m_cache->claims)
            dropTrashClaimInfo(claim);
        m_cache->claims.clear();
        batch.m_id = plan->batch = ++m_cache->batch;
        m_cache->unclaimed.clear();
        for (const QByteArray& path : plan->paths)
            m_cache->unclaimed.insert(path);
        m_cache->plan = plan;
        m_cache->reached = 0;
        m_cache->awaited = SIZE_MAX;
        m_cache->claimed.notify_all();
    }

    Located previous;
    HeldFolder held;
    const size_t first = std::min(plan->paths.size(), kFirstRun);
    {
        Run run = writeRun(*plan, 0, first, previous, held, nullptr);
        settleRun(*plan, run);
    }
    if (first == plan->paths.size())
        return batch;
    batch.m_worker = std::make_unique<Batch::Worker>();
    // `throttled`: the moves go on meanwhile, and the runs follow them.
    auto writeTheRest = [self = *this, plan, first, previous, held, stop = &batch.m_worker->stop](bool throttled) mutable {
        size_t from = first;   // the next path to write
        size_t handed = first; // the paths before this one are handed over to the moves
        size_t run = kFirstRun;
        try {
            // A run is flushed while the next one is written; runs are handed over in order.
            std::future<void> settling;
            size_t settlingTo = first;
            while (from < plan->paths.size() && !*stop) {
                run = std::min(run * 2, kLongestRun);
                if (throttled) {
                    std::unique_lock lock(self.m_cache->mutex);
                    self.m_cache->claimed.wait(lock, [&] {
                        const bool go = *stop || self.m_cache->batch != plan->batch || from <= self.m_cache->reached + kItemsAhead;
                        if (!go)
                            self.m_cache->awaited = from - kItemsAhead;
                        return go;
                    });
                    if (*stop || self.m_cache->batch != plan->batch)
                        break;
                }
                const size_t to = std::min(plan->paths.size(), from + run);
                auto written = std::make_shared<Run>(self.writeRun(*plan, from, to, previous, held, stop));
                if (settling.valid()) {
                    settling.get();
                    handed = settlingTo;
                }
                try {
                    settling = std::async(std::launch::async, [&self, &plan, written] { self.settleRun(*plan, *written); });
                    settlingTo = to;
                } catch (const std::system_error&) {
                    self.settleRun(*plan, *written);
                    handed = to;
                }
                from = to;
            }
            if (settling.valid()) {
                settling.get();
                handed = settlingTo;
            }
        } catch (...) {
            // Out of memory: what is not handed over yet is moved as without a batch.
        }
        // Cut short: the paths left are moved with info files of their own.
        if (handed < plan->paths.size()) {
            std::lock_guard lock(self.m_cache->mutex);
            if (self.m_cache->batch == plan->batch)
                for (size_t k = handed; k < plan->paths.size(); ++k)
                    self.m_cache->unclaimed.remove(plan->paths[k]);
            self.m_cache->claimed.notify_all();
        }
    };
    try {
        batch.m_worker->thread = std::thread(writeTheRest, true);
    } catch (const std::system_error&) {
        // No thread to be had: the rest is written before the first move.
        writeTheRest(false);
    }
    return batch;
}

FreedesktopTrash::Result FreedesktopTrash::moveToTrash(const QByteArray& path, const ExpectedFile* expected,
                                                       const Veto& mayMove) const
{
    Result result;
    const auto fail = [&result](Problem problem, int error = 0) {
        result.problem = problem;
        result.error = error;
        return result;
    };
    const auto differs = [&result, &fail](ExpectedFile::Difference difference) {
        result.difference = difference;
        return fail(Problem::notSameFile);
    };
    const auto missingOr = [](int error, Problem other) {
        return error == ENOENT || error == ENOTDIR ? Problem::notFound : other;
    };

    const auto clean = cleanAbsolute(path);
    if (!clean || *clean == "/")
        return fail(Problem::moveFailed, EINVAL);
    Located at;
    std::optional<TrashClaim> claim;
    std::shared_ptr<const Plan> plan; // of the batch under way, whose note takes fresh info files too
    {
        std::unique_lock lock(m_cache->mutex);
        plan = m_cache->plan;
        if (plan) {
            // The batch's thread writes on as far as the moves have come.
            if (const auto it = plan->listed.constFind(*clean); it != plan->listed.cend() && *it >= m_cache->reached) {
                m_cache->reached = *it + 1;
                if (m_cache->reached >= m_cache->awaited) {
                    m_cache->awaited = SIZE_MAX;
                    m_cache->claimed.notify_all();
                }
            }
        }
        m_cache->claimed.wait(lock, [&] { return !m_cache->unclaimed.contains(*clean); });
        if (auto node = m_cache->claims.extract(*clean))
            claim = std::move(node.mapped());
    }
    const auto dropClaim = [&] {
        if (claim)
            dropTrashClaimInfo(*claim);
        claim.reset();
    };
    if (!locate(*clean, expected, at, result)) {
        dropClaim();
        return result;
    }
    // A claim made for another place or another Trash than the item's now records a wrong path.
    if (claim && (claim->trash != at.trash || claim->recorded != at.recorded))
        dropClaim();

    const QByteArray& name = at.name;
    const int parent = at.parent->get();
    const TrashFolders& trash = *at.trash;
    const FileIdentity itemId = at.now.identity;
    const bool isFolder = S_ISDIR(at.st.stx_mode);
    // Written here only when no claim of the batch serves: on the disk before the item moves,
    // so that after a power cut the item never sits in the Trash without the file that restores
    // it, and noted with the batch's claims.
    std::optional<PendingInfoFile> own;
    const auto makeOwn = [&](const QByteArray& candidate, const QByteArray& infoName) {
        if (!own)
            own.emplace(trash.info.get(),
                        "[Trash Info]\nPath=" + encodePath(at.recorded) + "\nDeletionDate="
                            + deletionDate(m_env.now ? m_env.now() : std::time(nullptr)) + '\n',
                        true);
        const int e = own->name(infoName, candidate, plan ? plan->noteIn(trash.root) : PendingInfoFile::Note());
        if (e != 0)
            return e;
        if (plan && plan->record)
            plan->record->flush();
        return flushed(trash.info.get()) ? 0 : (errno ? errno : EIO);
    };
    bool asked = false;

    for (int attempt = 0; attempt < kNumberedNames + kRandomNames; ++attempt) {
        const bool claimed = claim.has_value();
        const QByteArray candidate = claimed ? claim->name : trashName(name, attempt);
        const QByteArray infoName = candidate + kInfoSuffix;
        if (!claimed) {
            // The info file claims the name before anything moves.
            if (const int e = makeOwn(candidate, infoName); e != 0) {
                if (e == EEXIST)
                    continue;
                result.unwritableTrash = trash.root;
                return fail(Problem::moveFailed, e);
            }
        }
        const auto dropInfo = [&] {
            const int saved = errno;
            if (claimed)
                dropClaim();
            else if (isOurInfoFile(trash.info.get(), infoName, own->made(), own->content()))
                ::unlinkat(trash.info.get(), infoName.constData(), 0);
            errno = saved;
        };
        // The caller's last word, on the item as it is now.
        if (!asked && mayMove) {
            asked = true;
            if (!mayMove(at.now)) {
                dropInfo();
                return fail(Problem::vetoed);
            }
        }
        // The claim written ahead must still be there and ours: a Trash emptied meanwhile took
        // it (and another program may have made a new file with its name, even its inode). The
        // item then gets a fresh one, from the first name on.
        if (claimed && !isOurInfoFile(trash.info.get(), infoName, claim->info, claim->content)) {
            claim.reset();
            attempt = -1;
            continue;
        }
        // Still the item checked above, and as it was: anything written to it meanwhile shows
        // in its size, its dates or its change time.
        struct statx before;
        if (!trashStatAt(parent, name.constData(), before)) {
            const int e = errno;
            dropInfo();
            return fail(missingOr(e, Problem::moveFailed), e);
        }
        if (trashIdentityOf(before) != itemId) {
            dropInfo();
            return differs(ExpectedFile::Difference::replaced);
        }
        if (expected) {
            ExpectedFile now = ExpectedFile::fromStatx(before, at.now.volume);
            now.place = at.itemPath;
            if (const auto difference = expected->compare(now); difference != ExpectedFile::Difference::none) {
                dropInfo();
                return differs(difference);
            }
        }
        if (m_env.beforeRename)
            m_env.beforeRename();

        const int e = moveWithoutReplacing(parent, name.constData(), trash.files.get(), candidate.constData(), isFolder,
                                           m_env.noReplaceRename);
        if (e == 0) {
            if (m_env.afterRename)
                m_env.afterRename();
            const QByteArray trashedPath = joined(joined(trash.root, "files"), candidate);
            // Whatever the name named at the rename is what moved. Anything but the item as it
            // was goes back where it was; where its name was taken meanwhile, it stays in the
            // Trash with the info file that restores it.
            const auto putBack = [&](bool landedIsFolder) {
                if (moveWithoutReplacing(trash.files.get(), candidate.constData(), parent, name.constData(),
                                         landedIsFolder, m_env.noReplaceRename)
                    == 0) {
                    dropInfo();
                    result.putBack = Result::PutBack::done;
                } else {
                    result.putBack = Result::PutBack::failed;
                    result.strayInTrash = trashedPath;
                }
            };
            struct statx landed;
            const bool seen = trashStatAt(trash.files.get(), candidate.constData(), landed);
            if (!seen || trashIdentityOf(landed) != itemId) {
                putBack(seen && S_ISDIR(landed.stx_mode));
                return differs(ExpectedFile::Difference::replaced);
            }
            // The rename itself changes the change time; size and modification time it leaves.
            if (!isFolder && trashContentMoved(before, landed)) {
                putBack(false);
                return differs(ExpectedFile::Difference::edited);
            }
            // A drive mounted inside the folder after the last look went along with it:
            // emptying the Trash would empty that drive.
            if (isFolder) {
                const auto mounts = DirectoryAccess::system().mountPoints();
                const bool holdsMount = !mounts || std::any_of(mounts->begin(), mounts->end(), [&](const QByteArray& point) {
                    return point != trashedPath && isWithin(point, trashedPath);
                });
                if (holdsMount) {
                    putBack(true);
                    return fail(Problem::mountInside);
                }
            }
            result.trashedPath = trashedPath;
            result.infoPath = joined(joined(trash.root, "info"), infoName);
            return result;
        }
        errno = e;
        dropInfo();
        if (e == EEXIST || e == ENOTEMPTY)
            continue;
        // Without the no-replace rename the name is first taken with an entry of the item's
        // kind: a rename that fails on the kind found another kind of entry at the item's name.
        if (e == ENOTDIR || e == EISDIR) {
            struct statx there;
            if (trashStatAt(parent, name.constData(), there) && trashIdentityOf(there) != itemId)
                return differs(S_ISDIR(there.stx_mode) != isFolder ? ExpectedFile::Difference::type
                                                                    : ExpectedFile::Difference::replaced);
        }
        if (e == EACCES || e == EPERM || e == EROFS) {
            // Which side refused: the item's folder, or files/ of the Trash? A folder made and
            // removed again in files/ tells.
            const QByteArray probe = ".drovenkel-probe-" + QByteArray::number(::getpid());
            if (::mkdirat(trash.files.get(), probe.constData(), 0700) == 0)
                ::unlinkat(trash.files.get(), probe.constData(), AT_REMOVEDIR);
            else if (errno == EACCES || errno == EPERM || errno == EROFS)
                result.unwritableTrash = trash.root;
        }
        return fail(e == EXDEV ? Problem::otherFileSystem : missingOr(e, Problem::moveFailed), e);
    }
    return fail(Problem::moveFailed, EEXIST);
}

bool FreedesktopTrash::isTrashPath(const QByteArray& path, const QByteArray& homeTrash)
{
    return TrashPlaces::isTrashPath(path, homeTrash);
}

bool FreedesktopTrash::isTrashPath(const QString& path)
{
    return TrashPlaces::isTrashPath(path);
}

std::vector<FreedesktopTrash::Entry> FreedesktopTrash::entries(const QByteArray& trashDirectory)
{
    std::vector<Entry> out;
    const QByteArray root = cleanAbsolute(trashDirectory).value_or(QByteArray());
    if (root.isEmpty() || root == "/")
        return out;
    // Relative paths count from the volume: the folder holding ".Trash-<uid>" or ".Trash".
    const QByteArray parent = parentOf(root);
    const QByteArray base = parent.endsWith("/.Trash") || parent == "/.Trash" ? parentOf(parent) : parent;

    FileDescriptor info(UserFileOpen::open(joined(root, "info").constData(), O_DIRECTORY));
    if (!info.valid())
        return out;
    DIR* dir = ::fdopendir(::dup(info.get()));
    if (!dir)
        return out;
    while (const dirent* d = ::readdir(dir)) {
        const QByteArray file(d->d_name);
        if (!file.endsWith(kInfoSuffix) || file.size() == qsizetype(sizeof(kInfoSuffix) - 1))
            continue;
        const auto data = readCapped(info.get(), d->d_name);
        if (!data)
            continue;
        bool inGroup = false;
        bool sawGroup = false;
        std::optional<QByteArray> original;
        QString date;
        for (QByteArray line : data->split('\n')) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            if (line.startsWith('[')) {
                inGroup = line == "[Trash Info]" && !sawGroup;
                sawGroup = true;
                continue;
            }
            if (!inGroup)
                continue;
            if (line.startsWith("Path=") && !original)
                original = decodePath(line.mid(5));
            else if (line.startsWith("DeletionDate=") && date.isEmpty())
                date = QString::fromUtf8(line.mid(13));
        }
        if (!original || original->isEmpty())
            continue;
        Entry e;
        e.trashedPath = joined(joined(root, "files"), file.left(file.size() - qsizetype(sizeof(kInfoSuffix) - 1)));
        e.originalPath = original->startsWith('/') ? *original : joined(base, *original);
        e.deletionDate = date;
        out.push_back(std::move(e));
    }
    ::closedir(dir);
    return out;
}

QByteArray FreedesktopTrash::encodePath(const QByteArray& path)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(path.size());
    for (const char ch : path) {
        const auto c = static_cast<uchar>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.' || c == '~' || c == '/';
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::optional<QByteArray> FreedesktopTrash::decodePath(const QByteArray& value)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        if (i + 2 >= value.size())
            return std::nullopt;
        const int hi = digit(value[i + 1]);
        const int lo = digit(value[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

} // namespace drovenkel
