#pragma once

#include "platform/Date.h"

#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace drovenkel {

// Whether a file system keeps a change time (ctime) of its own, which moves with every write
// even where the modification time is put back afterwards (`touch -r`, `rsync -t`, editors and
// sync tools that keep dates). Some drives only repeat the modification time there: sshfs (SFTP
// has no change time), rclone, FAT and exFAT (the kernel's drivers after a remount, exfat-fuse
// and fusefat always). On those an edit with its time put back leaves size and times as they
// were, and only the content tells it. A drive counts as keeping one only where its type is known
// to (ext4, xfs, btrfs, tmpfs and the like); an overlay or a network file system may pass on the
// times of a drive below or behind it that keeps none.
struct ChangeTimes {
    enum class Kept : uint8_t {
        yes,      // kept by the kernel on a type known to keep one
        no,       // repeats the modification time, or a time no write moves
        perEntry, // not told by the drive's type (another FUSE drive, an overlay, a network file
                  // system, any type not known): see `tellEdits`
    };

    // By the type the mount table names: "ext4", "vfat", "fuse.sshfs", "fuseblk", …
    static Kept ofMountType(QByteArrayView type);
    // Of the file system an open descriptor (any kind, O_PATH too) lies on, whose statfs type is
    // `fileSystemType`. A FUSE drive's own type is read from /proc/self/mountinfo; once per mount
    // where `uniqueMountId` names the mount (it is never handed out again while the system runs).
    static Kept of(int fd, long fileSystemType, std::optional<uint64_t> uniqueMountId);

    // Whether an entry's change time tells an edit whose modification time was put back. Where
    // the type does not tell, an entry whose change time equals its modification time tells
    // nothing: a drive that keeps none shows every entry so.
    static bool tellEdits(Kept kept, std::optional<Date> modified, std::optional<Date> changed);
};

} // namespace drovenkel
