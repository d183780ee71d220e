#include "platform/InodeNumbers.h"

namespace drovenkel {

namespace {

// fuse and fuseblk (ntfs-3g, exfat-fuse) report the same type.
constexpr unsigned long kFuseMagic = 0x65735546UL;
// An overlay whose layers lie on more than one file system (without "xino") numbers a folder anew
// once the kernel forgets it.
constexpr unsigned long kOverlayMagic = 0x794c7630UL;

} // namespace

bool InodeNumbers::tellEntriesOfType(long fileSystemType)
{
    const auto type = static_cast<unsigned long>(fileSystemType);
    return type != kFuseMagic && type != kOverlayMagic;
}

} // namespace drovenkel
