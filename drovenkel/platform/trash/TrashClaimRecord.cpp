#include "platform/trash/TrashClaimRecord.h"

#include "platform/BornFile.h"
#include "platform/DiagnosticLog.h"
#include "platform/FileDescriptor.h"
#include "platform/PathNormalization.h"
#include "platform/Sha256.h"
#include "platform/trash/TrashEntryRemoval.h"
#include "platform/trash/TrashInfoFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <tuple>
#include <sys/file.h>
#include <sys/stat.h>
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
// The marks earlier versions gave their stand-ins: even seconds from 1985-01-01 up to 2005-01-01
// (UTC).
constexpr qint64 kMarksFrom = 473385600;
constexpr qint64 kMarksUntil = 1104537600;

// ---- What a record notes ----

// What a note says tells its info file apart: its content, or (version 1) its identity.
struct NotedContent {
    qint64 length = 0;
    QByteArray digest; // raw
    // The bytes themselves, noted for a name with a random part: a start of them, left by a kill
    // as the file was written, is ours too.
    std::optional<QByteArray> bytes;
};
struct NotedClaim {
    QByteArray name;
    std::variant<NotedContent, BornFile> proof;
};

bool isPlainName(const QByteArray& name)
{
    return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
}

// "ROOT NAME random-name BYTES": an info file under a name with a random part.
constexpr char kRandomName[] = "random-name";

std::optional<NotedClaim> parseClaimLine(const QList<QByteArray>& fields)
{
    const QByteArray name = QByteArray::fromPercentEncoding(fields[1]);
    if (!isPlainName(name))
        return std::nullopt;
    if (fields.size() == 4 && fields[2] == kRandomName) {
        QByteArray bytes = QByteArray::fromPercentEncoding(fields[3]);
        if (bytes.isEmpty() || bytes.size() > TrashInfoFile::maxSize)
            return std::nullopt;
        NotedContent content{bytes.size(), Sha256::digest(bytes), std::move(bytes)};
        return NotedClaim{name, std::move(content)};
    }
    if (fields.size() == 4) {
        bool ok = false;
        const qint64 length = fields[2].toLongLong(&ok);
        const QByteArray digest = QByteArray::fromHex(fields[3]);
        if (!ok || length < 0 || length > TrashInfoFile::maxSize || digest.size() != 32)
            return std::nullopt;
        return NotedClaim{name, NotedContent{length, digest, std::nullopt}};
    }
    const auto info = BornFile::fromText(fields.mid(2).join(' '));
    if (!info)
        return std::nullopt;
    return NotedClaim{name, *info};
}

