#include "platform/trash/FreedesktopTrash.h"

#include "platform/AppPaths.h"
#include "platform/FileDescriptor.h"
#include "platform/trash/FreedesktopTrashParts.h"
#include "platform/PathNormalization.h"
#include "platform/RenamesUnderWay.h"
#include "platform/SettledLook.h"
#include "platform/trash/TrashEntryRemoval.h"
#include "platform/trash/TrashPlaces.h"
#include "platform/UserFileOpen.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace drovenkel {

using namespace TrashPathParts;
using TrashPlaces::isWithin;

namespace {

constexpr qsizetype kNameMax = 255;
// A trash name leaves room for the info file's suffix.
constexpr qsizetype kMaxTrashName = kNameMax - qsizetype(sizeof(TrashInfoFile::suffix) - 1);
constexpr int kNumberedNames = 100;
constexpr int kRandomNamesTaken = 16;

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

// The real path of an open folder, from the descriptor itself.
QByteArray realPathOfFdOr(int fd, const QByteArray& fallback)
{
    const QByteArray named = realPathOfDescriptor(fd);
    return named.isEmpty() ? realPathOf(fallback) : named;
}

// The entry `name` in `dirFd` as statx sees it, not following a link.
bool trashStatAt(int dirFd, const char* name, struct statx& st, int flags = 0)
{
    return ::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | flags, STATX_BASIC_STATS, &st) == 0;
}

FileIdentity trashIdentityOf(const struct statx& st)
{
    return {makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
}

// Whether a file's content may have changed between two looks: its size or, where the rename in
// between keeps it, its modification time.
bool trashContentMoved(const struct statx& before, const struct statx& after, bool timesKept)
{
    return before.stx_size != after.stx_size || before.stx_blocks != after.stx_blocks
        || (timesKept
            && (before.stx_mtime.tv_sec != after.stx_mtime.tv_sec || before.stx_mtime.tv_nsec != after.stx_mtime.tv_nsec));
}

} // namespace

std::optional<QByteArray> TrashPathParts::cleanAbsolute(const QByteArray& path)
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

QByteArray TrashPathParts::trashName(const QByteArray& name, int attempt, bool random)
{
    QByteArray suffix;
    if (random || attempt > kNumberedNames)
        suffix = '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
    else if (attempt > 0)
        suffix = '.' + QByteArray::number(attempt + 1);
    const qsizetype room = kMaxTrashName - suffix.size();
    qsizetype keep = std::min(name.size(), room);
    while (keep > 0 && keep < name.size() && (static_cast<uchar>(name[keep]) & 0xC0) == 0x80)
        --keep;
    if (keep == 0)
        keep = std::min(name.size(), room);
    return name.left(keep) + suffix;
}

QByteArray TrashPathParts::trashDeletionDate(std::time_t now)
{
    struct tm local;
    char text[32];
    if (!::localtime_r(&now, &local) || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0)
        return "1970-01-01T00:00:00";
    return text;
}

bool TrashClaim::drop(const TrashClaimRecord* record) const
{
    const QByteArray infoName = name + TrashInfoFile::suffix;
    return TrashInfoFile::takeBack(trash->info.get(), infoName, writtenInto(*trash, info, content),
                                   record ? record->asideName(joined(trash->root, "info"), infoName) : QByteArray());
}

FreedesktopTrash::Environment FreedesktopTrash::Environment::current()
{
    Environment env{QFile::encodeName(AppPaths::trashDirectory()), ::geteuid(), [] { return std::time(nullptr); }};
    env.claimsFolder = QFile::encodeName(AppPaths::applicationSupportDirectory() + QStringLiteral("/trash-claims"));
    // The runtime folder is the user's own and outlives a kill of the program.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/'))
        env.claimsFallbackFolder = runtime + "/Drovenkel/trash-claims";
    return env;
}

TrashClaimRecord::Recovery FreedesktopTrash::recoverClaims(DiagnosticLog* log) const
{
    const TrashClaimRecord::Owner owner{m_env.homeTrash, m_env.uid};
    TrashClaimRecord::Recovery done = TrashClaimRecord::recover(m_env.claimsFolder, owner, log);
    done += TrashClaimRecord::recover(m_env.claimsFallbackFolder, owner, log);
    return done;
}

FreedesktopTrash::FreedesktopTrash(Environment environment)
    : m_env(std::move(environment)), m_cache(std::make_shared<Cache>())
{
}

