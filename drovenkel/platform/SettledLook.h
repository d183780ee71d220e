#pragma once

#include <QByteArray>
#include <fcntl.h>
#include <sys/stat.h>

// Drives whose answers about a file move for a moment: rclone gives the moment of the question as
// the modification time of a file it holds in flight (written a moment ago, or just renamed), and
// then settles on the time its remote keeps, which is another; the kernel keeps such an answer for a
// while (a second, as rclone mounts). Two looks at a file made a moment ago, the one at the request
// and the one right before or after its move, then differ although nothing wrote to it. There every
// look that is compared asks the drive itself until two answers in a row agree: a time that is the
// moment asked never comes twice.

namespace drovenkel::SettledLook {

// Whether the drive the open folder `fd` (any kind, O_PATH too) lies on is one such: by the type the
// mount table names, once per mount.
bool needed(int fd);

// The entry `name` of `dir`, not followed, as the drive answers once its answers settled (kind,
// size, blocks and modification time alike), asked past the kernel's cache, for two seconds at most,
// with `first` (such an answer already had) as the first. `mask` as statx takes it. False where it
// could not be looked at (errno); `settled` false where its answers still moved at the end: it is
// being written now.
bool look(int dir, const char* name, unsigned mask, struct statx& out, bool& settled,
          const struct statx* first = nullptr);

} // namespace drovenkel::SettledLook
