/*
 * Derives an identity from where a file's data lies on disk, by hashing the device and the logical
 * offset, physical offset and length of each extent. Files mapped alike onto the same blocks get
 * the same value; a single extent that is unshared or has no usable place ends the reading without
 * a result. The map is fetched in batches through one descriptor, each starting where the one
 * before ended. A separate test by file system type tells where no sharing is expected.
 */
#include "platform/CloneIdentity.h"

#include "platform/UserFileOpen.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace drovenkel {

namespace {

constexpr quint32 kExtentsPerCall = 64;
// A file with more extents than this is not examined further (counts as not cloned).
constexpr size_t kMaxExtents = 65536;
// Extents whose placement says nothing about shared blocks.
constexpr quint32 kUnusable = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_DATA_INLINE
    | FIEMAP_EXTENT_DATA_TAIL | FIEMAP_EXTENT_NOT_ALIGNED;

// FNV-1a over the eight bytes of each number, lowest first; the order of the add calls is part of
// the result.
struct Fnv64 {
    quint64 value = 14695981039346656037ull;
    void add(quint64 v)
    {
        for (int i = 0; i < 8; ++i) {
            value ^= (v >> (8 * i)) & 0xff;
            value *= 1099511628211ull;
        }
    }
};

// Owns the descriptor; a copy would close it a second time.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::optional<CloneIdentity> CloneIdentity::read(const QByteArray& path)
{
    const Descriptor fd(UserFileOpen::open(path.constData(), O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;

    std::vector<char> buffer(sizeof(fiemap) + kExtentsPerCall * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    Fnv64 hash;
    // Physical offsets mean something only within one device.
    hash.add(static_cast<quint64>(st.st_dev));
    size_t extents = 0;
    quint64 start = 0;
    for (;;) {
        // Clears the previous batch's answer before the buffer serves as a request again.
        std::memset(buffer.data(), 0, buffer.size());
        map->fm_start = start;
        // The length counts from fm_start, so it shrinks as the start moves on.
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_flags = 0; // no sync: reading the map must not write anything out
        map->fm_extent_count = kExtentsPerCall;
        // An empty file has no extents and therefore no identity.
        if (::ioctl(fd.get(), FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0)
            return std::nullopt;
        const fiemap_extent* last = nullptr;
        for (quint32 i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& e = map->fm_extents[i];
            if ((e.fe_flags & kUnusable) || !(e.fe_flags & FIEMAP_EXTENT_SHARED))
                return std::nullopt;
            hash.add(e.fe_logical);
            hash.add(e.fe_physical);
            hash.add(e.fe_length);
            last = &e;
        }
        extents += map->fm_mapped_extents;
        if (last->fe_flags & FIEMAP_EXTENT_LAST)
            break;
        // The next start must lie beyond this one, or the loop would ask for the same range
        // forever. The extent cap is tested after the last-extent flag, so a file that ends
        // exactly at 65536 extents still gets its identity.
        if (extents >= kMaxExtents || last->fe_logical + last->fe_length <= start)
            return std::nullopt;
        start = last->fe_logical + last->fe_length;
    }
    // A hash of 0 is replaced by 1, so 0 never appears as a result.
    return CloneIdentity{hash.value == 0 ? 1 : hash.value, 2};
}

bool CloneIdentity::mayShareExtents(const QByteArray& directoryPath)
{
    struct statfs fs {};
    if (::statfs(directoryPath.constData(), &fs) != 0)
        return true; // unknown: let the extent map answer
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2/3/4
    case 0x01021994UL: // tmpfs
    case 0x4d44UL:     // FAT
    case 0x2011BAB0UL: // exFAT
    case 0x5346544eUL: // NTFS
    case 0x6969UL:     // NFS
    case 0xFF534D42UL: // CIFS
    case 0x65735546UL: // FUSE
    case 0x9fa0UL:     // proc
    case 0x62656572UL: // sysfs
        return false;
    // An unlisted type gets a yes, like a failed statfs; read still gives no identity where
    // nothing is shared.
    default:
        return true;
    }
}

} // namespace drovenkel
