/*
 * Asks the kernel about a path with one statx call and keeps each answer as an optional, so an
 * unsupplied value differs from zero. The QString overload only encodes the path for the
 * QByteArray one.
 */
#include "platform/FileAttributes.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace drovenkel {

namespace {

double secondsOf(const struct statx_timestamp& t)
{
    // Near 1.7e9 seconds a double steps by about 2.4e-7, so the last nanosecond digits are rounded
    // away.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

std::optional<FileAttributes> FileAttributes::read(const QString& path, Links links)
{
    return read(QFile::encodeName(path), links);
}

std::optional<FileAttributes> FileAttributes::read(const QByteArray& path, Links links)
{
    if (path.isEmpty())
        return std::nullopt;
    struct statx st {};
    const int flags = AT_NO_AUTOMOUNT | (links == Links::noFollow ? AT_SYMLINK_NOFOLLOW : 0);
    if (::statx(AT_FDCWD, path.constData(), flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return std::nullopt;
    FileAttributes a;
    // A bit missing from stx_mask means the field was not supplied; untested, an unknown birth
    // time could pass for 1970.
    if (st.stx_mask & STATX_INO)
        a.fileNumber = st.stx_ino;
    if (st.stx_mask & STATX_SIZE)
        a.size = static_cast<qint64>(st.stx_size);
    if (st.stx_mask & STATX_MTIME)
        a.modifiedSince1970 = secondsOf(st.stx_mtime);
    if (st.stx_mask & STATX_BTIME)
        a.createdSince1970 = secondsOf(st.stx_btime);
    a.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    a.isRegularFile = (st.stx_mask & STATX_TYPE) && S_ISREG(st.stx_mode);
    return a;
}

bool FileAttributes::touchModified(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    if (p.isEmpty())
        return false;
    // UTIME_OMIT leaves the access time as it is.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    return ::utimensat(AT_FDCWD, p.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace drovenkel
