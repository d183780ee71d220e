/*
 * Asks statx for one entry again and again until two answers in a row agree or two seconds are
 * over. needed() tells by file system and mount type whether a folder calls for this; look() does
 * the polling, leaves its last answer in `out` and keeps nothing between calls.
 */
#include "platform/SettledLook.h"

#include "platform/VolumeProbe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/statfs.h>
#include <thread>

namespace drovenkel::SettledLook {

namespace {

constexpr long kFuseMagic = 0x65735546; // fuseblk too
constexpr auto kSettleFor = std::chrono::seconds(2);

bool sameAnswer(const struct statx& a, const struct statx& b)
{
    return (a.stx_mode & S_IFMT) == (b.stx_mode & S_IFMT) && a.stx_size == b.stx_size && a.stx_blocks == b.stx_blocks
        && a.stx_mtime.tv_sec == b.stx_mtime.tv_sec && a.stx_mtime.tv_nsec == b.stx_mtime.tv_nsec;
}

} // namespace

bool needed(int fd)
{
    struct statfs fs;
    // The magic number fits every FUSE drive, so the mount type decides; other drives skip that
    // lookup.
    return ::fstatfs(fd, &fs) == 0 && static_cast<long>(fs.f_type) == kFuseMagic
        && VolumeProbe::mountTypeOf(fd) == QLatin1String("fuse.rclone");
}

bool look(int dir, const char* name, unsigned mask, struct statx& out, bool& settled, const struct statx* first)
{
    // An empty name asks about `dir` itself.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_FORCE_SYNC | (*name ? 0 : AT_EMPTY_PATH);
    // sameAnswer compares these fields, so they are asked for whatever `mask` holds.
    const unsigned asked = mask | STATX_TYPE | STATX_SIZE | STATX_BLOCKS | STATX_MTIME;
    const auto until = std::chrono::steady_clock::now() + kSettleFor;
    struct statx previous;
    if (first)
        previous = *first;
    else if (::statx(dir, name, flags, asked, &previous) != 0)
        return false;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::statx(dir, name, flags, asked, &out) != 0)
            return false;
        settled = sameAnswer(previous, out);
        // Checked after a look, so even with `first` given at least one fresh answer is fetched.
        if (settled || std::chrono::steady_clock::now() >= until)
            return true;
        std::this_thread::sleep_for(pause);
        // Pauses run 1, 2, 4, 8, 16, 32 and then 50 ms.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
        previous = out;
    }
}

} // namespace drovenkel::SettledLook
