#include "platform/AtomicFile.h"

#include "platform/AppPaths.h"
#include "platform/BornFile.h"
#include "platform/DiagnosticLog.h"
#include "platform/PathNormalization.h"

#include <QDateTime>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <functional>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <cstdio>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace drovenkel::AtomicFile {

namespace {

constexpr int kSuffixLength = 6;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Writes all of `data` to `fd`: 0, or the system's error number.
int writeWholly(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        data += n;
        size -= n;
    }
    return 0;
}

bool isSuffixCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

QByteArray randomSuffix()
{
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray out(kSuffixLength, 'x');
    for (char& c : out)
        c = kAlphabet[QRandomGenerator::global()->bounded(static_cast<int>(sizeof(kAlphabet) - 1))];
    return out;
}

} // namespace

Writer::Writer(QString path) : m_path(std::move(path)) {}

Writer::~Writer() { cancel(); }

bool Writer::open(QString* error)
{
    cancel();
    const QByteArray prefix = QFile::encodeName(m_path) + ".tmp-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = prefix + randomSuffix();
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            if (error)
                *error = systemError(errno);
            return false;
        }
        // Held until the temporary is renamed or removed: a clean-up does not take it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // someone cleaning up got there first; it removes this one
            continue;
        }
        m_fd = fd;
        m_temporary = candidate;
        return true;
    }
    if (error)
        *error = QStringLiteral("no free name for a temporary file");
    return false;
}

bool Writer::write(const char* data, qsizetype size, QString* error)
{
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("the temporary file is not open");
        return false;
    }
    if (const int e = writeWholly(m_fd, data, size)) {
        if (error)
            *error = systemError(e);
        return false;
    }
    return true;
}

bool Writer::commit(QString* error)
{
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("the temporary file is not open");
        return false;
    }
    if (::fsync(m_fd) != 0 || ::rename(m_temporary.constData(), QFile::encodeName(m_path).constData()) != 0) {
        if (error)
            *error = systemError(errno);
        cancel();
        return false;
    }
    ::close(m_fd);
    m_fd = -1;
    m_temporary.clear();
    return true;
}

void Writer::cancel()
{
    if (m_fd < 0)
        return;
    ::unlink(m_temporary.constData()); // while still holding it
    ::close(m_fd);
    m_fd = -1;
    m_temporary.clear();
}

bool write(const QString& path, const QByteArray& data, QString* error)
{
    Writer writer(path);
    return writer.open(error) && writer.write(data.constData(), data.size(), error) && writer.commit(error);
}

namespace {

// Follows the chain of symbolic links from `target` to its end: the first name that is no
// link, or that does not exist yet. A relative link counts from the folder it lies in.
bool followLinks(QByteArray& target, QString* error)
{
    constexpr int kMaximumLinks = 40; // as the system's own resolution
    for (int links = 0;; ++links) {
        struct stat st;
        if (::lstat(target.constData(), &st) != 0) {
            if (errno == ENOENT)
                return true; // a new name
            if (error)
                *error = systemError(errno);
            return false;
        }
        if (!S_ISLNK(st.st_mode))
            return true;
        if (links == kMaximumLinks) {
            if (error)
                *error = systemError(ELOOP);
            return false;
        }
        QByteArray link(std::max<qsizetype>(st.st_size, 255) + 1, '\0');
        ssize_t n = 0;
        while ((n = ::readlink(target.constData(), link.data(), static_cast<size_t>(link.size()))) == link.size())
            link.resize(link.size() * 2);
        if (n <= 0) {
            if (error)
                *error = systemError(n < 0 ? errno : ENOENT);
            return false;
        }
        link.truncate(n);
        if (link.startsWith('/')) {
            target = link;
        } else {
            const qsizetype slash = target.lastIndexOf('/');
            target = (slash < 0 ? QByteArray() : target.left(slash + 1)) + link;
        }
    }
}

} // namespace

namespace {

constexpr char kPendingSuffix[] = ".pending";
constexpr qsizetype kNameMaxBytes = 255;

// One temporary the chosen-file writer is about to name in a user's folder: noted in a file of
// its own, held locked while its writer runs, so that only what a killed writer left is undone.
struct PendingNote {
    QByteArray folder;
    QByteArray name;
    dev_t device = 0;
    ino_t inode = 0;
    // Its birth time: an inode number is given again to the next new file, a birth time is
    // not. Without one (a file system that keeps none) nothing is ever removed.
    std::optional<std::pair<qint64, quint32>> born;
};

std::optional<PendingNote> noteOf(int fd, const QByteArray& folder, const QByteArray& name)
{
    struct statx st;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0)
        return std::nullopt;
    const BornFile made = BornFile::of(st);
    return PendingNote{folder, name, made.device, made.inode, made.born};
}

