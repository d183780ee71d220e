#include "platform/TrashClaimRecord.h"

#include "platform/BornFile.h"
#include "platform/DiagnosticLog.h"
#include "platform/FileDescriptor.h"
#include "platform/Sha256.h"
#include "platform/TrashEntryRemoval.h"
#include "platform/TrashInfoFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace drovenkel {

namespace {

const QString kComponent = QStringLiteral("FreedesktopTrash");
// Version 1 noted an info file by its identity (device, inode, birth time); version 2 by the
// length and digest of its content, which also holds where a file system keeps no birth times.
constexpr char kHeaderV1[] = "drovenkel trash claims 1\n";
constexpr char kHeader[] = "drovenkel trash claims 2\n";
constexpr char kRecordSuffix[] = ".claims";
// A record on its way: made, locked and written whole under this name, then renamed.
constexpr char kNewSuffix[] = ".new";
// A record of a million claims is about 150 MB; anything larger is not ours.
constexpr qint64 kMaxRecordSize = qint64(512) * 1024 * 1024;

// What a note says tells its info file apart: its content, or (version 1) its identity.
struct NotedContent {
    qint64 length = 0;
    QByteArray digest; // raw
};
struct NotedClaim {
    QByteArray name;
    std::variant<NotedContent, BornFile> proof;
};

std::optional<NotedClaim> parseClaimLine(const QList<QByteArray>& fields)
{
    const QByteArray name = QByteArray::fromPercentEncoding(fields[1]);
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..")
        return std::nullopt;
    if (fields.size() == 4) {
        bool ok = false;
        const qint64 length = fields[2].toLongLong(&ok);
        const QByteArray digest = QByteArray::fromHex(fields[3]);
        if (!ok || length < 0 || length > TrashInfoFile::maxSize || digest.size() != 32)
            return std::nullopt;
        return NotedClaim{name, NotedContent{length, digest}};
    }
    const auto info = BornFile::fromText(fields.mid(2).join(' '));
    if (!info)
        return std::nullopt;
    return NotedClaim{name, *info};
}

// A stand-in noted before it was made (see TrashClaimRecord::noteStandIn), and once made with its
// own identity (noteStandInMade).
struct NotedStandIn {
    QByteArray trashName;
    QByteArray folder;
    QByteArray name;
    bool isFolder = false;
    dev_t device = 0; // the item's
    ino_t inode = 0;
    std::optional<BornFile> made; // the stand-in's own, once made

