#include "platform/ChangeTimes.h"

#include "platform/VolumeProbe.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace drovenkel {

namespace {

constexpr unsigned long kFuseType = 0x65735546UL;   // fuse and fuseblk alike
constexpr unsigned long kFatType = 0x4d44UL;        // vfat and msdos
constexpr unsigned long kExfatType = 0x2011bab0UL;  // the kernel's exFAT

// The kernel's own file systems whose entries carry a change time that the kernel alone sets, with
// every write, rename or change of the entry: only these count as keeping one. Any other type is
// not trusted by its type: an overlay shows the times of its layers and a network file system
// (NFS, SMB, 9p) those of the drive it serves, either of which may keep none (an overlay over
// sshfs, a share of an exFAT disk); a FUSE drive shows what its daemon says. Kinds not checked
// (the kernel's ntfs3, hfsplus, …) are left out: there each entry tells.
struct KeepingType {
    QByteArrayView name; // in the mount table
    unsigned long magic; // statfs's f_type
};
constexpr KeepingType kKeepOwnChangeTimes[] = {
    {"ext2", 0xef53UL}, {"ext3", 0xef53UL}, {"ext4", 0xef53UL}, {"xfs", 0x58465342UL},
    {"btrfs", 0x9123683eUL}, {"f2fs", 0xf2f52010UL}, {"bcachefs", 0xca451a4eUL}, {"zfs", 0x2fc12fc1UL},
    {"tmpfs", 0x01021994UL}, {"ramfs", 0x858458f6UL},
};

// FUSE drives known to hand out the modification time as the change time (seen on Debian 12):
// SFTP has no change time, rclone's remotes keep none, and FAT and exFAT keep none on the disk.
bool repeatsModificationTime(QByteArrayView subtype)
{
    return subtype == "sshfs" || subtype == "rclone" || subtype == "fusefat" || subtype == "exfat"
        || subtype == "exfat-fuse";
}

} // namespace

ChangeTimes::Kept ChangeTimes::ofMountType(QByteArrayView type)
{
    for (const KeepingType& known : kKeepOwnChangeTimes)
        if (type == known.name)
            return Kept::yes;
    if (type == "vfat" || type == "msdos" || type == "exfat")
        return Kept::no;
    const bool fuseWithSubtype = type.startsWith("fuse.") || type.startsWith("fuseblk.");
    if (fuseWithSubtype && repeatsModificationTime(type.sliced(type.indexOf('.') + 1)))
        return Kept::no;
    // Other FUSE drives pass on what the drive below them keeps (bindfs, mergerfs, gocryptfs) or
    // keep one of their own (ntfs-3g), and exfat-fuse names itself no more than "fuseblk", as
    // ntfs-3g does; an overlay or a network file system shows what the drive below or behind it
    // keeps.
    return Kept::perEntry;
}

ChangeTimes::Kept ChangeTimes::of(int fd, long fileSystemType, std::optional<uint64_t> uniqueMountId)
{
    const auto type = static_cast<unsigned long>(fileSystemType);
    for (const KeepingType& known : kKeepOwnChangeTimes)
        if (type == known.magic)
            return Kept::yes;
    if (type == kFatType || type == kExfatType)
        return Kept::no;
    if (type != kFuseType)
        return Kept::perEntry;
    const auto mountType = VolumeProbe::mountTypeOf(fd, uniqueMountId);
    return mountType ? ofMountType(mountType->toUtf8()) : Kept::perEntry;
}

bool ChangeTimes::tellEdits(Kept kept, std::optional<Date> modified, std::optional<Date> changed)
{
    switch (kept) {
    case Kept::yes:
        return true;
    case Kept::no:
        return false;
    case Kept::perEntry:
        return modified && changed && *modified != *changed;
    }
    return false;
}

} // namespace drovenkel
