/*
 * Turns the block counts of statvfs into byte counts, for the whole file system and for the space
 * still available.
 */
#include "platform/FileSystemCapacity.h"

#include <QFile>
#include <limits>
#include <sys/statvfs.h>

namespace drovenkel {

namespace {

qint64 bytes(quint64 blockSize, quint64 blocks)
{
    quint64 product = 0;
    // Two limits apply: 4096 * 2^52 overflows the unsigned product, while 4096 * 2^51 = 2^63 fits
    // it but is one above the qint64 maximum. Both return that maximum.
    if (__builtin_mul_overflow(blockSize, blocks, &product)
        || product > static_cast<quint64>(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(product);
}

} // namespace

FileSystemCapacity FileSystemCapacity::fromBlocks(quint64 blockSize, quint64 totalBlocks, quint64 availableBlocks)
{
    return {bytes(blockSize, totalBlocks), bytes(blockSize, availableBlocks)};
}

FileSystemCapacity FileSystemCapacity::of(const QString& path)
{
    struct statvfs st {};
    if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // f_frsize is the unit of the block counts; some file systems leave it 0 and mean f_bsize.
    const quint64 unit = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
    return fromBlocks(unit, st.f_blocks, st.f_bavail);
}

} // namespace drovenkel