// Where a stand-in named `name` in `folder` lies.
QByteArray placeOf(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// A stand-in an earlier version noted before it made it: an empty entry holding a name for an item
// until the item was renamed over it, in files/ of the Trash or, as the item went back, at the
// item's own place. Its mark (a modification time long past) tells it from everything else; a
// note of a still earlier version has none (it named device and inode numbers, which prove
// nothing on FUSE) and proves nothing.
struct NotedStandIn {
    QByteArray trashName;
    QByteArray folder;
    QByteArray name;
    bool isFolder = false;
    std::optional<qint64> mark;

    QByteArray place() const { return placeOf(folder, name); }
};
// Earlier versions wrote "ROOT TRASHNAME marked-stand-in FOLDER NAME KIND MARK", and before that
// "ROOT TRASHNAME stand-in FOLDER NAME KIND DEVICE INODE" and, once made, the same with
// "stand-in-made" and the stand-in's identity after it.
constexpr char kMarkedStandIn[] = "marked-stand-in";
constexpr char kStandIn[] = "stand-in";
constexpr char kStandInMade[] = "stand-in-made";
// "ROOT - stand-in-file GENERATION MARK": the file an earlier batch's stand-ins in files/ linked to.
constexpr char kSourceFile[] = "stand-in-file";
constexpr int kMaxGenerations = 1 << 20;
// "PARENT - owner-probe": a folder about to be made in PARENT to see whose the drive shows a new
// entry as (TrashClaimRecord::noteProbe).
constexpr char kOwnerProbe[] = "owner-probe";

bool isMark(qint64 mark)
{
    return mark >= kMarksFrom && mark < kMarksUntil;
}

struct NotedSource {
    int generation = 0;
    qint64 mark = 0;
};

std::optional<NotedSource> parseSourceLine(const QList<QByteArray>& fields)
{
    if (fields.size() != 5 || fields[1] != "-")
        return std::nullopt;
    bool generationOk = false;
    bool markOk = false;
    const NotedSource s{fields[3].toInt(&generationOk), fields[4].toLongLong(&markOk)};
    if (!generationOk || !markOk || s.generation < 0 || s.generation >= kMaxGenerations || !isMark(s.mark))
        return std::nullopt;
    return s;
}

bool isStandInLine(const QList<QByteArray>& fields)
{
    return fields.size() >= 3 && (fields[2] == kMarkedStandIn || fields[2] == kStandIn || fields[2] == kStandInMade);
}

std::optional<NotedStandIn> parseStandInLine(const QList<QByteArray>& fields)
{
    const QByteArray& kind = fields[2];
    const bool marked = kind == kMarkedStandIn;
    const bool made = kind == kStandInMade;
    const bool sized = marked ? fields.size() == 7 : made ? fields.size() == 11 || fields.size() == 12 : fields.size() == 8;
    if (!sized)
        return std::nullopt;
    NotedStandIn s;
    s.trashName = QByteArray::fromPercentEncoding(fields[1]);
    s.folder = QByteArray::fromPercentEncoding(fields[3]);
    s.name = QByteArray::fromPercentEncoding(fields[4]);
    s.isFolder = fields[5] == "folder";
    if (!isPlainName(s.trashName) || !isPlainName(s.name) || !s.folder.startsWith('/') || s.folder.contains("/../")
        || s.folder.endsWith("/..") || (!s.isFolder && fields[5] != "file"))
        return std::nullopt;
    if (marked) {
        bool ok = false;
        s.mark = fields[6].toLongLong(&ok);
        return ok && isMark(*s.mark) ? std::optional(s) : std::nullopt;
    }
    bool deviceOk = false;
    bool inodeOk = false;
    fields[6].toULongLong(&deviceOk);
    const qulonglong inode = fields[7].toULongLong(&inodeOk);
    if (!deviceOk || !inodeOk || inode == 0)
        return std::nullopt;
    if (made) {
        const auto identity = BornFile::fromText(fields.mid(8).join(' '));
        if (!identity || identity->inode == 0)
            return std::nullopt;
    }
    return s;
}

// What a record notes about one trash folder: the info files sorted by name, each name's notes
// in the order written.
struct TrashNotes {
    std::vector<NotedClaim> claims;
    std::vector<NotedStandIn> standIns;
    std::vector<NotedSource> sources;

    std::pair<std::vector<NotedClaim>::const_iterator, std::vector<NotedClaim>::const_iterator>
    claimsNamed(const QByteArray& name) const
    {
        const auto first = std::lower_bound(claims.begin(), claims.end(), name,
                                            [](const NotedClaim& c, const QByteArray& n) { return c.name < n; });
        auto last = first;
        while (last != claims.end() && last->name == name)
            ++last;
        return {first, last};
    }
};
using NotesByTrash = std::map<QByteArray, TrashNotes>;

// ---- Reading a record ----

struct ReadRecord {
    enum class State { held, gone, unreadable, malformed, read };
    State state = State::unreadable;
    NotesByTrash notes;
    std::vector<QByteArray> probes; // the folders a probe was noted for
    // Opened and locked while it is settled, so that no other recovery settles it at once.
    FileDescriptor fd;
    qint64 length = 0; // the bytes read
};

// The length of the record `fd` as its drive has it now: a FUSE drive's kernel may hold the length
// another name of the file had a moment ago, and so would cut the notes short.
std::optional<qint64> recordLength(int fd)
{
    struct statx st;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &st) != 0 || !(st.stx_mask & STATX_SIZE))
        return std::nullopt;
    return qint64(st.stx_size);
}

// All of the record `fd`: as long as its drive says it is, and read on to its end.
std::optional<QByteArray> readWhole(int fd)
{
    const auto length = recordLength(fd);
    if (!length || *length > kMaxRecordSize)
        return std::nullopt;
    auto data = readFrom(fd, *length);
    return data ? readOnToEnd(fd, std::move(*data), kMaxRecordSize) : std::nullopt;
}

// The notes of the record `name` in `dir`, unless its batch still runs (held) or just ended (gone).
// Only the last line can be cut short (by a kill); a stand-in line before it must be whole.
ReadRecord readRecord(int dir, const QByteArray& name, uid_t uid)
{
    ReadRecord out;
    out.fd = FileDescriptor(::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const int fd = out.fd.get();
    if (fd < 0 && errno == ENOENT) {
        out.state = ReadRecord::State::gone;
        return out;
    }
    struct stat own;
    const bool readable = fd >= 0 && ::fstat(fd, &own) == 0 && S_ISREG(own.st_mode) && own.st_uid == uid;
    // Held: its batch is still running. Gone once the lock was ours: its batch just ended.
    if (readable && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        out.state = ReadRecord::State::held;
        return out;
    }
    if (readable && ::fstat(fd, &own) == 0 && own.st_nlink == 0) {
        out.state = ReadRecord::State::gone;
        return out;
    }
    const auto data = readable ? readWhole(fd) : std::nullopt;
    const bool v1 = data && data->startsWith(kHeaderV1);
    if (!data || !(v1 || data->startsWith(kHeader)))
        return out;
    out.state = ReadRecord::State::read;
    out.length = data->size();
    const QList<QByteArray> lines = data->mid(qsizetype(sizeof(kHeader) - 1)).split('\n');
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QList<QByteArray> fields = lines[l].split(' ');
        const QByteArray root = fields.size() >= 4 ? QByteArray::fromPercentEncoding(fields[0]) : QByteArray();
        if (!v1 && fields.size() == 3 && fields[1] == "-" && fields[2] == kOwnerProbe) {
            const QByteArray parent = QByteArray::fromPercentEncoding(fields[0]);
            if (!parent.startsWith('/'))
                out.state = ReadRecord::State::malformed;
            else if (std::find(out.probes.begin(), out.probes.end(), parent) == out.probes.end())
                out.probes.push_back(parent);
            continue;
        }
        if (!v1 && fields.size() >= 3 && fields[2] == kSourceFile) {
            const auto source = root.startsWith('/') ? parseSourceLine(fields) : std::nullopt;
            if (source)
                out.notes[root].sources.push_back(*source);
            else if (l + 1 < lines.size())
                out.state = ReadRecord::State::malformed;
            continue;
        }
        if (!v1 && isStandInLine(fields)) {
            const auto standIn = root.startsWith('/') ? parseStandInLine(fields) : std::nullopt;
            if (standIn)
                out.notes[root].standIns.push_back(*standIn);
            else if (l + 1 < lines.size())
                out.state = ReadRecord::State::malformed;
            continue;
        }
        if (!root.startsWith('/') || fields.size() > 6 || (v1 && fields.size() == 4))
            continue;
        if (const auto claim = parseClaimLine(fields))
            out.notes[root].claims.push_back(*claim);
    }
    for (auto& [root, noted] : out.notes)
        std::stable_sort(noted.claims.begin(), noted.claims.end(),
                         [](const NotedClaim& a, const NotedClaim& b) { return a.name < b.name; });
    return out;
}

