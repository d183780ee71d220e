#include "platform/AtomicFile.h"

#include "platform/DiagnosticLog.h"

#include <QDateTime>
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
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace drovenkel::AtomicFile {

namespace {

constexpr int kSuffixLength = 6;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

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

bool Writer::keepAttributes(uid_t owner, gid_t group, mode_t mode, QString* error)
{
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("the temporary file is not open");
        return false;
    }
    struct stat st;
    if (::fstat(m_fd, &st) != 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    if ((st.st_uid != owner || st.st_gid != group) && ::fchown(m_fd, owner, group) != 0) {
        if (error)
            *error = QStringLiteral("its owner and group could not be kept (%1)").arg(systemError(errno));
        return false;
    }
    // After the owner: a change of owner may clear mode bits.
    if (::fchmod(m_fd, mode) != 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    return true;
}

bool Writer::write(const char* data, qsizetype size, QString* error)
{
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("the temporary file is not open");
        return false;
    }
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (error)
                *error = systemError(n < 0 ? errno : ENOSPC);
            return false;
        }
        data += n;
        size -= n;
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

bool writeChosenFile(const QString& path, const QByteArray& data, QString* error, ChosenFileRefusal* refusal)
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
        if (::access(target.constData(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return refuse(ChosenFileRefusal::readOnly, QStringLiteral("the file is read-only"));
        if (st.st_nlink > 1)
            return refuse(ChosenFileRefusal::otherHardLinks,
                          QStringLiteral("the file has other hard links, which would keep the old content; "
                                         "choose another name or remove the other links first"));
    } else if (errno != ENOENT) {
        if (error)
            *error = systemError(errno);
        return false;
    }

    const QString decoded = QFile::decodeName(target);
    const QFileInfo where(decoded);
    const QStringList removed = removeStaleTemporaries(where.absolutePath(), {temporaryPrefix(where.fileName())});
    if (!removed.isEmpty())
        DiagnosticLog::shared().info(QStringLiteral("Verwaiste temporäre Dateien entfernt"), QStringLiteral("AtomicFile"),
                                     {{QStringLiteral("count"), QString::number(removed.size())}});
    Writer writer(decoded);
    if (!writer.open(error))
        return false;
    // A setuid, setgid or sticky bit means nothing for a report and is not carried over.
    if (replacing && !writer.keepAttributes(st.st_uid, st.st_gid, st.st_mode & 0777, error)) {
        if (refusal)
            *refusal = ChosenFileRefusal::ownerNotKept;
        return false;
    }
    return writer.write(data.constData(), data.size(), error) && writer.commit(error);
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