QByteArray encodedNote(const PendingNote& note)
{
    return note.folder.toPercentEncoding() + '\n' + note.name.toPercentEncoding() + '\n'
        + QByteArray::number(static_cast<qulonglong>(note.device)) + '\n'
        + QByteArray::number(static_cast<qulonglong>(note.inode)) + '\n'
        + (note.born ? QByteArray::number(note.born->first) + ' ' + QByteArray::number(note.born->second) : QByteArray())
        + '\n';
}

std::optional<PendingNote> decodedNote(const QByteArray& data)
{
    const QList<QByteArray> lines = data.split('\n');
    if (lines.size() < 4)
        return std::nullopt;
    bool deviceOk = false;
    bool inodeOk = false;
    PendingNote note;
    note.folder = QByteArray::fromPercentEncoding(lines[0]);
    note.name = QByteArray::fromPercentEncoding(lines[1]);
    note.device = static_cast<dev_t>(lines[2].toULongLong(&deviceOk));
    note.inode = static_cast<ino_t>(lines[3].toULongLong(&inodeOk));
    if (lines.size() > 4) {
        const QList<QByteArray> born = lines[4].split(' ');
        bool secondsOk = false;
        bool nanosOk = false;
        if (born.size() == 2) {
            const qint64 seconds = born[0].toLongLong(&secondsOk);
            const quint32 nanos = born[1].toUInt(&nanosOk);
            if (secondsOk && nanosOk)
                note.born = std::pair<qint64, quint32>(seconds, nanos);
        }
    }
    if (!deviceOk || !inodeOk || note.inode == 0 || !note.folder.startsWith('/') || note.name.isEmpty()
        || note.name.contains('/'))
        return std::nullopt;
    return note;
}

QByteArray pendingFolderOf(const ChosenWriteOptions& options)
{
    const QString folder = options.pendingFolder.isEmpty()
        ? AppPaths::applicationSupportDirectory() + QStringLiteral("/pending-writes")
        : options.pendingFolder;
    return QFile::encodeName(folder);
}

// Whether a note was written to its end: the identity follows the names and ends the note with
// its own line, so a note cut short (its writer killed before it could note what it made) is
// never read as one that proves anything.
bool noteIsWhole(const QByteArray& data)
{
    return data.endsWith('\n') && data.count('\n') >= 5;
}

