#include "platform/DirectoryAccess.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace drovenkel {

namespace {

constexpr size_t kBulkBufferSize = 256 * 1024;

constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_ATIME | STATX_MTIME
    | STATX_SIZE | STATX_BLOCKS | STATX_MNT_ID;

struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

Date dateOf(const struct statx_timestamp& t)
{
    return Date::fromSecondsSince1970(static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9);
}

MountIdentity mountFromStatx(const struct statx& st)
{
    MountIdentity m;
    if (st.stx_mask & STATX_MNT_ID)
        m.mountId = st.stx_mnt_id;
    m.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    return m;
}

void fillFromStatx(DirectoryEntry& e, const struct statx& st)
{
    const mode_t mode = st.stx_mode;
    e.type = S_ISDIR(mode) ? DirectoryEntry::Type::directory
        : S_ISLNK(mode)    ? DirectoryEntry::Type::symbolicLink
                           : DirectoryEntry::Type::file;
    e.hasAllocatedSize = (st.stx_mask & STATX_BLOCKS) != 0;
    e.allocatedSize = e.hasAllocatedSize ? static_cast<qint64>(st.stx_blocks) * 512 : 0;
    e.fileSize = static_cast<qint64>(st.stx_size);
    if (st.stx_mask & STATX_ATIME)
        e.lastAccessed = dateOf(st.stx_atime);
    if (st.stx_mask & STATX_MTIME)
        e.lastModified = dateOf(st.stx_mtime);
    e.identity = {makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
    e.linkCount = st.stx_nlink;
    e.mount = mountFromStatx(st);
}

void fillFromStat(DirectoryEntry& e, const struct stat& st)
{
    e.type = S_ISDIR(st.st_mode) ? DirectoryEntry::Type::directory
        : S_ISLNK(st.st_mode)    ? DirectoryEntry::Type::symbolicLink
                                 : DirectoryEntry::Type::file;
    e.hasAllocatedSize = true;
    e.allocatedSize = static_cast<qint64>(st.st_blocks) * 512;
    e.fileSize = static_cast<qint64>(st.st_size);
    e.lastAccessed = Date::fromSecondsSince1970(static_cast<double>(st.st_atim.tv_sec)
                                                + static_cast<double>(st.st_atim.tv_nsec) * 1e-9);
    e.lastModified = Date::fromSecondsSince1970(static_cast<double>(st.st_mtim.tv_sec)
                                                + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9);
    e.identity = {st.st_dev, st.st_ino};
    e.linkCount = static_cast<uint32_t>(st.st_nlink);
    e.mount.device = st.st_dev;
}

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

} // namespace

DirectoryAccess& DirectoryAccess::system()
{
    static DirectoryAccess access;
    return access;
}

int DirectoryAccess::readBulk(const char* path, const EntryVisitor& visit)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    FdCloser closer{fd};

    // One buffer per reading thread, reused for every directory it reads.
    thread_local std::unique_ptr<char[]> buffer(new char[kBulkBufferSize]);
    char* const buf = buffer.get();

    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buf, kBulkBufferSize);
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        for (long offset = 0; offset < n;) {
            const auto* d = reinterpret_cast<const LinuxDirent64*>(buf + offset);
            offset += d->d_reclen;
            const char* name = d->d_name;
            if (isDotOrDotDot(name) || d->d_type == DT_LNK)
                continue; // links never become nodes: no need to look at them
            struct statx st;
            if (::statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &st) != 0) {
                if (errno == ENOENT)
                    continue; // removed since the listing
                return errno;
            }
            DirectoryEntry e;
            e.name = std::string_view(name);
            fillFromStatx(e, st);
            visit(e);
        }
    }
}

int DirectoryAccess::readFallback(const char* path, const EntryVisitor& visit)
{
    DIR* dir = ::opendir(path);
    if (!dir)
        return errno;
    const int fd = ::dirfd(dir);
    int result = 0;
    for (;;) {
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (!d) {
            result = errno;
            break;
        }
        if (isDotOrDotDot(d->d_name))
            continue;
        DirectoryEntry e;
        e.name = std::string_view(d->d_name);
        struct stat st;
        if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            fillFromStat(e, st);
            if (e.type == DirectoryEntry::Type::directory) {
                struct statx sx;
                if (::statx(fd, d->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &sx) == 0)
                    e.mount = mountFromStatx(sx);
            }
        } else {
            e.hasValues = false;
        }
        visit(e);
    }
    ::closedir(dir);
    return result;
}

std::optional<MountIdentity> DirectoryAccess::mountOf(const char* path, bool followLinks)
{
    struct statx st;
    const int flags = AT_NO_AUTOMOUNT | (followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(AT_FDCWD, path, flags, STATX_MNT_ID | STATX_TYPE, &st) != 0)
        return std::nullopt;
    return mountFromStatx(st);
}

} // namespace drovenkel
