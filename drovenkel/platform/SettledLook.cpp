#include "platform/SettledLook.h"

#include "platform/VolumeProbe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <sys/statfs.h>
#include <thread>
#include <unordered_map>

#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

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
    if (::fstatfs(fd, &fs) != 0 || static_cast<long>(fs.f_type) != kFuseMagic)
        return false;
    // The mount table names a mount by its id, which a mount made later may get again; its unique
    // id is never handed out again while the system runs, and keys what was learnt (those of mounts
    // gone are few enough to keep until a clear-out). Without one it is asked each time.
    struct statx st;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_MNT_ID, &st) != 0 || !(st.stx_mask & STATX_MNT_ID))
        return false;
    const uint64_t tableId = st.stx_mnt_id;
    std::optional<uint64_t> unique;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_MNT_ID_UNIQUE, &st) == 0
        && (st.stx_mask & STATX_MNT_ID_UNIQUE))
        unique = st.stx_mnt_id;
    static std::mutex lock;
    static std::unordered_map<uint64_t, bool> known;
    if (unique) {
        std::lock_guard guard(lock);
        if (const auto it = known.find(*unique); it != known.end())
            return it->second;
    }
    const bool fleeting = VolumeProbe::mountType(tableId) == QLatin1String("fuse.rclone");
    if (unique) {
        std::lock_guard guard(lock);
        if (known.size() >= 256)
            known.clear();
        known.emplace(*unique, fleeting);
    }
    return fleeting;
}

bool look(int dir, const char* name, unsigned mask, struct statx& out, bool& settled, const struct statx* first)
{
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_FORCE_SYNC | (*name ? 0 : AT_EMPTY_PATH);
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
        if (settled || std::chrono::steady_clock::now() >= until)
            return true;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
        previous = out;
    }
}

} // namespace drovenkel::SettledLook
