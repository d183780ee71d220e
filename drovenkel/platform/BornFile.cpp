/*
 * Builds a file's identity from a statx result, compares it with later results, and turns it into
 * text and back. A missing birth time on either side counts differently by question: isExactly
 * then says no, while surelyOther goes by device and inode alone. So both can be false for the
 * same file, which is the undecided case.
 */
#include "platform/BornFile.h"

#include <QList>
#include <fcntl.h>
#include <sys/sysmacros.h>

namespace drovenkel {

BornFile BornFile::of(const struct statx& st)
{
    BornFile f{makedev(st.stx_dev_major, st.stx_dev_minor), static_cast<ino_t>(st.stx_ino), std::nullopt};
    // The mask tells what the file system really filled in; asking for the birth time does not
    // guarantee it.
    if (st.stx_mask & STATX_BTIME)
        f.born = std::pair<qint64, quint32>(st.stx_btime.tv_sec, st.stx_btime.tv_nsec);
    return f;
}

std::optional<BornFile> BornFile::at(int dirFd, const char* name)
{
    struct statx st;
    // Without AT_EMPTY_PATH an empty name would fail with ENOENT instead of meaning dirFd itself.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirFd, name, flags, STATX_INO | STATX_BTIME, &st) != 0)
        return std::nullopt;
    return of(st);
}

bool BornFile::sameEntry(const struct statx& st) const
{
    return makedev(st.stx_dev_major, st.stx_dev_minor) == device && st.stx_ino == inode;
}

bool BornFile::surelyOther(const struct statx& st) const
{
    return !sameEntry(st)
        || (born && (st.stx_mask & STATX_BTIME)
            && (st.stx_btime.tv_sec != born->first || st.stx_btime.tv_nsec != born->second));
}

bool BornFile::isExactly(const struct statx& st) const
{
    return born && sameEntry(st) && (st.stx_mask & STATX_BTIME) && st.stx_btime.tv_sec == born->first
        && st.stx_btime.tv_nsec == born->second;
}

QByteArray BornFile::text() const
{
    return QByteArray::number(static_cast<qulonglong>(device)) + ' ' + QByteArray::number(static_cast<qulonglong>(inode))
        + ' ' + (born ? QByteArray::number(born->first) + ' ' + QByteArray::number(born->second) : QByteArray("-"));
}

std::optional<BornFile> BornFile::fromText(QByteArrayView text)
{
    const QList<QByteArray> parts = text.toByteArray().split(' ');
    if (parts.size() != 3 && parts.size() != 4)
        return std::nullopt;
    bool deviceOk = false;
    bool inodeOk = false;
    BornFile f;
    f.device = static_cast<dev_t>(parts[0].toULongLong(&deviceOk));
    f.inode = static_cast<ino_t>(parts[1].toULongLong(&inodeOk));
    // Inode 0 is what a default BornFile holds, so it is not accepted as a noted file.
    if (!deviceOk || !inodeOk || f.inode == 0)
        return std::nullopt;
    if (parts.size() == 3)
        return parts[2] == "-" ? std::optional(f) : std::nullopt;
    bool secondsOk = false;
    bool nanosOk = false;
    const qint64 seconds = parts[2].toLongLong(&secondsOk);
    const quint32 nanos = parts[3].toUInt(&nanosOk);
    // Nanoseconds are a part of one second, so 999999999 is the largest value accepted.
    if (!secondsOk || !nanosOk || nanos >= 1000000000u)
        return std::nullopt;
    f.born = std::pair<qint64, quint32>(seconds, nanos);
    return f;
}

} // namespace drovenkel
