#pragma once

namespace drovenkel {

// Whether a file system's device and inode numbers tell its entries. They do not on FUSE drives
// (sshfs, mergerfs, unionfs, rclone, ntfs-3g and exfat through FUSE, …): the listing's number may
// be "unknown" or another than stat's, stat's changes once the kernel forgets an entry or the
// drive renames it, and a remount numbers anew. Nor on an overlay, which may number a folder anew
// once the kernel forgets it.
struct InodeNumbers {
    // Of a file system of the type statfs gives (VolumeStamp::of asks it along with the stamp).
    static bool tellEntriesOfType(long fileSystemType);
};

} // namespace drovenkel
