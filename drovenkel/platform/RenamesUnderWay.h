#pragma once

#include <QByteArray>

namespace drovenkel {

// A look at an entry by its name may meet a rename of that very entry under way, by another
// program or another clean-up: until the rename ends, the kernel still finds the entry under its
// old name, while the file system may already answer with what the rename gave it. A rename gives
// the entry a new change time on ext4 and tmpfs, on ntfs-3g, and on the FUSE drives that pass on
// the change time of the disk below (bindfs, mergerfs, unionfs-fuse, gocryptfs); fusefat gives it
// a new modification time as well. Such a look sees the entry "edited" although it is only moving
// away. On a local drive that lasts an instant; ntfs-3g answers one request at a time, so every
// look queued behind the rename gets it (two clean-ups of the same 300 files at once on ntfs-3g
// read up to 30 of them so).
//
// A rename holds the folders it takes an entry out of and puts it into until the entry has its
// new name, and a look-up of a name the kernel does not know waits for that hold. So after a look
// that found an entry changed, `awaitEnd` returns once every rename out of or into the entry's
// folder that was under way has ended: the name, looked at again, tells whether the entry is
// still there. What it cannot wait for is a rename the kernel does not carry out itself (another
// machine's, on a drive shared over the network).
namespace RenamesUnderWay {
// `folder`: an open folder (O_PATH will do).
void awaitEnd(int folder);
// The folder that holds the absolute `path`.
void awaitEndAbove(const QByteArray& path);
} // namespace RenamesUnderWay

} // namespace drovenkel
