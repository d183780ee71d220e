#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace drovenkel::testing {

// Access times for the tests that check that reading leaves them alone. Files are dated into
// 2023 (access and modification), as files last opened long ago are.

// 2023-01-01 and 2023-06-01, 12:00 UTC.
constexpr time_t kAccessed2023 = 1672574400;
constexpr time_t kModified2023 = 1685620800;

inline bool dateInto2023(const QString& path)
{
    const struct timespec times[2] = {{kAccessed2023, 0}, {kModified2023, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

inline std::optional<time_t> accessTime(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st.st_atim.tv_sec;
}

// Whether a plain read moves the access time of a file in `folder` (relatime moves one older
// than the modification time); false on a file system mounted noatime, where the tests that
// rely on it cannot tell anything.
inline bool plainReadMovesAccessTime(const QString& folder)
{
    const QString probe = QDir(folder).filePath(QStringLiteral(".atime-probe"));
    QFile f(probe);
    if (!f.open(QIODevice::WriteOnly) || f.write("probe") != 5)
        return false;
    f.close();
    bool moved = false;
    if (dateInto2023(probe)) {
        const int fd = ::open(QFile::encodeName(probe).constData(), O_RDONLY | O_CLOEXEC);
        char buffer[8];
        if (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0)
            moved = accessTime(probe) != kAccessed2023;
        if (fd >= 0)
            ::close(fd);
    }
    QFile::remove(probe);
    return moved;
}

} // namespace drovenkel::testing