// ---- What a record may name ----

// Whether `path` is written as the program writes the paths of trash folders: absolute, without
// an empty, "." or ".." component.
bool isWrittenPlainly(const QByteArray& path)
{
    if (!path.startsWith('/'))
        return false;
    if (path == "/")
        return true;
    const QList<QByteArray> parts = path.mid(1).split('/');
    return std::all_of(parts.begin(), parts.end(), [](const QByteArray& part) { return isPlainName(part); });
}

// Whether the folder `path` is the top of a mounted file system: its parent lies on another mount.
bool isMountTop(const QByteArray& path)
{
    if (path == "/")
        return true;
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray parent = slash <= 0 ? QByteArray("/") : path.left(slash);
    struct statx here;
    struct statx above;
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
    if (::statx(AT_FDCWD, path.constData(), flags, STATX_TYPE | STATX_MNT_ID, &here) != 0
        || ::statx(AT_FDCWD, parent.constData(), flags, STATX_TYPE | STATX_MNT_ID, &above) != 0 || !S_ISDIR(here.stx_mode))
        return false;
    if ((here.stx_mask & STATX_MNT_ID) && (above.stx_mask & STATX_MNT_ID))
        return here.stx_mnt_id != above.stx_mnt_id;
    return here.stx_dev_major != above.stx_dev_major || here.stx_dev_minor != above.stx_dev_minor;
}

// The trash folders a record of this user may name, as the program itself writes their paths.
class OwnTrashes {
public:
    explicit OwnTrashes(const TrashClaimRecord::Owner& owner)
        : m_home(owner.homeTrash), m_realHome(realPathOf(owner.homeTrash)), m_uid(QByteArray::number(owner.uid))
    {
    }

    enum class Verdict { ours, outOfReach, other };
    // The home trash by its real path, as a move writes it (as configured where it cannot be
    // resolved: it is not there), or ".Trash-<uid>" or ".Trash/<uid>" at the top of a mounted file
    // system, by its real path. A drive's trash folder that is not there now is out of reach: a
    // drive not mounted.
    Verdict of(const QByteArray& root) const
    {
        if (!isWrittenPlainly(root))
            return Verdict::other;
        if (root == m_realHome)
            return Verdict::ours;
        if (m_realHome.isEmpty() && root == m_home)
            return Verdict::outOfReach;
        QByteArray top;
        for (const QByteArray& tail : {"/.Trash-" + m_uid, "/.Trash/" + m_uid})
            if (root.endsWith(tail))
                top = root.chopped(tail.size());
        if (top.isNull())
            return Verdict::other;
        if (top.isEmpty())
            top = "/";
        struct stat st;
        if (::lstat(root.constData(), &st) != 0)
            return Verdict::outOfReach;
        return realPathOf(root) == root && isMountTop(top) ? Verdict::ours : Verdict::other;
    }

private:
    QByteArray m_home;
    QByteArray m_realHome;
    QByteArray m_uid;
};

// Where a record may note a probe (TrashClaimRecord::noteProbe): the top folder of a mounted file
// system, or the shared ".Trash" in it, by its real path. Where that is not so now and nothing lies
// under the probe's name there, the drive may not be mounted: out of reach.
OwnTrashes::Verdict probePlace(const QByteArray& parent, const QByteArray& probe)
{
    if (!isWrittenPlainly(parent))
        return OwnTrashes::Verdict::other;
    const bool inShared = parent.endsWith("/.Trash");
    const QByteArray top = !inShared ? QByteArray() : parent.size() == 7 ? QByteArray("/") : parent.chopped(7);
    if (realPathOf(parent) == parent && (isMountTop(parent) || (inShared && isMountTop(top))))
        return OwnTrashes::Verdict::ours;
    struct stat st;
    return ::lstat(placeOf(parent, probe).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)
        ? OwnTrashes::Verdict::outOfReach
        : OwnTrashes::Verdict::other;
}