bool FreedesktopTrash::locate(const QByteArray& clean, const ExpectedFile* expected, Located& out, Result& result,
                              HeldFolder* own, TrashClaimRecord* record) const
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
        held.volume = VolumeStamp::of(held.fd->get(), &held.inodeIsIdentity);
        held.settle = SettledLook::needed(held.fd->get());
        if (own) {
            *own = held;
        } else {
            std::lock_guard lock(m_cache->mutex);
            m_cache->held = held;
        }
    }
    out.parent = held.fd;
    out.settle = held.settle;
    const std::optional<uint64_t>& parentMount = held.mount;
    const std::optional<VolumeStamp>& parentVolume = held.volume;
    out.realParent = realPathOfFdOr(out.parent->get(), givenParent);
    const QByteArray& realParent = out.realParent;
    if (realParent.isEmpty())
        return fail(missingOr(errno, Problem::moveFailed), errno);

    // The item itself is held from here on: every later check asks whether the name still
    // names this very entry.
    struct statx& st = out.st;
    out.itemPath = joined(realParent, out.name);
    // The look again after one that found the item other than expected is, where the drive's answers
    // about a file move for a moment, the drive's settled one (SettledLook), as the request's look was.
    bool steady = true;
    const auto look = [&](bool settled) {
        steady = true;
        if (settled ? !SettledLook::look(out.parent->get(), out.name.constData(), STATX_BASIC_STATS | STATX_MNT_ID, st, steady)
                    : ::statx(out.parent->get(), out.name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                              STATX_BASIC_STATS | STATX_MNT_ID, &st)
                        != 0)
            return fail(missingOr(errno, Problem::moveFailed), errno);
        // The file system it lies on is asked only where it is compared; on the folder's mount it
        // is the folder's.
        std::optional<VolumeStamp> volume;
        bool inodeIsIdentity = held.inodeIsIdentity;
        if (expected && expected->volume) {
            if ((st.stx_mask & STATX_MNT_ID) && parentMount && st.stx_mnt_id == *parentMount) {
                volume = parentVolume;
            } else {
                FileDescriptor item(::openat(out.parent->get(), out.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
                if (!item.valid()
                    || ::statx(item.get(), "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_MNT_ID, &st)
                        != 0)
                    return fail(missingOr(errno, Problem::moveFailed), errno);
                volume = VolumeStamp::of(item.get(), &inodeIsIdentity);
            }
        }
        out.now = ExpectedFile::fromStatx(st, volume);
        out.now.inodeIsIdentity = inodeIsIdentity;
        out.now.place = out.itemPath;
        return true;
    };
    for (bool again = false;; again = true) {
        if (!look(again && held.settle))
            return false;
        if (!expected)
            break;
        auto difference = S_ISLNK(st.stx_mode) ? ExpectedFile::Difference::type : expected->compare(out.now);
        // Answers that do not settle: it is being written to now.
        if (difference == ExpectedFile::Difference::none && !steady)
            difference = ExpectedFile::Difference::edited;
        if (difference == ExpectedFile::Difference::none)
            break;
        if (again) {
            result.difference = difference;
            return fail(Problem::notSameFile);
        }
        awaitRenamesBeside(out.itemPath, out.parent->get());
    }
    MountIdentity& itemMount = out.mount;
    if (st.stx_mask & STATX_MNT_ID)
        itemMount.mountId = st.stx_mnt_id;
    itemMount.device = out.now.identity.device;

    if (!trashFor(out, itemMount, out.trash, result, record))
        return false;
    if (isWithin(out.trash->root, out.itemPath))
        return fail(Problem::insideTrash);
    out.recorded = recordedPath(*out.trash, out.itemPath);
    return true;
}

bool FreedesktopTrash::trashFor(const Located& at, const MountIdentity& itemMount, std::shared_ptr<TrashFolders>& out,
                                Result& result, TrashClaimRecord* record) const
{
    const auto fail = [&result](Problem problem, int error = 0) {
        result.problem = problem;
        result.error = error;
        return false;
    };
    std::lock_guard lock(m_cache->mutex);
    Cache& c = *m_cache;
    if (!c.homeKnown) {
        c.home = cleanAbsolute(m_env.homeTrash).value_or(QByteArray());
        c.realHome = realPathOf(c.home);
        c.homeMount = c.home.isEmpty() ? std::nullopt : mountOfNearest(c.home);
        c.homeKnown = true;
    }
    if (isTrashPath(at.itemPath, c.home) || isTrashPath(at.itemPath, c.realHome))
        return fail(Problem::insideTrash);
    for (const auto& [mount, folders] : c.opened)
        if (mount.sameMountAs(itemMount))
            out = folders;
    if (out)
        return true;
    auto folders = std::make_shared<TrashFolders>();
    const bool home = c.homeMount && c.homeMount->sameMountAs(itemMount);
    const QByteArray topdir = home ? QByteArray() : mountRoot(at.realParent, itemMount);
    TrashFolders::Failure failure;
    failure.error = m_env.trashFolderFails ? m_env.trashFolderFails() : 0;
    if (failure.error != 0)
        failure.folder = home ? c.home : joined(topdir, ".Trash-" + QByteArray::number(m_env.uid));
    // A probe is noted, and the note on the disk, before it is made: a start after a kill takes away
    // what a kill left of it.
    TrashFolders::ProbeNotes probes;
    probes.note = [record](const QByteArray& parent) {
        if (!record) {
            errno = ENOENT;
            return QByteArray();
        }
        return record->noteProbe(parent);
    };
    probes.keep = [record] {
        if (record)
            record->keep();
    };
    const bool opened = failure.error == 0
        && (home ? TrashFolders::openHome(c.home, m_env.uid, *folders, failure)
                 : TrashFolders::openVolume(topdir, m_env.uid, *folders, failure, probes, m_env.beforeModeProbe));
    if (!opened && failure.notesUnwritable)
        return fail(Problem::notesUnwritable, failure.error);
    if (!opened) {
        result.trashFolder = failure.folder;
        result.unsafeTrash = failure.unsafe;
        return fail(Problem::noUsableTrash, failure.error);
    }
    const auto filesMount = mountAt(folders->files.get(), "", true);
    if (!filesMount || !filesMount->sameMountAs(itemMount))
        return fail(Problem::otherFileSystem, EXDEV);
    struct statfs fs;
    const long type = m_env.fileSystemType ? m_env.fileSystemType(folders->info.get())
        : ::fstatfs(folders->info.get(), &fs) == 0                ? static_cast<long>(fs.f_type)
                                                                 : 0;
    folders->learnFileSystem(type);
    folders->unnamedFiles = folders->unnamedFiles && m_env.unnamedFiles;
    if (!m_env.noReplaceRename)
        folders->noReplaceRename = false;
    c.opened.emplace_back(itemMount, folders);
    out = std::move(folders);
    return true;
}

void FreedesktopTrash::forget(const std::shared_ptr<TrashFolders>& folders) const
{
    std::lock_guard lock(m_cache->mutex);
    folders->forgotten = true;
    std::erase_if(m_cache->opened, [&](const auto& opened) { return opened.second == folders; });
    // What the batch wrote ahead into them is taken back now, through the folders held: its record
    // names the Trash by its path, where a recovery after a kill would never find them.
    for (auto it = m_cache->claims.begin(); it != m_cache->claims.end();) {
        if (it->second.trash != folders) {
            ++it;
            continue;
        }
        if (!it->second.drop(m_cache->plan ? m_cache->plan->record.get() : nullptr) && m_cache->plan)
            m_cache->plan->leftUnsettled();
        it = m_cache->claims.erase(it);
    }
}

// One item's move, in its steps: hold the item, take its claim, note the info file, give the item a
// name in the Trash with its info file, the caller's last word, the checks right before the rename,
// the rename, then the checks of what landed and of its info file, and the way back where one fails.
class FreedesktopTrash::Move {
public:
    Move(const FreedesktopTrash& trash, const ExpectedFile* expected, const Veto& mayMove, const Recall& recall)
        : m_trash(trash), m_env(trash.m_env), m_expected(expected), m_mayMove(mayMove), m_recall(recall)
    {
    }

    Result run(const QByteArray& path);

private:
    Result fail(Problem problem, int error = 0)
    {
        m_result.problem = problem;
        m_result.error = error;
        return m_result;
    }
    Result differs(ExpectedFile::Difference difference)
    {
        m_result.difference = difference;
        return fail(Problem::notSameFile);
    }
    // What this move made could not be taken back: the batch's record keeps it for later.
    void unsettled() const
    {
        if (m_plan)
            m_plan->leftUnsettled();
    }
    static Problem missingOr(int error, Problem other)
    {
        return error == ENOENT || error == ENOTDIR ? Problem::notFound : other;
    }
    const TrashFolders& trash() const { return *m_at.trash; }
    // Where the move notes what it makes: its batch's record, or one of its own.
    TrashClaimRecord* record() const { return m_plan ? m_plan->record.get() : nullptr; }
    QByteArray infoName() const { return m_name + TrashInfoFile::suffix; }
    QByteArray filesFolder() const { return joined(trash().root, "files"); }
    QByteArray trashedPath() const { return joined(filesFolder(), m_name); }
    // What the info file of the name tried now holds: the claim's, or our own one's.
    const QByteArray* infoContent() const
    {
        return m_claimed ? &m_claim->content : m_own ? &m_own->content() : nullptr;
    }
    TrashInfoFile::Written written() const { return writtenInto(trash(), m_infoMade, *infoContent()); }
    // Whether the info file of the name tried now is still the one written, by its bytes. Right
    // before the rename, under a name with a random part, by its entry alone: one request to a FUSE
    // drive where reading it costs four, and the look after the rename reads it all the same.
    TrashInfoFile::Match infoFileMatch(bool beforeRename = false) const
    {
        return beforeRename && m_nameRandom ? TrashInfoFile::matchByLength(trash().info.get(), infoName(), written())
                                            : TrashInfoFile::match(trash().info.get(), infoName(), written());
    }
    // The name under which the info file is set aside as it is taken back: one the record finds
    // again after a kill.
    QByteArray infoAside() const
    {
        return record() ? record()->asideName(joined(trash().root, "info"), infoName()) : QByteArray();
    }

    // Nothing could be noted on the disk: nothing is named or made, and the result says where the
    // notes go.
    Result notesUnwritable(int error);
    void takeClaim(const QByteArray& clean);
    void dropClaim();
    // The Trash's folders were moved or replaced since they were opened: opened again, once, for
    // the item's file system. False with the result set.
    bool reopenTrash();
    int writeOwnInfoFile();
    // Gives `file` the name tried now and puts its folder's entry on the disk: 0 or the error.
    int place(TrashInfoFile& file);
    void dropInfoFile();
    // Whether `now` is the item held: the same entry, or on FUSE one of the same kind.
    bool isItem(const struct statx& now) const;
    // On a drive whose answers about a file move for a moment (SettledLook), a file is looked at as
    // the drive answers once they settled: what lands is judged against that. One whose answers do
    // not settle is being written to now, and stays.
    bool stillAsHeld(struct statx& before);
    // Renames the item onto the name tried now without replacing anything: 0, or the error number
    // (EEXIST: the name is taken).
    int moveIn();
    Result landed(const struct statx& before);
    // On a drive that writes a file closed under a name over what a rename put there meanwhile:
    // 0 while the file that landed is still the item, as the drive answers now (`still`, asked of
    // it) and reads; else the error reading it, or -1 where it shows another size or time.
    int notWholeBecause(const struct statx& before, const struct statx& still) const;
    // `error`: as notWholeBecause gives it.
    Result notWhole(int error);
    int keepInfoFile();
    // `recalled`: the caller sends back what it keeps under another name; where the drive's rename
    // cannot refuse to replace, that goes back after one look that its place is free.
    void putBack(bool recalled = false);
    // Whether files/ of the Trash is what refused a rename: found without making anything there.
    bool trashRefuses() const;
    Result refused(int error);

    const FreedesktopTrash& m_trash;
    const Environment& m_env;
    const ExpectedFile* m_expected;
    const Veto& m_mayMove;
    const Recall& m_recall;
    Result m_result;
    Located m_at;
    // The batch under way, whose record notes fresh info files too; for a move outside a batch, a
    // plan of its own, with a record of its own.
    std::shared_ptr<const Plan> m_plan;
    // The info file the batch wrote ahead for the item, while it still fits.
    std::optional<TrashClaim> m_claim;
    // Written here when no claim serves: on the disk before the item moves, so that after a power
    // cut the item never sits in the Trash without the file that restores it.
    std::optional<TrashInfoFile> m_own;
    // The name in the Trash tried now, and its info file: the claim's or our own.
    QByteArray m_name;
    bool m_claimed = false;
    bool m_nameRandom = false; // it carries a random part
    BornFile m_infoMade;
    bool m_reopened = false;
    // The drive refused the no-replace rename just now: names with a random part from here on.
    bool m_namesTurnedRandom = false;
};

void FreedesktopTrash::Move::takeClaim(const QByteArray& clean)
{
    Cache& cache = *m_trash.m_cache;
    std::unique_lock lock(cache.mutex);
    m_plan = cache.plan;
    if (m_plan) {
        // The batch's thread writes on as far as the moves have come.
        if (const auto it = m_plan->listed.constFind(clean); it != m_plan->listed.cend() && *it >= cache.reached) {
            cache.reached = *it + 1;
            if (cache.reached >= cache.awaited) {
                cache.awaited = SIZE_MAX;
                cache.claimed.notify_all();
            }
        }
    }
    cache.claimed.wait(lock, [&] { return !cache.unclaimed.contains(clean); });
    if (auto node = cache.claims.extract(clean))
        m_claim = std::move(node.mapped());
}

void FreedesktopTrash::Move::dropClaim()
{
    if (m_claim && !m_claim->drop(record()))
        unsettled();
    m_claim.reset();
}

bool FreedesktopTrash::Move::reopenTrash()
{
    m_trash.forget(m_at.trash);
    if (m_reopened) {
        m_result.unwritableTrash = trash().root;
        fail(Problem::noUsableTrash, ENOENT);
        return false;
    }
    m_reopened = true;
    // The info file written for the folder held is gone with it.
    m_own.reset();
    m_at.trash.reset();
    if (!m_trash.trashFor(m_at, m_at.mount, m_at.trash, m_result, record())) {
        if (m_result.problem == Problem::notesUnwritable)
            notesUnwritable(m_result.error);
        return false;
    }
    if (isWithin(m_at.trash->root, m_at.itemPath)) {
        fail(Problem::insideTrash);
        return false;
    }
    m_at.recorded = recordedPath(*m_at.trash, m_at.itemPath);
    return true;
}

FreedesktopTrash::Result FreedesktopTrash::Move::notesUnwritable(int error)
{
    m_result.notesFolder = record()                      ? record()->folder()
        : !m_env.claimsFolder.isEmpty() ? m_env.claimsFolder
                                        : m_env.claimsFallbackFolder;
    return fail(Problem::notesUnwritable, error);
}

// Noted first, and the note on the disk before the info file gets its name: a kill right after
// leaves nothing that a later recovery cannot take back.
int FreedesktopTrash::Move::writeOwnInfoFile()
{
    if (m_env.infoFileFails)
        if (const int e = m_env.infoFileFails())
            return e;
    if (!m_own)
        m_own.emplace(trash().info.get(),
                      TrashInfoFile::contentFor(encodePath(m_at.recorded),
                                                trashDeletionDate(m_env.now ? m_env.now() : std::time(nullptr))),
                      trash().unnamedFiles, TrashInfoFile::Flush::now);
    const bool noted = record()->note(trash().root, m_name, m_own->content(), m_nameRandom);
    if (!(record()->flush() && noted))
        return -(errno ? errno : EIO);
    return place(*m_own);
}

int FreedesktopTrash::Move::place(TrashInfoFile& file)
{
    if (const int e = file.name(m_name, infoAside()); e != 0)
        return e;
    m_infoMade = file.made();
    if (m_env.infoFolderFlushFails)
        if (const int e = m_env.infoFolderFlushFails())
            return e;
    return TrashInfoFile::flushed(trash().info.get()) ? 0 : (errno ? errno : EIO);
}

// Takes back the info file of the name tried now, while it is still ours.
void FreedesktopTrash::Move::dropInfoFile()
{
    const int saved = errno;
    if (infoContent() && !TrashInfoFile::takeBack(trash().info.get(), infoName(), written(), infoAside()))
        unsettled();
    if (m_claimed)
        m_claim.reset();
    errno = saved;
}

bool FreedesktopTrash::Move::isItem(const struct statx& now) const
{
    const struct statx& held = m_at.st;
    if ((now.stx_mode & S_IFMT) != (held.stx_mode & S_IFMT))
        return false;
    // On FUSE another entry of the same kind is told only by what it holds: an edit or not.
    return trash().numbersProveNothing || trashIdentityOf(now) == trashIdentityOf(held);
}

// Still the item checked when it was held, and as it was: anything written to it meanwhile
// shows in its size, its dates or its change time.
bool FreedesktopTrash::Move::stillAsHeld(struct statx& before)
{
    const bool settle = m_at.settle && !S_ISDIR(m_at.st.stx_mode);
    for (bool again = false;; again = true) {
        // The look that held it is the first answer: a file left alone agrees with it at once, and
        // the name's info file waits no longer than one look.
        bool settled = true;
        if (settle ? !SettledLook::look(m_at.parent->get(), m_at.name.constData(), STATX_BASIC_STATS, before, settled,
                                        again ? nullptr : &m_at.st)
                   : !trashStatAt(m_at.parent->get(), m_at.name.constData(), before)) {
            const int e = errno;
            fail(missingOr(e, Problem::moveFailed), e);
            return false;
        }
        auto difference = settled ? ExpectedFile::Difference::none : ExpectedFile::Difference::edited;
        if (!isItem(before)) {
            difference = S_ISDIR(before.stx_mode) != S_ISDIR(m_at.st.stx_mode) ? ExpectedFile::Difference::type
                                                                                 : ExpectedFile::Difference::replaced;
        } else if (m_expected && difference == ExpectedFile::Difference::none) {
            ExpectedFile now = ExpectedFile::fromStatx(before, m_at.now.volume);
            now.inodeIsIdentity = m_at.now.inodeIsIdentity;
            now.place = m_at.itemPath;
            difference = m_expected->compare(now);
        }
        if (difference == ExpectedFile::Difference::none)
            return true;
        if (again) {
            differs(difference);
            return false;
        }
        m_trash.awaitRenamesBeside(m_at.itemPath, m_at.parent->get());
    }
}

int FreedesktopTrash::Move::moveIn()
{
    m_namesTurnedRandom = false;
    if (m_env.renameFails)
        if (const int e = m_env.renameFails())
            return e;
    const int from = m_at.parent->get();
    if (trash().noReplaceRename) {
        if (::renameat2(from, m_at.name.constData(), trash().files.get(), m_name.constData(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        trash().noReplaceRename = false;
        // A name of the item's own is one another program may have chosen too.
        m_namesTurnedRandom = !m_nameRandom;
        if (m_namesTurnedRandom)
            return EEXIST;
    }
    // Only the info file holds the name (a random one, which no program that honours info files
    // takes): one look that it is free.
    struct stat there;
    if (::fstatat(trash().files.get(), m_name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::renameat(from, m_at.name.constData(), trash().files.get(), m_name.constData()) == 0 ? 0 : errno;
}

// Whatever the name named at the rename is what moved. Anything but the item as it was goes
// back where it was, where the drive allows, as does the item when its info file cannot be had.
FreedesktopTrash::Result FreedesktopTrash::Move::landed(const struct statx& before)
{
    if (m_env.afterRename)
        m_env.afterRename();
    const bool isFolder = S_ISDIR(m_at.st.stx_mode);
    // Where a close may write over what a rename put there (rclone), a file that shows otherwise or
    // does not read need not be the item at all: no "edited" or "replaced" is said of it, and the
    // look after its info file is kept tells it.
    const bool closeMayWriteOver = !isFolder && trash().closeWritesOverRename;
    struct statx landed;
    const bool seen = trashStatAt(trash().files.get(), m_name.constData(), landed);
    if (!seen && errno == ENOENT) {
        // Nothing has the name: the item arrived and went again, with a Trash emptied meanwhile.
        dropInfoFile();
        return fail(Problem::goneFromTrash);
    }
    if ((!seen && !closeMayWriteOver) || (seen && !isItem(landed))) {
        putBack();
        return differs(seen && S_ISDIR(landed.stx_mode) != isFolder ? ExpectedFile::Difference::type
                                                                    : ExpectedFile::Difference::replaced);
    }
    // The rename itself changes the change time; size and modification time it leaves.
    if (!isFolder && !closeMayWriteOver && trashContentMoved(before, landed, !trash().timesSetByRename)) {
        putBack();
        return differs(ExpectedFile::Difference::edited);
    }
    // A drive mounted inside the folder after the last look went along with it: emptying the
    // Trash would empty that drive.
    if (isFolder) {
        const QByteArray trashed = trashedPath();
        const auto mounts = DirectoryAccess::system().mountPoints();
        const bool holdsMount = !mounts || std::any_of(mounts->begin(), mounts->end(), [&](const QByteArray& point) {
            return point != trashed && isWithin(point, trashed);
        });
        if (holdsMount) {
            putBack();
            return fail(Problem::mountInside);
        }
    }
    if (m_env.landedLooked)
        m_env.landedLooked();
    if (const int e = keepInfoFile(); e != 0) {
        putBack();
        m_result.unwritableTrash = trash().root;
        return fail(Problem::noInfoFile, e);
    }
    // Counted only once seen in the Trash after the last write: taken out meanwhile (the Trash
    // emptied), it leaves no info file behind.
    struct statx still;
    const bool stillSeen = trashStatAt(trash().files.get(), m_name.constData(), still,
                                       trash().closeWritesOverRename ? AT_STATX_FORCE_SYNC : 0);
    if (!stillSeen && errno == ENOENT) {
        dropInfoFile();
        return fail(Problem::goneFromTrash);
    }
    if (closeMayWriteOver) {
        int e = stillSeen ? notWholeBecause(before, still) : errno;
        // Another size or time may be the drive's answer about a file it holds in flight after the
        // rename: judged once its answers settled.
        if (e < 0) {
            bool settled = false;
            const struct statx first = still;
            if (!SettledLook::look(trash().files.get(), m_name.constData(), STATX_BASIC_STATS, still, settled, &first)) {
                e = errno;
                if (e == ENOENT) {
                    dropInfoFile();
                    return fail(Problem::goneFromTrash);
                }
            } else {
                e = notWholeBecause(before, still);
            }
        }
        if (e != 0)
            return notWhole(e);
    }
    // The caller's look once the item is there: the move took what the caller keeps under another
    // name of it, which goes back at once, with its info file taken out.
    if (m_recall && m_recall()) {
        putBack(true);
        return fail(Problem::recalled, m_result.error);
    }
    m_result.trashedPath = trashedPath();
    m_result.infoPath = joined(joined(trash().root, "info"), infoName());
    return m_result;
}

// rclone writes a file to the name it was opened under as it is closed: one that another program
// opened under the item's name in files/ (taken as soon as its info file appeared, against the
// rules) between the look that the name is free and the rename lands over the item below as it is
// closed, and the item's bytes are gone. The drive then shows its size and time, or keeps showing
// the item's while a read fails with an I/O error: the size and time as the drive answers (`before`
// and `still` both its settled answers, so that a time it gives a file in flight for a moment is not
// taken for a change), and one byte read (which has it open what lies below and compare), tell it
// where it happened by now.
int FreedesktopTrash::Move::notWholeBecause(const struct statx& before, const struct statx& still) const
{
    if ((still.stx_mode & S_IFMT) != (before.stx_mode & S_IFMT) || trashContentMoved(before, still, !trash().timesSetByRename))
        return -1;
    if (still.stx_size == 0)
        return 0;
    errno = 0;
    FileDescriptor file(
        ::openat(trash().files.get(), m_name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    char byte;
    if (!file.valid() || ::pread(file.get(), &byte, 1, 0) != 1)
        return errno ? errno : EIO;
    return 0;
}

// What lies under the name is not the item as it was, or cannot be read: it stays in the Trash with
// its info file (taking that back could leave the item there without one), and the result says
// where, without counting it as moved.
FreedesktopTrash::Result FreedesktopTrash::Move::notWhole(int error)
{
    m_result.strayInTrash = joined(realPathOfFdOr(trash().files.get(), filesFolder()), m_name);
    return fail(Problem::notWhole, std::max(error, 0));
}

// The info file must still be there, and ours by its bytes: a Trash emptied during the move took
// it, and an item without it is one no Trash viewer lists or restores; one that another program
// wrote under its name (a program that lists info/ can learn any name there) would restore the
// item to that program's path. Written again where it is gone (its note holds for it), on the disk
// before the item counts as moved; where its name is taken, the item does not count.
int FreedesktopTrash::Move::keepInfoFile()
{
    if (infoFileMatch() != TrashInfoFile::Match::ours) {
        TrashInfoFile again(trash().info.get(), *infoContent(), trash().unnamedFiles, TrashInfoFile::Flush::now);
        if (const int e = place(again); e != 0)
            return e;
    }
    // Its folders moved or replaced meanwhile, also while its info file was written again: no
    // viewer would list it. Looked at last.
    if (!trash().stillInPlace()) {
        m_trash.forget(m_at.trash);
        return ENOENT;
    }
    return 0;
}

// Back to its place by the rename that never replaces an entry. Where its place was taken
// meanwhile, or the drive has no such rename, it stays in the Trash, and the result says where.
void FreedesktopTrash::Move::putBack(bool recalled)
{
    const auto back = [&] {
        dropInfoFile();
        m_result.putBack = Result::PutBack::done;
    };
    const auto placeTaken = [](int e) { return e == EEXIST || e == ENOTEMPTY; };
    int refused = 0; // why the drive would not rename it back, where its place was not taken
    if (trash().noReplaceRename) {
        if (::renameat2(trash().files.get(), m_name.constData(), m_at.parent->get(), m_at.name.constData(),
                        RENAME_NOREPLACE)
            == 0)
            return back();
        if (errno == EINVAL || errno == ENOSYS)
            trash().noReplaceRename = false;
        else if (!placeTaken(errno))
            refused = errno;
    }
    // What the caller keeps does not stay in the Trash where it can go back: its place was the
    // caller's kept file's a moment ago, as a name in files/ was free a moment before an item went in.
    if (recalled && !trash().noReplaceRename) {
        struct stat there;
        if (::fstatat(m_at.parent->get(), m_at.name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT
                && ::renameat(trash().files.get(), m_name.constData(), m_at.parent->get(), m_at.name.constData()) == 0)
                return back();
            refused = placeTaken(errno) ? 0 : errno;
        }
    }
    m_result.putBack = Result::PutBack::failed;
    if (recalled) {
        m_result.putBackProblem = refused ? Problem::moveFailed : Problem::none;
        m_result.error = refused;
    } else {
        m_result.putBackProblem = trash().noReplaceRename ? Problem::none : Problem::noPutBackHere;
    }
    // Where files/ really is now, should it have been moved meanwhile.
    m_result.strayInTrash = joined(realPathOfFdOr(trash().files.get(), filesFolder()), m_name);
}

bool FreedesktopTrash::Move::trashRefuses() const
{
    struct statvfs drive;
    if (::fstatvfs(trash().files.get(), &drive) == 0 && (drive.f_flag & ST_RDONLY))
        return true;
    // An append-only folder still takes a rename into it: only an immutable one refuses.
    struct statx st;
    if (::statx(trash().files.get(), "", AT_EMPTY_PATH, STATX_TYPE, &st) == 0
        && (st.stx_attributes & st.stx_attributes_mask & STATX_ATTR_IMMUTABLE))
        return true;
    return ::faccessat(AT_FDCWD, filesFolder().constData(), W_OK | X_OK, AT_EACCESS) != 0
        && (errno == EACCES || errno == EPERM || errno == EROFS);
}

// A rename the system refused, for another reason than a taken name.
FreedesktopTrash::Result FreedesktopTrash::Move::refused(int e)
{
    // Which side refused: the item's folder, or files/ of the Trash?
    if ((e == EACCES || e == EPERM || e == EROFS) && trashRefuses())
        m_result.unwritableTrash = trash().root;
    // The Trash was found on the item's own drive: EXDEV here is a drive that cannot rename across
    // its own parts (an overlay's lower layer, a pool's other branch), not another drive.
    return fail(missingOr(e, Problem::moveFailed), e);
}

FreedesktopTrash::Result FreedesktopTrash::Move::run(const QByteArray& path)
{
    const auto clean = cleanAbsolute(path);
    if (!clean || *clean == "/")
        return fail(Problem::moveFailed, EINVAL);
    takeClaim(*clean);
    // Outside a batch the move notes what it makes in a record of its own. Where nothing can be
    // noted, nothing is made.
    int recordError = 0;
    if (!m_plan) {
        auto own = std::make_shared<Plan>();
        own->record = m_trash.newRecord();
        recordError = errno;
        m_plan = std::move(own);
    }
    if (!m_trash.locate(*clean, m_expected, m_at, m_result, nullptr, record())) {
        dropClaim();
        return m_result.problem == Problem::notesUnwritable ? notesUnwritable(m_result.error) : m_result;
    }
    if (!record())
        return notesUnwritable(recordError);
    // A claim made for another place or another Trash than the item's now records a wrong path.
    if (m_claim && (m_claim->trash != m_at.trash || m_claim->recorded != m_at.recorded))
        dropClaim();
    if (S_ISDIR(m_at.st.stx_mode) && trash().foldersLoseContent) {
        dropClaim();
        return fail(Problem::folderLosesContent);
    }

    bool asked = false;
    // A random name is taken only by a program that takes the names info files reserve: after a few
    // of them, it takes the next too, and the item stays where it is.
    int randomTaken = 0;
    const auto anotherName = [&] { return !m_nameRandom || ++randomTaken < kRandomNamesTaken; };
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // A claim written ahead under a name of the item's own serves no drive found without the
        // no-replace rename since.
        if (m_claim && trash().randomNames() && !m_claim->random)
            dropClaim();
        m_claimed = m_claim.has_value();
        m_nameRandom = m_claimed ? m_claim->random : trash().randomNames();
        m_name = m_claimed ? m_claim->name : trashName(m_at.name, attempt, m_nameRandom);
        if (m_claimed) {
            m_infoMade = m_claim->info;
        } else if (const int e = writeOwnInfoFile(); e != 0) {
            if (e < 0)
                return notesUnwritable(-e); // nothing was named
            // The info file claims the name before anything moves.
            if (e == EEXIST && anotherName())
                continue;
            if (e == EEXIST)
                break;
            // Named, but not on the disk: the Trash keeps no entry of an item that stays.
            dropInfoFile();
            m_result.unwritableTrash = trash().root;
            return fail(Problem::moveFailed, e);
        }
        // The caller's last word, on the item as it is now.
        if (!asked && m_mayMove) {
            asked = true;
            if (!m_mayMove(m_at.now)) {
                dropInfoFile();
                return fail(Problem::vetoed);
            }
        }
        // The claim written ahead must still be there and ours: a Trash emptied meanwhile took
        // it (and another program may have made a new file with its name, even its inode). The
        // item then gets a fresh one, from the first name on.
        if (const auto match = m_claimed ? infoFileMatch(true) : TrashInfoFile::Match::ours;
            match != TrashInfoFile::Match::ours) {
            if (match == TrashInfoFile::Match::unreadable)
                unsettled(); // it may be ours still
            m_claim.reset();
            attempt = -1;
            continue;
        }
        struct statx before;
        if (!stillAsHeld(before)) {
            dropInfoFile();
            return m_result;
        }
        if (m_env.beforeRename)
            m_env.beforeRename();
        // Only a Trash a viewer lists takes the item: its folders where they were opened.
        if (!trash().stillInPlace()) {
            dropInfoFile();
            if (!reopenTrash())
                return m_result;
            attempt = -1;
            continue;
        }
        const int e = moveIn();
        if (e == 0)
            return landed(before);
        errno = e;
        dropInfoFile();
        if (m_namesTurnedRandom) {
            attempt = -1;
            continue;
        }
        if ((e == EEXIST || e == ENOTEMPTY) && anotherName())
            continue;
        if (e == EEXIST || e == ENOTEMPTY)
            break;
        return refused(e);
    }
    return fail(Problem::moveFailed, EEXIST);
}

// An item found changed may be halfway through another program's move: the look once the renames
// under way in its folder `folder` ended decides (RenamesUnderWay.h).
void FreedesktopTrash::awaitRenamesBeside(const QByteArray& itemPath, int folder) const
{
    if (m_env.lookingAgain)
        m_env.lookingAgain(itemPath);
    RenamesUnderWay::awaitEnd(folder);
}

std::optional<ExpectedFile> FreedesktopTrash::lookAgain(const QByteArray& path, int* error) const
{
    if (m_env.lookingAgain)
        m_env.lookingAgain(path);
    RenamesUnderWay::awaitEndAbove(path);
    return ExpectedFile::capture(path, error);
}

FreedesktopTrash::Result FreedesktopTrash::moveToTrash(const QByteArray& path, const ExpectedFile* expected,
                                                       const Veto& mayMove, const Recall& recall) const
{
    return Move(*this, expected, mayMove, recall).run(path);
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
    FileDescriptor info(UserFileOpen::open(joined(root, "info").constData(), O_DIRECTORY));
    if (!info.valid())
        return out;
    DIR* dir = ::fdopendir(::dup(info.get()));
    if (!dir)
        return out;
    while (const dirent* d = ::readdir(dir)) {
        const QByteArray file(d->d_name);
        if (!file.endsWith(TrashInfoFile::suffix) || file.size() == qsizetype(sizeof(TrashInfoFile::suffix) - 1))
            continue;
        const auto data = TrashInfoFile::read(info.get(), d->d_name);
        if (!data)
            continue;
        const TrashInfoFile::Fields fields = TrashInfoFile::fields(*data);
        if (!fields.path || fields.path->isEmpty())
            continue;
        Entry e;
        e.trashedPath = joined(joined(root, "files"), file.left(file.size() - qsizetype(sizeof(TrashInfoFile::suffix) - 1)));
        e.originalPath = TrashInfoFile::originalPath(root, *fields.path);
        e.deletionDate = fields.date;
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
    return TrashInfoFile::decodePath(value);
}

} // namespace drovenkel