// Undoes what killed writers left: a noted temporary that is still exactly the file noted (same
// device and inode, a regular file of this user with no other link) is removed, and the note
// with it. A note whose writer still runs is locked and left alone. A note that holds no
// identity (its writer was killed before it made the file or before it noted what it made)
// removes nothing and is dropped.
void undoKilledChosenWrites(const QByteArray& pendingFolder)
{
    const int dirFd = ::open(pendingFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    std::vector<QByteArray> notes;
    if (DIR* dir = ::fdopendir(::dup(dirFd))) {
        while (const dirent* e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            if (name.endsWith(kPendingSuffix))
                notes.push_back(name);
        }
        ::closedir(dir);
    }
    int undone = 0;
    int withoutIdentity = 0;
    for (const QByteArray& noteName : notes) {
        const int fd = ::openat(dirFd, noteName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat own;
        if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode) || own.st_size > 64 * 1024
            || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QByteArray data(static_cast<qsizetype>(own.st_size), '\0');
        const bool read = ::pread(fd, data.data(), static_cast<size_t>(data.size()), 0) == data.size();
        const auto note = read && noteIsWhole(data) ? decodedNote(data) : std::nullopt;
        if (!note)
            ++withoutIdentity;
        if (note) {
            const int folderFd = ::open(note->folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            struct statx there;
            if (folderFd >= 0 && note->born
                && ::statx(folderFd, note->name.constData(), AT_SYMLINK_NOFOLLOW,
                           STATX_TYPE | STATX_INO | STATX_NLINK | STATX_UID | STATX_BTIME, &there)
                    == 0
                && S_ISREG(there.stx_mode) && BornFile{note->device, note->inode, note->born}.isExactly(there)
                && there.stx_nlink == 1 && there.stx_uid == ::geteuid()
                && ::unlinkat(folderFd, note->name.constData(), 0) == 0)
                ++undone;
            if (folderFd >= 0)
                ::close(folderFd);
        }
        ::unlinkat(dirFd, noteName.constData(), 0);
        ::close(fd);
    }
    ::close(dirFd);
    if (undone > 0)
        DiagnosticLog::shared().info(QStringLiteral("Verwaiste temporäre Dateien entfernt"), QStringLiteral("AtomicFile"),
                                     {{QStringLiteral("count"), QString::number(undone)}});
    if (withoutIdentity > 0)
        DiagnosticLog::shared().info(QStringLiteral("Notiz ohne Dateikennung verworfen"), QStringLiteral("AtomicFile"),
                                     {{QStringLiteral("count"), QString::number(withoutIdentity)}});
}

// A note of a temporary in a user's folder, in the program's own folder, held (locked) until
// dropped. It is on the disk before the temporary's name exists: either whole, or first its names
// alone (begin) and then, before anything is written into the file, its identity (complete). The
// note only ever grows by what encodedNote gives past what it holds, so a whole note reads as one
// written at once. Without a folder for notes the write goes on unnoted: a crash then leaves a
// hidden file, which is never guessed at.
class PendingNoteFile {
public:
    PendingNoteFile() = default;
    PendingNoteFile(const PendingNoteFile&) = delete;
    PendingNoteFile& operator=(const PendingNoteFile&) = delete;
    ~PendingNoteFile() { drop(); }

    // A note of `note` whole: for a file whose identity is known before it gets its name.
    void write(const QByteArray& pendingFolder, const PendingNote& note)
    {
        drop();
        create(pendingFolder, encodedNote(note));
    }

    // A note of the temporary `name` in `folder` that does not exist yet: its names alone.
    void begin(const QByteArray& pendingFolder, const QByteArray& folder, const QByteArray& name)
    {
        drop();
        const QByteArray whole = encodedNote({folder, name, 0, 0, {}});
        create(pendingFolder, whole.left(whole.indexOf('\n', whole.indexOf('\n') + 1) + 1));
    }

    // Adds the identity of the file begun with; the note is dropped when it cannot be written.
    void complete(const PendingNote& note)
    {
        if (m_fd < 0)
            return;
        const QByteArray whole = encodedNote(note);
        if (!whole.startsWith(m_written)) {
            drop();
            return;
        }
        const QByteArray rest = whole.mid(m_written.size());
        if (::pwrite(m_fd, rest.constData(), static_cast<size_t>(rest.size()), static_cast<off_t>(m_written.size()))
                != rest.size()
            || ::fsync(m_fd) != 0) {
            drop();
            return;
        }
        m_written = whole;
    }

    void drop()
    {
        if (m_fd < 0)
            return;
        ::unlink(m_path.constData());
        ::close(m_fd);
        m_fd = -1;
        m_written.clear();
    }

private:
    void create(const QByteArray& pendingFolder, const QByteArray& data)
    {
        QDir().mkpath(QFile::decodeName(pendingFolder));
        for (int attempt = 0; attempt < 10 && m_fd < 0; ++attempt) {
            const QByteArray path = pendingFolder + '/' + randomSuffix() + randomSuffix() + kPendingSuffix;
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return;
            }
            // Another writer's clean-up may have taken the empty note before the lock: then it is
            // no longer under its name, and another one is made.
            struct stat made, there;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &made) != 0
                || ::stat(path.constData(), &there) != 0 || made.st_dev != there.st_dev || made.st_ino != there.st_ino) {
                ::close(fd);
                continue;
            }
            if (::write(fd, data.constData(), static_cast<size_t>(data.size())) != data.size() || ::fsync(fd) != 0) {
                ::unlink(path.constData());
                ::close(fd);
                return;
            }
            m_fd = fd;
            m_path = path;
            m_written = data;
            if (const int folderFd = ::open(pendingFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folderFd >= 0) {
                ::fsync(folderFd);
                ::close(folderFd);
            }
        }
    }

    int m_fd = -1;
    QByteArray m_path;
    QByteArray m_written;
};