// The info file of the Trash entry `trashName` as a record noted it: its content, while it still
// holds exactly the bytes of one of the notes (their length and digest).
std::optional<QByteArray> ourInfoContent(int infoDir, const QByteArray& trashName, const TrashNotes& notes)
{
    std::optional<QByteArray> content;
    const auto [first, last] = notes.claimsNamed(trashName);
    for (auto claim = first; claim != last; ++claim) {
        const auto* noted = std::get_if<NotedContent>(&claim->proof);
        if (!noted)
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

// The place the item of an info file (ours) restores to.
std::optional<QByteArray> restoresTo(const QByteArray& root, const std::optional<QByteArray>& infoContent)
{
    if (!infoContent)
        return std::nullopt;
    const auto path = TrashInfoFile::fields(*infoContent).path;
    if (!path || path->isEmpty())
        return std::nullopt;
    return TrashInfoFile::originalPath(root, *path);
}

// Whether the record names only what a record of ours names: trash folders of the user's, a
// stand-in in files/ of its Trash under its item's own name there, or one at the place that the
// info file of a put-back (noted too, and ours by its bytes) restores to. (A stand-in at an item's
// own place is never acted on; a record naming another place is not one of ours.)
bool namesOnlyItsOwnPlaces(const NotesByTrash& notes, const OwnTrashes& trashes)
{
    for (const auto& [root, noted] : notes) {
        if (trashes.of(root) == OwnTrashes::Verdict::other)
            return false;
        const FileDescriptor info(::open((root + "/info").constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        for (const NotedStandIn& standIn : noted.standIns) {
            if (standIn.folder == root + "/files") {
                if (standIn.name != standIn.trashName)
                    return false;
                continue;
            }
            const auto [first, last] = noted.claimsNamed(standIn.trashName);
            const bool infoNoted = std::any_of(first, last, [](const NotedClaim& c) {
                return std::holds_alternative<NotedContent>(c.proof);
            });
            if (!infoNoted)
                return false;
            if (info.get() < 0)
                continue;
            const auto to = restoresTo(root, ourInfoContent(info.get(), standIn.trashName, noted));
            if (to && *to != standIn.place())
                return false;
        }
    }
    return true;
}

// ---- Settling what a record notes about one trash folder ----

bool lookAt(int dir, const QByteArray& name, struct statx& st)
{
    return ::statx(dir, name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                   STATX_TYPE | STATX_INO | STATX_NLINK | STATX_UID | STATX_SIZE | STATX_MTIME | STATX_BTIME, &st)
        == 0;
}

// Whether the entry `name` of `dir` (`st`) is an empty file or folder of the user's: what a
// stand-in is, or an empty item.
bool isEmptyEntry(int dir, const QByteArray& name, const struct statx& st, bool folder, uid_t uid)
{
    if (st.stx_uid != uid)
        return false;
    return folder ? S_ISDIR(st.stx_mode) && TrashEntryRemoval::isEmptyFolder(dir, name)
                  : S_ISREG(st.stx_mode) && st.stx_size == 0;
}

// The stand-ins noted for one place, by whichever notes named it.
struct StandInPlace {
    QByteArray trashName;
    QByteArray folder;
    QByteArray name;
    std::vector<std::pair<bool, qint64>> marks; // kind (folder) and mark of each marked note
    std::vector<bool> kinds;                    // of every note
    QByteArray place() const { return placeOf(folder, name); }

    bool isEmptyOfItsKind(int dir, const QByteArray& entry, const struct statx& st, uid_t uid) const
    {
        return std::any_of(kinds.begin(), kinds.end(), [&](bool folder) { return isEmptyEntry(dir, entry, st, folder, uid); });
    }
    // The very stand-in made: empty, the user's, of the kind noted and still carrying its mark.
    bool proves(int dir, const QByteArray& entry, const struct statx& st, uid_t uid) const
    {
        return std::any_of(marks.begin(), marks.end(), [&](const auto& noted) {
            return st.stx_mtime.tv_sec == noted.second && isEmptyEntry(dir, entry, st, noted.first, uid);
        });
    }
};

std::vector<StandInPlace> placesOf(const std::vector<NotedStandIn>& standIns)
{
    std::vector<StandInPlace> places;
    std::map<std::tuple<QByteArray, QByteArray, QByteArray>, size_t> index;
    for (const NotedStandIn& s : standIns) {
        const auto [at, added] = index.try_emplace({s.trashName, s.folder, s.name}, places.size());
        if (added)
            places.push_back(StandInPlace{s.trashName, s.folder, s.name, {}, {}});
        StandInPlace& place = places[at->second];
        place.kinds.push_back(s.isFolder);
        if (s.mark)
            place.marks.emplace_back(s.isFolder, *s.mark);
    }
    return places;
}

// The file a batch's stand-ins in files/ were links to: still the program's own right now while
// empty, marked, under no other name (looked at anew, not as a FUSE drive remembers it) and `uid`'s.
TrashEntryRemoval::Judge sourceJudge(qint64 mark, uid_t uid)
{
    return [mark, uid](int dir, const QByteArray& name) {
        struct statx st;
        if (::statx(dir, name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_FORCE_SYNC,
                    STATX_TYPE | STATX_NLINK | STATX_UID | STATX_SIZE | STATX_MTIME, &st)
            != 0)
            return errno == ENOENT ? TrashEntryRemoval::Verdict::notOurs : TrashEntryRemoval::Verdict::unknown;
        return S_ISREG(st.stx_mode) && st.stx_size == 0 && st.stx_nlink == 1 && st.stx_uid == uid
                && st.stx_mtime.tv_sec == mark
            ? TrashEntryRemoval::Verdict::ours
            : TrashEntryRemoval::Verdict::notOurs;
    };
}

// How a noted info file stands now.
enum class Judgement { absent, notOurs, itemArrived, ours, unjudged };

// The settling of what one record notes about one trash folder, step by step.
class TrashSettlement {
public:
    TrashSettlement(const QByteArray& recordName, const QByteArray& root, const TrashNotes& notes, uid_t uid,
                    TrashClaimRecord::Recovery& done)
        : m_record(recordName), m_root(root), m_notes(notes), m_places(placesOf(notes.standIns)), m_uid(uid), m_done(done)
    {
        m_info = FileDescriptor(::open(infoPath().constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        m_files = FileDescriptor(::open(filesPath().constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }

    // Whether its folders are there. A trash folder out of reach (a drive not mounted now) is
    // settled once it is back; one without its folders has no info files of ours left.
    bool opened() const { return m_info.get() >= 0 && m_files.get() >= 0; }

    void settleAsides();
    void settleStandInsInTrash();
    void settleStandInSource();
    void leaveStandInsElsewhere();
    void settleInfoFiles();

    // Something could not be judged or removed, or lies aside still: the record stays for a
    // later recovery.
    bool keep() const { return m_unjudged || m_stuck; }
    bool stuck() const { return m_stuck; }

private:
    QByteArray filesPath() const { return m_root + "/files"; }
    QByteArray infoPath() const { return m_root + "/info"; }
    bool inFiles(const StandInPlace& place) const { return place.folder == filesPath(); }
    QByteArray aside(const QByteArray& folder, const QByteArray& name) const
    {
        return TrashClaimRecord::asideName(m_record, folder, name);
    }
    void count(TrashEntryRemoval::Outcome outcome, int& removed)
    {
        if (outcome == TrashEntryRemoval::Outcome::removed)
            ++removed;
        else if (outcome == TrashEntryRemoval::Outcome::unsettled)
            m_stuck = true;
    }
    Judgement judge(const NotedClaim& claim, const QByteArray& infoName) const;
    TrashEntryRemoval::Judge claimJudge(const NotedClaim& claim) const;
    TrashEntryRemoval::Judge standInJudge(const StandInPlace& place) const;

    QByteArray m_record;
    QByteArray m_root;
    const TrashNotes& m_notes;
    std::vector<StandInPlace> m_places;
    uid_t m_uid;
    TrashClaimRecord::Recovery& m_done;
    FileDescriptor m_info;
    FileDescriptor m_files;
    bool m_unjudged = false;
    bool m_stuck = false;
};

// An info file was noted before its name existed, so a note names either nothing (killed before
// the name was taken, or the name was taken by someone else and the next one tried) or the file
// as written. Then, for each way things may have gone since:
// - its item never moved (killed before the rename, or put back after it): files/NAME is not
//   there and the info file is still the one written: it restores nothing, and goes; so does one
//   cut short under a name with a random part, which no other program would have chosen before it
//   was made, while it holds a start of the bytes;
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
Judgement TrashSettlement::judge(const NotedClaim& claim, const QByteArray& infoName) const
{
    struct statx st;
    if (::statx(m_info.get(), infoName.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_INO | STATX_NLINK | STATX_UID | STATX_SIZE | STATX_BTIME, &st)
        != 0)
        return Judgement::absent;
    if (!S_ISREG(st.stx_mode) || st.stx_nlink != 1 || st.stx_uid != m_uid)
        return Judgement::notOurs;
    struct stat item;
    if (::fstatat(m_files.get(), claim.name.constData(), &item, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return Judgement::itemArrived;
    // A note of the first version knows the file by its entry alone, which proves nothing: a
    // freed inode comes back at once, within one tick of the clock.
    if (const auto* identity = std::get_if<BornFile>(&claim.proof))
        return identity->surelyOther(st) ? Judgement::notOurs : Judgement::unjudged;
    const auto& content = std::get<NotedContent>(claim.proof);
    TrashInfoFile::Written written;
    written.length = content.length;
    written.digest = content.digest;
    if (content.bytes) {
        written.content = &*content.bytes;
        written.orItsStart = true;
    }
    switch (TrashInfoFile::match(m_info.get(), infoName, written)) {
    case TrashInfoFile::Match::ours: return Judgement::ours;
    case TrashInfoFile::Match::notOurs: return Judgement::notOurs;
    case TrashInfoFile::Match::unreadable: break;
    }
    return Judgement::unjudged;
}

TrashEntryRemoval::Judge TrashSettlement::claimJudge(const NotedClaim& claim) const
{
    return [this, &claim](int, const QByteArray& infoName) {
        switch (judge(claim, infoName)) {
        case Judgement::ours: return TrashEntryRemoval::Verdict::ours;
        case Judgement::unjudged: return TrashEntryRemoval::Verdict::unknown;
        default: return TrashEntryRemoval::Verdict::notOurs;
        }
    };
}

// A stand-in is ours only by its mark.
TrashEntryRemoval::Judge TrashSettlement::standInJudge(const StandInPlace& place) const
{
    return [this, &place](int dir, const QByteArray& name) {
        struct statx st;
        if (!lookAt(dir, name, st))
            return errno == ENOENT ? TrashEntryRemoval::Verdict::notOurs : TrashEntryRemoval::Verdict::unknown;
        return place.proves(dir, name, st, m_uid) ? TrashEntryRemoval::Verdict::ours : TrashEntryRemoval::Verdict::notOurs;
    };
}

// A take-back killed half-way left its entry under the record's aside name: judged as the entry
// it was, it goes, or gets its name back and is settled with the others. One whose name was taken
// again meanwhile stays aside, and so does the record, for the next start. What an earlier
// version set aside at an item's own place is left there.
void TrashSettlement::settleAsides()
{
    for (const NotedClaim& claim : m_notes.claims) {
        const QByteArray infoName = claim.name + TrashInfoFile::suffix;
        count(TrashEntryRemoval::settleAside(m_info.get(), infoName, aside(infoPath(), infoName), claimJudge(claim)),
              m_done.removed);
    }
    for (const StandInPlace& place : m_places)
        if (inFiles(place))
            count(TrashEntryRemoval::settleAside(m_files.get(), place.name, aside(place.folder, place.name),
                                                 standInJudge(place)),
                  m_done.standInsRemoved);
}

// A stand-in in files/ goes only as the very entry made (empty, still carrying its mark), and only
// while the info file of its name still holds the bytes written. An empty entry there that
// nothing proves the stand-in is left, with its info file: it may be the item.
void TrashSettlement::settleStandInsInTrash()
{
    for (const StandInPlace& place : m_places) {
        if (!inFiles(place))
            continue;
        struct statx st;
        if (!ourInfoContent(m_info.get(), place.trashName, m_notes) || !lookAt(m_files.get(), place.name, st))
            continue; // nothing there, or its info file is another's: judged as it stands
        if (place.proves(m_files.get(), place.name, st, m_uid)) {
            const auto outcome = TrashEntryRemoval::remove(m_files.get(), place.name, S_ISDIR(st.stx_mode),
                                                           standInJudge(place), aside(filesPath(), place.name));
            count(outcome, m_done.standInsRemoved);
            if (outcome != TrashEntryRemoval::Outcome::left)
                continue;
        }
        if (lookAt(m_files.get(), place.name, st) && place.isEmptyOfItsKind(m_files.get(), place.name, st, m_uid))
            ++m_done.standInsLeft;
    }
}

// The empty file a batch's stand-ins in files/ were links to, beside files/ and info/ under a name
// the record derives and notes: it goes while it is still empty, marked and under no other name
// (its stand-ins in files/ settled before). One written into is another program's, and stays. A
// record of a still earlier version notes none: its file is judged by the marks of the stand-ins
// noted in files/.
void TrashSettlement::settleStandInSource()
{
    const FileDescriptor root(::open(m_root.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.get() < 0)
        return;
    std::vector<NotedSource> sources = m_notes.sources;
    if (sources.empty())
        for (const StandInPlace& place : m_places)
            if (inFiles(place))
                for (const auto& [isFolder, mark] : place.marks)
                    if (!isFolder)
                        sources.push_back({0, mark});
    for (const NotedSource& source : sources) {
        const QByteArray name = TrashClaimRecord::sourceName(m_record, m_root, source.generation);
        count(TrashEntryRemoval::removeOwn(root.get(), name, sourceJudge(source.mark, m_uid)), m_done.standInsRemoved);
    }
}

// A stand-in at an item's own place, and anything an earlier version set aside there, is outside
// any Trash: what is there may be the user's, and nothing tells for sure. It is left, and counted
// for the log.
void TrashSettlement::leaveStandInsElsewhere()
{
    for (const StandInPlace& place : m_places) {
        if (inFiles(place))
            continue;
        const FileDescriptor folder(::open(place.folder.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct statx st;
        for (const QByteArray& name : {place.name, aside(place.folder, place.name)})
            if (folder.get() >= 0 && lookAt(folder.get(), name, st) && place.proves(folder.get(), name, st, m_uid))
                ++m_done.standInsLeft;
    }
}

void TrashSettlement::settleInfoFiles()
{
    for (const NotedClaim& claim : m_notes.claims) {
        const QByteArray infoName = claim.name + TrashInfoFile::suffix;
        switch (judge(claim, infoName)) {
        case Judgement::ours:
            // Judged again where it was set aside: only that very entry goes.
            count(TrashEntryRemoval::remove(m_info.get(), infoName, false, claimJudge(claim), aside(infoPath(), infoName)),
                  m_done.removed);
            break;
        case Judgement::unjudged:
            ++m_done.unjudged;
            m_unjudged = true;
            break;
        case Judgement::absent:
        case Judgement::notOurs:
        case Judgement::itemArrived: break;
        }
    }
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

// Gives the record made as `made`, held locked and written whole as `fd`, its name `path`, never
// replacing an entry; the descriptor to write its notes through, locked, or none (with `again`
// where another name may do: the name was taken, or a recovery took what it found under either name
// for a leftover before it was locked). Where the file system has no no-replace rename (FUSE), by a
// link, else (no links either) by a rename once the name is seen free: both names are random ones
// of our own.
FileDescriptor nameRecord(const QByteArray& made, const QByteArray& path, FileDescriptor fd, bool& again)
{
    const auto nameTaken = [] { return errno == EEXIST || errno == ENOENT; };
    again = false;
    if (::renameat2(AT_FDCWD, made.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) == 0)
        return fd;
    again = nameTaken();
    if (errno != EINVAL && errno != ENOSYS)
        return {};
    const bool linked = ::link(made.constData(), path.constData()) == 0;
    again = !linked && nameTaken();
    if (linked) {
        // To a FUSE drive's kernel the new name may be a file of its own, with a length and a lock
        // of its own: a recovery would find it unlocked and read just what it held when it was
        // named. So the record is locked and written through its final name. A recovery that found
        // it in between, with nothing noted yet, settled it: then another name.
        FileDescriptor named(::open(path.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
        again = !named.valid() && nameTaken();
        fd.reset(); // its lock may be the final name's too (a network file system)
        if (!named.valid()) {
            ::unlink(made.constData());
            return {};
        }
        while (::flock(named.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
        struct statx st;
        const bool still = ::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, STATX_TYPE, &st) == 0;
        again = !still && errno == ENOENT;
        ::unlink(made.constData()); // else a later recovery takes that name, once nothing holds it
        return still ? std::move(named) : FileDescriptor();
    }
    if (again)
        return {};
    struct stat st;
    again = ::lstat(path.constData(), &st) == 0;
    if (again || errno != ENOENT)
        return {};
    if (::rename(made.constData(), path.constData()) == 0)
        return fd;
    again = errno == ENOENT;
    return {};
}

// A probe is ours by its name alone, and goes only as an empty folder.
TrashEntryRemoval::Judge probeJudge()
{
    return [](int dir, const QByteArray& name) {
        struct stat st;
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? TrashEntryRemoval::Verdict::notOurs : TrashEntryRemoval::Verdict::unknown;
        return S_ISDIR(st.st_mode) && TrashEntryRemoval::isEmptyFolder(dir, name) ? TrashEntryRemoval::Verdict::ours
                                                                                   : TrashEntryRemoval::Verdict::notOurs;
    };
}

// A record that never got its name noted nothing: it goes once its maker no longer holds it.
void removeUnfinished(int dir, const std::vector<QByteArray>& unfinished, uid_t uid)
{
    for (const QByteArray& name : unfinished) {
        const FileDescriptor fd(::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == uid
            && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dir, name.constData(), 0);
    }
}

} // namespace

TrashClaimRecord::Recovery& TrashClaimRecord::Recovery::operator+=(const Recovery& other)
{
    removed += other.removed;
    standInsRemoved += other.standInsRemoved;
    probesRemoved += other.probesRemoved;
    probesLeft += other.probesLeft;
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
        if (!writeAll(fd.get(), kHeader) || ::fdatasync(fd.get()) != 0) {
            ::unlink(made.constData());
            return nullptr;
        }
        bool again = false;
        FileDescriptor named = nameRecord(made, path, std::move(fd), again);
        if (named.valid())
            return std::unique_ptr<TrashClaimRecord>(new TrashClaimRecord(named.release(), path, onDisk));
        ::unlink(made.constData());
        if (!again)
            return nullptr;
    }
    return nullptr;
}

TrashClaimRecord::~TrashClaimRecord()
{
    // Closed first: a drive that writes a file out as it is closed (rclone) would bring it back
    // after its name went. All it notes is settled; a recovery that finds it meanwhile finds that.
    ::close(m_fd);
    if (!m_keep)
        ::unlink(m_path.constData());
}

bool TrashClaimRecord::note(const QByteArray& trashRoot, const QByteArray& name, const QByteArray& content,
                            bool randomName)
{
    if (randomName)
        return add(trashRoot.toPercentEncoding() + ' ' + name.toPercentEncoding() + ' ' + kRandomName + ' '
                   + content.toPercentEncoding() + '\n');
    return add(trashRoot.toPercentEncoding() + ' ' + name.toPercentEncoding() + ' ' + QByteArray::number(content.size())
               + ' ' + Sha256::digest(content).toHex() + '\n');
}

bool TrashClaimRecord::add(const QByteArray& line)
{
    std::lock_guard lock(m_mutex);
    if (m_failed)
        return false;
    m_pending += line;
    return true;
}

QByteArray TrashClaimRecord::noteProbe(const QByteArray& parent)
{
    bool noted = false;
    {
        std::lock_guard lock(m_mutex);
        noted = m_probed.contains(parent);
    }
    if (!noted) {
        errno = 0;
        if (!add(parent.toPercentEncoding() + " - " + kOwnerProbe + '\n') || !flush()) {
            if (errno == 0)
                errno = EIO;
            return {};
        }
        std::lock_guard lock(m_mutex);
        m_probed.insert(parent);
    }
    return probeName(m_path.mid(m_path.lastIndexOf('/') + 1), parent);
}

QByteArray TrashClaimRecord::probeName(const QByteArray& recordName, const QByteArray& parent)
{
    // The record's name is random: so is what follows from it.
    return ".drovenkel-probe-" + Sha256::digest("owner-probe" + recordName + '\0' + parent).left(8).toHex();
}

QByteArray TrashClaimRecord::asideName(const QByteArray& folder, const QByteArray& name) const
{
    return asideName(m_path.mid(m_path.lastIndexOf('/') + 1), folder, name);
}

QByteArray TrashClaimRecord::asideName(const QByteArray& recordName, const QByteArray& folder, const QByteArray& name)
{
    // The record's name is random: so is what follows from it.
    const QByteArray digest = Sha256::digest(recordName + '\0' + folder + '\0' + name);
    return ".drovenkel-aside-" + digest.left(8).toHex();
}

QByteArray TrashClaimRecord::sourceName(const QByteArray& recordName, const QByteArray& trashRoot, int generation)
{
    QByteArray seed = "stand-ins" + recordName + '\0' + trashRoot;
    if (generation > 0)
        seed += '\0' + QByteArray::number(generation);
    return ".drovenkel-stand-ins-" + Sha256::digest(seed).left(8).toHex();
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

TrashClaimRecord::Recovery TrashClaimRecord::recover(const QByteArray& folder, const Owner& owner, DiagnosticLog* log)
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
    removeUnfinished(dir.get(), unfinished, owner.uid);
    const OwnTrashes trashes(owner);
    int outOfReach = 0;
    int notRemoved = 0;
    for (const QByteArray& recordName : records) {
        // Read and checked: a record that cannot be read, or that names a place no record of ours
        // names, is set aside, and nothing it names is touched.
        const ReadRecord read = readRecord(dir.get(), recordName, owner.uid);
        if (read.state == ReadRecord::State::held || read.state == ReadRecord::State::gone)
            continue;
        const bool readable = read.state != ReadRecord::State::unreadable;
        const bool probesAtOwnPlaces = std::none_of(read.probes.begin(), read.probes.end(), [&](const QByteArray& parent) {
            return probePlace(parent, probeName(recordName, parent)) == OwnTrashes::Verdict::other;
        });
        if (!readable || read.state == ReadRecord::State::malformed || !namesOnlyItsOwnPlaces(read.notes, trashes)
            || !probesAtOwnPlaces) {
            const QByteArray aside = setAside(dir.get(), recordName);
            ++done.recordsSetAside;
            out.warning(readable ? QStringLiteral("Notiz über Papierkorb-Einträge nennt Orte außerhalb des Papierkorbs; "
                                                  "beiseitegelegt")
                                 : QStringLiteral("Unlesbare Notiz über Papierkorb-Einträge beiseitegelegt"),
                        kComponent,
                        {{QStringLiteral("file"), QFile::decodeName(recordName)},
                         {QStringLiteral("aside"), QFile::decodeName(aside)}});
            continue;
        }
        // Then each trash folder it names, each kind of note in its turn: what a take-back left
        // aside, the stand-ins of an earlier version in the Trash and the file those were links
        // to, and last the info files, which the steps before may have left without their item.
        bool keep = false;
        bool unreachable = false;
        bool stuck = false;
        for (const auto& [root, noted] : read.notes) {
            TrashSettlement trash(recordName, root, noted, owner.uid, done);
            if (!trash.opened()) {
                if (::access(root.constData(), F_OK) != 0)
                    keep = unreachable = true;
                continue;
            }
            trash.settleAsides();
            trash.settleStandInsInTrash();
            trash.settleStandInSource();
            trash.leaveStandInsElsewhere();
            trash.settleInfoFiles();
            keep = keep || trash.keep();
            stuck = stuck || trash.stuck();
        }
        // A folder made to see whose the drive shows a new entry as, which a kill left: it goes while
        // it is empty. Its name is the record's alone.
        for (const QByteArray& parent : read.probes) {
            const QByteArray name = probeName(recordName, parent);
            if (probePlace(parent, name) != OwnTrashes::Verdict::ours) {
                keep = unreachable = true;
                continue;
            }
            const FileDescriptor in(::open(parent.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st;
            if (in.get() >= 0 && ::fstatat(in.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
                continue;
            const auto outcome = in.get() < 0 ? TrashEntryRemoval::Outcome::unsettled
                                              : TrashEntryRemoval::removeOwn(in.get(), name, probeJudge(), true);
            if (outcome == TrashEntryRemoval::Outcome::removed)
                ++done.probesRemoved;
            else if (outcome == TrashEntryRemoval::Outcome::left)
                ++done.probesLeft;
            else
                keep = stuck = true;
        }
        if (keep) {
            ++done.recordsKept;
            outOfReach += unreachable ? 1 : 0;
            notRemoved += stuck ? 1 : 0;
            continue;
        }
        // A record longer now than it was read may note info files this recovery never saw.
        if (const auto length = recordLength(read.fd.get()); !length || *length != read.length) {
            ++done.recordsKept;
            continue;
        }
        ::unlinkat(dir.get(), recordName.constData(), 0);
        ++done.recordsDone;
    }
    if (done.removed > 0 || done.standInsRemoved > 0)
        out.info(QStringLiteral("Papierkorb-Einträge ohne Objekt entfernt"), kComponent,
                 {{QStringLiteral("count"), QString::number(done.removed)},
                  {QStringLiteral("standIns"), QString::number(done.standInsRemoved)}});
    if (done.probesRemoved > 0)
        out.info(QStringLiteral("Probeordner eines abgebrochenen Aufräumens entfernt"), kComponent,
                 {{QStringLiteral("count"), QString::number(done.probesRemoved)}});
    if (done.probesLeft > 0)
        out.info(QStringLiteral("Probeordner eines abgebrochenen Aufräumens belassen: er ist nicht mehr leer"), kComponent,
                 {{QStringLiteral("count"), QString::number(done.probesLeft)}});
    if (done.standInsLeft > 0)
        out.info(QStringLiteral("Platzhalter einer früheren Version belassen: nicht sicher als eigene belegbar"), kComponent,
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
