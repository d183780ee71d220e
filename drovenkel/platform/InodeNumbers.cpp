#include "platform/InodeNumbers.h"

#include <sys/statfs.h>

namespace drovenkel {

namespace {

// fuse and fuseblk (ntfs-3g, exfat-fuse) report the same type.
constexpr unsigned long kFuseMagic = 0x65735546UL;

} // namespace

bool InodeNumbers::tellEntries(int fd)
{
    struct statfs fs {};
    return ::fstatfs(fd, &fs) != 0 || tellEntriesOfType(fs.f_type);
}

bool InodeNumbers::tellEntriesOfType(long fileSystemType)
{
    return static_cast<unsigned long>(fileSystemType) != kFuseMagic;
}

} // namespace drovenkel