// A hidden name no user picks: ".<name>.drovenkel-" and a random part, cut to fit.
QByteArray hiddenTemporaryName(const QByteArray& name)
{
    const QByteArray suffix = ".drovenkel-" + randomSuffix() + randomSuffix();
    qsizetype keep = std::min(name.size(), kNameMaxBytes - 1 - suffix.size());
    while (keep > 0 && keep < name.size() && (static_cast<uchar>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return '.' + name.left(keep) + suffix;
}

bool flushFolder(int dirFd)
{
    return ::fsync(dirFd) == 0 || errno == EINVAL || errno == EBADF || errno == ENOTSUP;
}

} // namespace

bool writeChosenFile(const QString& path, const QByteArray& data, QString* error, ChosenFileRefusal* refusal,
                     const ChosenWriteOptions& options)
{
    if (refusal)
        *refusal = ChosenFileRefusal::none;
    const auto refuse = [&](ChosenFileRefusal why, const QString& reason) {
        if (refusal)
            *refusal = why;
        if (error)
            *error = reason;
        return false;
    };
    const auto failWith = [&](int e) {
        // Whatever the file is, the drive takes nothing.
        if (e == EROFS)
            return refuse(ChosenFileRefusal::readOnlyDrive, QStringLiteral("the drive is read-only"));
        if (error)
            *error = systemError(e);
        return false;
    };
    // The link stays; what the chain ends in is written, wherever that is.
    QByteArray target = QFile::encodeName(path);
    if (!followLinks(target, error))
        return false;
    struct stat st;
    const bool replacing = ::stat(target.constData(), &st) == 0;
    if (replacing) {
        if (!S_ISREG(st.st_mode))
            return refuse(ChosenFileRefusal::notRegularFile, QStringLiteral("not a regular file"));
        // Refused even where the system would let the writer through (root).
        if (::access(target.constData(), W_OK) != 0 && errno == EROFS)
            return failWith(EROFS);
        if (::access(target.constData(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return refuse(ChosenFileRefusal::readOnly, QStringLiteral("the file is read-only"));
        if (st.st_nlink > 1)
            return refuse(ChosenFileRefusal::otherHardLinks,
                          QStringLiteral("the file has other hard links, which would keep the old content; "
                                         "choose another name or remove the other links first"));
    } else if (errno != ENOENT) {
        return failWith(errno);
    }

    const QByteArray pendingFolder = pendingFolderOf(options);
    undoKilledChosenWrites(pendingFolder);

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray name = target.mid(slash + 1);
    int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 && errno == EACCES)
        dirFd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return failWith(errno);
    const auto closeFolder = qScopeGuard([&] { ::close(dirFd); });
    const QByteArray realFolder = realPathOfDescriptor(dirFd);

    // An unnamed file where the file system has them; else a hidden one, noted first.
    int fd = options.unnamedFiles ? ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    const bool unnamed = fd >= 0;
    PendingNoteFile note;
    QByteArray hidden;
    const auto dropHidden = [&] {
        // Only the file this writer made and holds: still the same inode under that name.
        struct stat ours, there;
        if (!hidden.isEmpty() && ::fstat(fd, &ours) == 0
            && ::fstatat(dirFd, hidden.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == ours.st_dev
            && there.st_ino == ours.st_ino)
            ::unlinkat(dirFd, hidden.constData(), 0);
        hidden.clear();
    };
    const auto giveUp = [&](int e) {
        dropHidden();
        if (fd >= 0)
            ::close(fd);
        note.drop();
        return failWith(e);
    };
    if (!unnamed) {
        // The name is noted before the file exists, and what the file is before anything is
        // written into it.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            const QByteArray candidate = hiddenTemporaryName(name);
            if (!realFolder.isEmpty())
                note.begin(pendingFolder, realFolder, candidate);
            if (options.at)
                options.at(ChosenWriteOptions::Step::notedName);
            fd = ::openat(dirFd, candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd >= 0)
                hidden = candidate;
            else if (errno != EEXIST)
                return giveUp(errno);
        }
        if (fd < 0)
            return giveUp(EEXIST);
        if (options.at)
            options.at(ChosenWriteOptions::Step::createdTemporary);
        const auto made = noteOf(fd, realFolder, hidden);
        if (!made)
            return giveUp(errno);
        note.complete(*made);
        if (options.at)
            options.at(ChosenWriteOptions::Step::namedTemporary);
    }

    // A setuid, setgid or sticky bit means nothing for a report and is not carried over.
    if (replacing) {
        // Compared with what the new file got: in a setgid folder that is the folder's group.
        struct stat made;
        if (::fstat(fd, &made) != 0)
            return giveUp(errno);
        if ((made.st_uid != st.st_uid || made.st_gid != st.st_gid) && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
            const QString reason = QStringLiteral("its owner and group could not be kept (%1)").arg(systemError(errno));
            giveUp(errno);
            return refuse(ChosenFileRefusal::ownerNotKept, reason);
        }
        // After the owner: a change of owner may clear mode bits.
        if (::fchmod(fd, st.st_mode & 0777) != 0)
            return giveUp(errno);
    }
    if (const int e = writeWholly(fd, data.constData(), data.size()))
        return giveUp(e);
    if (::fsync(fd) != 0)
        return giveUp(errno);
    if (options.at)
        options.at(ChosenWriteOptions::Step::written);

    if (unnamed) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (!replacing) {
            // A new name: the file appears there whole, or not at all.
            if (::linkat(AT_FDCWD, self.constData(), dirFd, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                ::close(fd);
                flushFolder(dirFd);
                return true;
            }
            if (errno == EEXIST)
                return giveUp(EEXIST); // something took the name since it was checked
            if (errno != ENOENT && errno != EPERM && errno != EOPNOTSUPP)
                return giveUp(errno);
            // No way to name an unnamed file here (no /proc): a hidden one, noted, instead.
            ::close(fd);
            ChosenWriteOptions named = options;
            named.unnamedFiles = false;
            return writeChosenFile(path, data, error, refusal, named);
        }
        // A file to replace: the content gets a hidden name, noted first, and that name is
        // renamed over the file.
        const auto made = noteOf(fd, realFolder, {});
        if (!made)
            return giveUp(errno);
        for (int attempt = 0; attempt < 100 && hidden.isEmpty(); ++attempt) {
            const QByteArray candidate = hiddenTemporaryName(name);
            note.drop();
            if (!realFolder.isEmpty())
                note.write(pendingFolder, {realFolder, candidate, made->device, made->inode, made->born});
            if (::linkat(AT_FDCWD, self.constData(), dirFd, candidate.constData(), AT_SYMLINK_FOLLOW) == 0) {
                hidden = candidate;
            } else if (errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP) {
                note.drop();
                ::close(fd);
                ChosenWriteOptions named = options;
                named.unnamedFiles = false;
                return writeChosenFile(path, data, error, refusal, named);
            } else if (errno != EEXIST) {
                return giveUp(errno);
            }
        }
        if (hidden.isEmpty())
            return giveUp(EEXIST);
        if (options.at)
            options.at(ChosenWriteOptions::Step::namedTemporary);
    }
    // A new name stays new: a file that took it meanwhile is not replaced.
    const bool renamed = replacing ? ::renameat(dirFd, hidden.constData(), dirFd, name.constData()) == 0
        : ::renameat2(dirFd, hidden.constData(), dirFd, name.constData(), RENAME_NOREPLACE) == 0
            || ((errno == EINVAL || errno == ENOSYS) && ::renameat(dirFd, hidden.constData(), dirFd, name.constData()) == 0);
    if (!renamed)
        return giveUp(errno);
    hidden.clear();
    ::close(fd);
    flushFolder(dirFd);
    note.drop();
    return true;
}

std::optional<QString> obstacle(const QString& path)
{
    if (const QFileInfo there(path); there.exists() && !there.isFile())
        return QStringLiteral("a folder or other non-file stands at its place");
    return std::nullopt;
}

QString temporaryPrefix(const QString& fileName) { return fileName + QStringLiteral(".tmp-"); }

static QStringList removeStaleMatching(const QString& folder, const std::function<bool(const QByteArray&)>& isOwnPrefix);

QStringList removeStaleTemporaries(const QString& folder, const QStringList& prefixes)
{
    std::vector<QByteArray> encoded;
    for (const QString& p : prefixes)
        encoded.push_back(QFile::encodeName(p));
    return removeStaleMatching(folder, [&](const QByteArray& prefix) {
        return std::find(encoded.begin(), encoded.end(), prefix) != encoded.end();
    });
}

QStringList removeStaleTemporaries(const QString& folder, const std::function<bool(const QString&)>& isOwnFile)
{
    return removeStaleMatching(folder, [&](const QByteArray& prefix) {
        return prefix.endsWith(".tmp-") && isOwnFile(QFile::decodeName(prefix.chopped(5)));
    });
}

// The temporaries in `folder` whose names, without their six-character suffix, satisfy
// `isOwnPrefix` and that no writer holds.
static QStringList removeStaleMatching(const QString& folder, const std::function<bool(const QByteArray&)>& isOwnPrefix)
{
    QStringList removed;
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return removed;
    DIR* dir = ::fdopendir(::dup(dirFd));
    if (!dir) {
        ::close(dirFd);
        return removed;
    }
    std::vector<QByteArray> candidates;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name.size() > kSuffixLength && std::all_of(name.end() - kSuffixLength, name.end(), isSuffixCharacter)
            && isOwnPrefix(name.chopped(kSuffixLength)))
            candidates.push_back(name);
    }
    ::closedir(dir);
    for (const QByteArray& name : candidates) {
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // A writer that still runs holds its temporary locked; only this user's files are ours.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::unlinkat(dirFd, name.constData(), 0) == 0)
            removed << QFile::decodeName(name);
        ::close(fd);
    }
    ::close(dirFd);
    return removed;
}

QString setAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

} // namespace drovenkel::AtomicFile