    QByteArray place() const { return folder.endsWith('/') ? folder + name : folder + '/' + name; }
};
constexpr char kStandIn[] = "stand-in";
constexpr char kStandInMade[] = "stand-in-made";

// "ROOT TRASHNAME stand-in FOLDER NAME KIND DEVICE INODE", and once made the same with
// "stand-in-made" and the stand-in's identity after it.
std::optional<NotedStandIn> parseStandInLine(const QList<QByteArray>& fields)
{
    const auto plainName = [](const QByteArray& name) {
        return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
    };
    const bool made = fields[2] == kStandInMade;
    if (fields.size() != (made ? 11 : 8) && !(made && fields.size() == 12))
        return std::nullopt;
    NotedStandIn s;
    s.trashName = QByteArray::fromPercentEncoding(fields[1]);
    s.folder = QByteArray::fromPercentEncoding(fields[3]);
    s.name = QByteArray::fromPercentEncoding(fields[4]);
    bool deviceOk = false;
    bool inodeOk = false;
    s.device = static_cast<dev_t>(fields[6].toULongLong(&deviceOk));
    s.inode = static_cast<ino_t>(fields[7].toULongLong(&inodeOk));
    s.isFolder = fields[5] == "folder";
    if (made) {
        s.made = BornFile::fromText(fields.mid(8).join(' '));
        if (!s.made || s.made->inode == 0)
            return std::nullopt;
    }
    if (!plainName(s.trashName) || !plainName(s.name) || !s.folder.startsWith('/') || s.folder.contains("/../")
        || s.folder.endsWith("/..") || !deviceOk || !inodeOk || s.inode == 0 || (!s.isFolder && fields[5] != "file"))
        return std::nullopt;
    return s;
}

// The info file of the Trash entry `trashName` as a record noted it: its content, while it still
// holds exactly the bytes of one of the notes (their length and digest).
std::optional<QByteArray> ourInfoContent(int infoDir, const QByteArray& trashName, const std::vector<NotedClaim>& claims)
{
    std::optional<QByteArray> content;
    for (const NotedClaim& claim : claims) {
        const auto* noted = std::get_if<NotedContent>(&claim.proof);
        if (!noted || claim.name != trashName)
            continue;
        if (!content) {
            content = TrashInfoFile::read(infoDir, (trashName + TrashInfoFile::suffix).constData());
            if (!content)
                return std::nullopt;
        }
        if (content->size() == noted->length && Sha256::digest(*content) == noted->digest)
            return content;
    }
    return std::nullopt;
}

// How a noted stand-in stands now. Only the very entry made goes: empty, ours, with the noted
// device, inode and birth time, and only while the info file of its Trash entry is still ours. In
// the item's own folder (a put-back cut short) only while the item lies in the Trash, where its
// entry restores it. An entry that cannot be proven the one made stays: an empty file left in the
// Trash is a small harm, a user's item removed is not.
enum class StandInFate { none, removed, left, stuck };

// The place a put-back's stand-in may hold: where the info file (ours) restores the item to.
std::optional<QByteArray> restoresTo(const QByteArray& root, const std::optional<QByteArray>& infoContent)
{
    if (!infoContent)
        return std::nullopt;
    const auto path = TrashInfoFile::fields(*infoContent).path;
    if (!path || path->isEmpty())
        return std::nullopt;
    return TrashInfoFile::originalPath(root, *path);
}

StandInFate settleStandIn(const QByteArray& root, int filesDir, const NotedStandIn& standIn,
                          const std::optional<QByteArray>& infoContent, uid_t uid)
{
    const FileDescriptor folder(::open(standIn.folder.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return StandInFate::none;
    const auto looksMade = [&](const struct statx& st) {
        const bool empty = standIn.isFolder ? S_ISDIR(st.stx_mode)
                                            : S_ISREG(st.stx_mode) && st.stx_size == 0 && st.stx_nlink == 1;
        return empty && st.stx_uid == uid;
    };
    const auto isItem = [&](const struct statx& at) {
        return makedev(at.stx_dev_major, at.stx_dev_minor) == standIn.device && at.stx_ino == standIn.inode;
    };
    const auto look = [](int dir, const QByteArray& name, struct statx& st) {
        return ::statx(dir, name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                       STATX_TYPE | STATX_INO | STATX_NLINK | STATX_UID | STATX_SIZE | STATX_BTIME, &st)
            == 0;
    };
    struct statx st;
    if (!look(folder.get(), standIn.name, st))
        return StandInFate::none;
    // What stays and looks like a stand-in (and is not the item) is counted for the log.
    const StandInFate otherwise = looksMade(st) && !isItem(st) ? StandInFate::left : StandInFate::none;
    if (!standIn.made || !infoContent)
        return otherwise;
    if (standIn.folder != root + "/files") {
        struct statx item;
        if (!look(filesDir, standIn.trashName, item) || !isItem(item) || restoresTo(root, infoContent) != standIn.place())
            return otherwise;
    }
    const auto judge = [&](int dir, const QByteArray& name) {
        struct statx now;
        if (!look(dir, name, now))
            return errno == ENOENT ? TrashEntryRemoval::Verdict::notOurs : TrashEntryRemoval::Verdict::unknown;
        return looksMade(now) && !standIn.made->surelyOther(now) ? TrashEntryRemoval::Verdict::ours
                                                                 : TrashEntryRemoval::Verdict::notOurs;
    };
    switch (TrashEntryRemoval::remove(folder.get(), standIn.name, standIn.isFolder, judge)) {
    case TrashEntryRemoval::Outcome::removed: return StandInFate::removed;
    case TrashEntryRemoval::Outcome::left: return otherwise;
    case TrashEntryRemoval::Outcome::unsettled: break;
    }
    return StandInFate::stuck;
}

// How a noted info file stands now.
enum class Judgement { absent, notOurs, itemArrived, ours, unjudged };

Judgement judge(int infoDir, int filesDir, const NotedClaim& claim, uid_t uid, const QByteArray& infoName)
{
    struct statx st;
    if (::statx(infoDir, infoName.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_INO | STATX_NLINK | STATX_UID | STATX_SIZE | STATX_BTIME, &st)
        != 0)
        return Judgement::absent;
    if (!S_ISREG(st.stx_mode) || st.stx_nlink != 1 || st.stx_uid != uid)
        return Judgement::notOurs;
    struct stat item;
    if (::fstatat(filesDir, claim.name.constData(), &item, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return Judgement::itemArrived;
    // A note of the first version knows the file by its entry alone, which proves nothing: a
    // freed inode comes back at once, within one tick of the clock.
    if (const auto* identity = std::get_if<BornFile>(&claim.proof))
        return identity->surelyOther(st) ? Judgement::notOurs : Judgement::unjudged;
    const auto& content = std::get<NotedContent>(claim.proof);
    TrashInfoFile::Written written;
    written.length = content.length;
    written.digest = content.digest;
    switch (TrashInfoFile::match(infoDir, infoName, written)) {
    case TrashInfoFile::Match::ours: return Judgement::ours;
    case TrashInfoFile::Match::notOurs: return Judgement::notOurs;
    case TrashInfoFile::Match::unreadable: break;
    }
    return Judgement::unjudged;
}

// Renames the record `name` in `dirFd` to "<name>.unreadable-<time>": looked at once, then kept
// for whoever wants to see it, out of the way of later recoveries.
QByteArray setAside(int dirFd, const QByteArray& name)
{
    const QByteArray stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
    for (int n = 1; n < 100; ++n) {
        const QByteArray target = name + ".unreadable-" + stamp + (n > 1 ? '-' + QByteArray::number(n) : QByteArray());
        if (::renameat2(dirFd, name.constData(), dirFd, target.constData(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno != EEXIST)
            break;
    }
    return {};
}

} // namespace

TrashClaimRecord::Recovery& TrashClaimRecord::Recovery::operator+=(const Recovery& other)
{
    removed += other.removed;
    standInsRemoved += other.standInsRemoved;
    unjudged += other.unjudged;
    standInsLeft += other.standInsLeft;
    recordsDone += other.recordsDone;
    recordsKept += other.recordsKept;
    recordsSetAside += other.recordsSetAside;
    return *this;
}

std::unique_ptr<TrashClaimRecord> TrashClaimRecord::create(const QByteArray& folder, bool onDisk)
{
    if (folder.isEmpty() || !QDir().mkpath(QFile::decodeName(folder)))
        return nullptr;
    const auto randomBase = [&] { return QByteArray::number(QRandomGenerator::global()->generate64(), 16); };
    // Where the folder's file system makes unnamed files, the record is locked and written whole
    // before it has any name: a recovery never meets it unfinished.
    const FileDescriptor dir(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    FileDescriptor unnamed(dir.valid() ? ::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_APPEND | O_CLOEXEC, 0600) : -1);
    if (unnamed.valid() && ::flock(unnamed.get(), LOCK_EX) == 0 && writeAll(unnamed.get(), kHeader)
        && ::fdatasync(unnamed.get()) == 0) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const QByteArray name = randomBase() + kRecordSuffix;
            if (linkUnnamed(unnamed.get(), dir.get(), name.constData()))
                return std::unique_ptr<TrashClaimRecord>(new TrashClaimRecord(unnamed.release(), folder + '/' + name, onDisk));
            if (errno != EEXIST)
                break;
        }
    }
    // Elsewhere it is made under a name of its own first. A recovery that finds it in the
    // instant before its maker locks it takes it for a leftover: another name then.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray base = folder + '/' + randomBase();
        const QByteArray made = base + kNewSuffix;
        FileDescriptor fd(::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        // Locked and written whole before it gets the name recoveries look for.
        struct stat st;
        while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
        if (::fstat(fd.get(), &st) != 0 || st.st_nlink == 0)
            continue;
        const QByteArray path = base + kRecordSuffix;
        if (!writeAll(fd.get(), kHeader) || ::fdatasync(fd.get()) != 0
            || ::renameat2(AT_FDCWD, made.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) != 0) {
            ::unlink(made.constData());
            return nullptr;
        }
        return std::unique_ptr<TrashClaimRecord>(new TrashClaimRecord(fd.release(), path, onDisk));
    }
    return nullptr;
}

TrashClaimRecord::~TrashClaimRecord()
{
    if (!m_keep)
        ::unlink(m_path.constData());
    ::close(m_fd);
}

bool TrashClaimRecord::note(const QByteArray& trashRoot, const QByteArray& name, const QByteArray& content)
{
    const QByteArray line = trashRoot.toPercentEncoding() + ' ' + name.toPercentEncoding() + ' '
        + QByteArray::number(content.size()) + ' ' + Sha256::digest(content).toHex() + '\n';
    std::lock_guard lock(m_mutex);
    if (m_failed)
        return false;
    m_pending += line;
    return true;
}

bool TrashClaimRecord::noteStandIn(const QByteArray& trashRoot, const QByteArray& trashName, const QByteArray& folder,
                                   const QByteArray& name, bool isFolder, dev_t device, ino_t inode)
{
    const QByteArray line = trashRoot.toPercentEncoding() + ' ' + trashName.toPercentEncoding() + ' ' + kStandIn + ' '
        + folder.toPercentEncoding() + ' ' + name.toPercentEncoding() + ' ' + (isFolder ? "folder" : "file") + ' '
        + QByteArray::number(static_cast<qulonglong>(device)) + ' ' + QByteArray::number(static_cast<qulonglong>(inode))
        + '\n';
    std::lock_guard lock(m_mutex);
    if (m_failed)
        return false;
    m_pending += line;
    return true;
}

bool TrashClaimRecord::noteStandInMade(const QByteArray& trashRoot, const QByteArray& trashName, const QByteArray& folder,
                                       const QByteArray& name, bool isFolder, const BornFile& standIn, dev_t itemDevice,
                                       ino_t itemInode)
{
    const QByteArray line = trashRoot.toPercentEncoding() + ' ' + trashName.toPercentEncoding() + ' ' + kStandInMade + ' '
        + folder.toPercentEncoding() + ' ' + name.toPercentEncoding() + ' ' + (isFolder ? "folder" : "file") + ' '
        + QByteArray::number(static_cast<qulonglong>(itemDevice)) + ' '
        + QByteArray::number(static_cast<qulonglong>(itemInode)) + ' ' + standIn.text() + '\n';
    std::lock_guard lock(m_mutex);
    if (m_failed)
        return false;
    m_pending += line;
    return true;
}

bool TrashClaimRecord::flush()
{
    std::lock_guard lock(m_mutex);
    if (m_failed)
        return false;
    // A line cut short by a full disk would spoil the next one: the record takes no more.
    m_failed = !(m_pending.isEmpty() || writeAll(m_fd, m_pending)) || ::fdatasync(m_fd) != 0;
    m_pending.clear();
    return !m_failed;
}

// Which noted info files go. An info file was noted before its name existed, so a note names
// either nothing (killed before the name was taken, or the name was taken by someone else and
// the next one tried) or the file as written. Then, for each way things may have gone since:
// - its item never moved (killed before the rename, or put back after it): files/NAME is not
//   there and the info file is still the one written: it restores nothing, and goes;
// - its item moved: files/NAME is there, and the info file stays with it;
// - its item moved and the user restored it: a Trash viewer takes the info file away with it;
//   one that left it behind leaves a file that restores nothing, and removing it is harmless;
// - its item moved and the Trash was emptied: the info file is gone; a new one that another
//   program wrote since under the same name describes another item (another path, another
//   date) and stays;
// - the info file was removed (a Trash emptied during the batch) and a fresh one written under
//   a new name: that one was noted too and is judged the same way.
// A note of the first version (an identity, no bytes) or an info file that cannot be read proves
// nothing: its record is kept, and the log says so.
TrashClaimRecord::Recovery TrashClaimRecord::recover(const QByteArray& folder, DiagnosticLog* log)
{
    DiagnosticLog& out = log ? *log : DiagnosticLog::shared();
    Recovery done;
    if (folder.isEmpty())
        return done;
    const FileDescriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return done;
    std::vector<QByteArray> records;
    std::vector<QByteArray> unfinished;
    if (DIR* d = ::fdopendir(::dup(dir.get()))) {
        while (const dirent* e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (name.endsWith(kRecordSuffix))
                records.push_back(name);
            else if (name.endsWith(kNewSuffix))
                unfinished.push_back(name);
        }
        ::closedir(d);
    }
    const uid_t uid = ::geteuid();
    // A record that never got its name noted nothing: it goes once its maker no longer holds it.
    for (const QByteArray& name : unfinished) {
        const FileDescriptor fd(::openat(dir.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == uid
            && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dir.get(), name.constData(), 0);
    }
    int outOfReach = 0;
    int notRemoved = 0;
    for (const QByteArray& recordName : records) {
        const FileDescriptor fd(::openat(dir.get(), recordName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0 && errno == ENOENT)
            continue; // its batch just ended
        struct stat own;
        const bool readable = fd.get() >= 0 && ::fstat(fd.get(), &own) == 0 && S_ISREG(own.st_mode) && own.st_uid == uid;
        // Held: its batch is still running. Gone once the lock was ours: its batch just ended.
        if (readable && (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || (::fstat(fd.get(), &own) == 0 && own.st_nlink == 0)))
            continue;
        const auto data = readable && own.st_size <= kMaxRecordSize ? readFrom(fd.get(), own.st_size) : std::nullopt;
        const bool v1 = data && data->startsWith(kHeaderV1);
        if (!data || !(v1 || data->startsWith(kHeader))) {
            const QByteArray aside = setAside(dir.get(), recordName);
            ++done.recordsSetAside;
            out.warning(QStringLiteral("Unlesbare Notiz über Papierkorb-Einträge beiseitegelegt"), kComponent,
                        {{QStringLiteral("file"), QFile::decodeName(recordName)},
                         {QStringLiteral("aside"), QFile::decodeName(aside)}});
            continue;
        }
        // Notes by trash folder; a line cut short by the kill is left out.
        struct Noted {
            std::vector<NotedClaim> claims;
            std::vector<NotedStandIn> standIns;
        };
        std::map<QByteArray, Noted> byTrash;
        const QList<QByteArray> lines = data->mid(qsizetype(sizeof(kHeader) - 1)).split('\n');
        bool forged = false;
        for (qsizetype l = 0; l < lines.size(); ++l) {
            const QList<QByteArray> fields = lines[l].split(' ');
            const QByteArray root = fields.size() >= 4 ? QByteArray::fromPercentEncoding(fields[0]) : QByteArray();
            const bool standInLine = !v1 && fields.size() >= 3 && (fields[2] == kStandIn || fields[2] == kStandInMade);
            if (standInLine) {
                // Only the last line can be cut short; any other stand-in line must be whole.
                const auto standIn = root.startsWith('/') ? parseStandInLine(fields) : std::nullopt;
                if (standIn)
                    byTrash[root].standIns.push_back(*standIn);
                else if (l + 1 < lines.size())
                    forged = true;
                continue;
            }
            if (!root.startsWith('/'))
                continue;
            if (fields.size() > 6 || (v1 && fields.size() == 4))
                continue;
            if (const auto claim = parseClaimLine(fields))
                byTrash[root].claims.push_back(*claim);
        }
        // A stand-in holds the item's name in files/ of its Trash, or its own place in a put-back,
        // whose info file the record notes too. A record that names anything else is no record of
        // ours: nothing it names is touched.
        for (const auto& [root, noted] : byTrash)
            for (const NotedStandIn& standIn : noted.standIns) {
                const bool inFiles = standIn.folder == root + "/files";
                const bool infoNoted = std::any_of(noted.claims.begin(), noted.claims.end(), [&](const NotedClaim& c) {
                    return c.name == standIn.trashName && std::holds_alternative<NotedContent>(c.proof);
                });
                forged = forged || (inFiles ? standIn.name != standIn.trashName : !infoNoted);
            }
        if (!forged)
            for (const auto& [root, noted] : byTrash) {
                const FileDescriptor info(::open((root + "/info").constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                for (const NotedStandIn& standIn : noted.standIns) {
                    if (forged || info.get() < 0 || standIn.folder == root + "/files")
                        continue;
                    // The info file of the put-back restores the item to the very place noted.
                    const auto to = restoresTo(root, ourInfoContent(info.get(), standIn.trashName, noted.claims));
                    forged = to && *to != standIn.place();
                }
            }
        if (forged) {
            const QByteArray aside = setAside(dir.get(), recordName);
            ++done.recordsSetAside;
            out.warning(QStringLiteral("Notiz über Papierkorb-Einträge nennt Orte außerhalb des Papierkorbs; beiseitegelegt"),
                        kComponent,
                        {{QStringLiteral("file"), QFile::decodeName(recordName)},
                         {QStringLiteral("aside"), QFile::decodeName(aside)}});
            continue;
        }
        bool keep = false;
        bool unreachable = false;
        bool stuck = false;
        for (const auto& [root, noted] : byTrash) {
            const FileDescriptor info(::open((root + "/info").constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            const FileDescriptor files(::open((root + "/files").constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (info.get() < 0 || files.get() < 0) {
                // Out of reach (a drive not mounted now): settled once it is back. A trash folder
                // without its folders has no info files of ours left.
                if (::access(root.constData(), F_OK) != 0)
                    keep = unreachable = true;
                continue;
            }
            // A stand-in first: the info file of an item that never took its place goes next. A
            // stand-in noted once made supersedes its note from before.
            for (const NotedStandIn& standIn : noted.standIns) {
                const bool superseded = !standIn.made
                    && std::any_of(noted.standIns.begin(), noted.standIns.end(), [&](const NotedStandIn& other) {
                           return other.made && other.trashName == standIn.trashName && other.place() == standIn.place();
                       });
                if (superseded)
                    continue;
                const auto infoContent = standIn.made ? ourInfoContent(info.get(), standIn.trashName, noted.claims)
                                                      : std::nullopt;
                switch (settleStandIn(root, files.get(), standIn, infoContent, uid)) {
                case StandInFate::removed: ++done.standInsRemoved; break;
                case StandInFate::left: ++done.standInsLeft; break;
                case StandInFate::stuck: keep = stuck = true; break;
                case StandInFate::none: break;
                }
            }
            for (const NotedClaim& claim : noted.claims) {
                switch (judge(info.get(), files.get(), claim, uid, claim.name + TrashInfoFile::suffix)) {
                case Judgement::ours: {
                    // Judged again where it was set aside: only that very entry goes.
                    const auto again = [&](int, const QByteArray& infoName) {
                        switch (judge(info.get(), files.get(), claim, uid, infoName)) {
                        case Judgement::ours: return TrashEntryRemoval::Verdict::ours;
                        case Judgement::unjudged: return TrashEntryRemoval::Verdict::unknown;
                        default: return TrashEntryRemoval::Verdict::notOurs;
                        }
                    };
                    switch (TrashEntryRemoval::remove(info.get(), claim.name + TrashInfoFile::suffix, false, again)) {
                    case TrashEntryRemoval::Outcome::removed: ++done.removed; break;
                    case TrashEntryRemoval::Outcome::left: break;
                    case TrashEntryRemoval::Outcome::unsettled: keep = stuck = true; break; // tried again next time
                    }
                    break;
                }
                case Judgement::unjudged:
                    ++done.unjudged;
                    keep = true;
                    break;
                case Judgement::absent:
                case Judgement::notOurs:
                case Judgement::itemArrived:
                    break;
                }
            }
        }
        if (keep) {
            ++done.recordsKept;
            outOfReach += unreachable ? 1 : 0;
            notRemoved += stuck ? 1 : 0;
            continue;
        }
        ::unlinkat(dir.get(), recordName.constData(), 0);
        ++done.recordsDone;
    }
    if (done.removed > 0 || done.standInsRemoved > 0)
        out.info(QStringLiteral("Papierkorb-Einträge ohne Objekt entfernt"), kComponent,
                 {{QStringLiteral("count"), QString::number(done.removed)},
                  {QStringLiteral("standIns"), QString::number(done.standInsRemoved)}});
    if (done.standInsLeft > 0)
        out.info(QStringLiteral("Leere Platzhalter im Papierkorb belassen: nicht als eigene belegbar"), kComponent,
                 {{QStringLiteral("count"), QString::number(done.standInsLeft)}});
    if (done.unjudged > 0)
        out.info(QStringLiteral("Papierkorb-Einträge, die sich nicht als eigene belegen ließen, belassen"), kComponent,
                 {{QStringLiteral("count"), QString::number(done.unjudged)}});
    if (notRemoved > 0)
        out.warning(QStringLiteral("Papierkorb-Einträge ohne Objekt ließen sich nicht entfernen; Notiz für später behalten"),
                    kComponent, {{QStringLiteral("records"), QString::number(notRemoved)}});
    if (outOfReach > 0)
        out.info(QStringLiteral("Papierkorb nicht erreichbar; Notiz für später behalten"), kComponent,
                 {{QStringLiteral("count"), QString::number(outOfReach)}});
    return done;
}

} // namespace drovenkel
