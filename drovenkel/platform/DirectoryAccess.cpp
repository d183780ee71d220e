/*
 * Lists folders through the kernel, handing each entry to a visitor, and finds out which mount a
 * path belongs to. The bulk read takes raw directory records and looks at entries with statx; the
 * fallback goes through readdir and fstatat and tolerates entries it cannot look at. Both return 0
 * or an errno value, with ECANCELED when the visitor stops them. A location can name its folder
 * relative to an open parent and can ask to keep the folder's descriptor, so that a walk can go
 * down from it.
 */
#include "platform/DirectoryAccess.h"

#include "platform/UserFileOpen.h"

#include <QFile>
#include <QList>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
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

// Only a request: the kernel sets stx_mask to what it really filled in, which fillFromStatx()
// checks for the fields that may be absent.
constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_ATIME | STATX_MTIME
    | STATX_CTIME | STATX_SIZE | STATX_BLOCKS | STATX_MNT_ID | STATX_BTIME;

// Mirrors the record getdents64 writes, so field order and widths must stay as they are: 8 + 8 + 2
// + 1 bytes put the name at byte 19. The name runs on past its declared single char up to a NUL,
// so records are stepped by d_reclen and not by the size of this struct.
struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

MountIdentity mountFromStatx(const struct statx& st)
{
    // Without STATX_MNT_ID in the reply, the mount id keeps its default and only the device tells
    // mounts apart.
    MountIdentity m;
    if (st.stx_mask & STATX_MNT_ID)
        m.mountId = st.stx_mnt_id;
    m.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    return m;
}

void fillFromStatx(DirectoryEntry& e, const struct statx& st)
{
    const mode_t mode = st.stx_mode;
    // Whatever is neither folder nor link counts as a file, including sockets, pipes and devices.
    e.type = S_ISDIR(mode) ? DirectoryEntry::Type::directory
        : S_ISLNK(mode)    ? DirectoryEntry::Type::symbolicLink
                           : DirectoryEntry::Type::file;
    e.hasAllocatedSize = (st.stx_mask & STATX_BLOCKS) != 0;
    // Blocks are counted in units of 512 bytes whatever the file system's own block size: 8 blocks
    // are 4096 bytes. A sparse file can have less allocated than its fileSize.
    e.allocatedSize = e.hasAllocatedSize ? static_cast<qint64>(st.stx_blocks) * 512 : 0;
    e.fileSize = static_cast<qint64>(st.stx_size);
    if (st.stx_mask & STATX_ATIME)
        e.lastAccessed = dateOfStatx(st.stx_atime);
    if (st.stx_mask & STATX_MTIME)
        e.lastModified = dateOfStatx(st.stx_mtime);
    if (st.stx_mask & STATX_BTIME)
        e.created = dateOfStatx(st.stx_btime);
    if (st.stx_mask & STATX_CTIME)
        e.lastChanged = dateOfStatx(st.stx_ctime);
    e.identity = {makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
    e.linkCount = st.stx_nlink;
    e.hasMount = true;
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
    // The same sum as in dateOfStatx(), so both reads give equal dates for equal timestamps.
    // struct stat has no creation time, so `created` is left alone.
    e.lastAccessed = Date::fromSecondsSince1970(static_cast<double>(st.st_atim.tv_sec)
                                                + static_cast<double>(st.st_atim.tv_nsec) * 1e-9);
    e.lastModified = Date::fromSecondsSince1970(static_cast<double>(st.st_mtim.tv_sec)
                                                + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9);
    e.lastChanged = Date::fromSecondsSince1970(static_cast<double>(st.st_ctim.tv_sec)
                                               + static_cast<double>(st.st_ctim.tv_nsec) * 1e-9);
    e.identity = {st.st_dev, st.st_ino};
    e.linkCount = static_cast<uint32_t>(st.st_nlink);
    e.hasMount = true;
    // stat knows no mount id; fallbackRead() asks statx for it afterwards, for folders only.
    e.mount.device = st.st_dev;
}

bool isDotOrDotDot(const char* name)
{
    // Names such as ".config" or "..." pass as ordinary entries.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

// Opens a folder by a path of any length. A path the kernel takes in one call is opened in one
// call; a longer one (a folder deeper than PATH_MAX allows to name) is opened piece by piece,
// each piece relative to the folder the one before reached. Only one descriptor is held at a
// time, so the walk needs no descriptor per folder that waits in its queue. Listing a folder
// leaves its access time as it was.
int openDirectory(const char* path)
{
    const std::string_view whole(path);
    // PATH_MAX includes the closing NUL, so a path of 4095 characters still fits in one call where
    // the limit is 4096.
    if (whole.size() < PATH_MAX)
        return UserFileOpen::open(path, O_DIRECTORY);
    int at = AT_FDCWD;
    std::string_view rest = whole;
    while (rest.size() >= PATH_MAX) {
        // The longest piece that ends at a slash and still fits.
        const size_t slash = rest.substr(0, PATH_MAX - 1).rfind('/');
        // No usable slash means a single name longer than any piece may be. A slash at position 0
        // would leave an empty piece and is refused as well.
        if (slash == std::string_view::npos || slash == 0) {
            if (at != AT_FDCWD)
                ::close(at);
            errno = ENAMETOOLONG;
            return -1;
        }
        const std::string piece(rest.substr(0, slash));
        // O_PATH needs only the right to pass through a folder, not to read it, so unreadable
        // folders on the way do not stop the walk.
        const int next = ::openat(at, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        if (at != AT_FDCWD)
            ::close(at);
        if (next < 0) {
            errno = error;
            return -1;
        }
        at = next;
        rest.remove_prefix(slash + 1);
        // With doubled slashes the rest would begin with one and count as an absolute path, and
        // openat would then ignore the folder reached so far.
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
    }
    // Nothing is left when the path ended in slashes right after the last piece; "." then opens
    // the folder already reached.
    const std::string last(rest.empty() ? std::string_view(".") : rest);
    const int fd = UserFileOpen::openAt(at, last.c_str(), O_DIRECTORY);
    const int error = errno;
    if (at != AT_FDCWD)
        ::close(at);
    errno = error;
    return fd;
}

int bulkRead(int fd, const EntryVisitor& visit, const DirectoryFilter* statDirectory);
int fallbackRead(int opened, const EntryVisitor& visit);

// Opens the folder of a location: relative to its parent when it has one (never through a link
// that took the folder's place meanwhile), else by its path.
int openLocation(const FolderLocation& at)
{
    if (at.parent < 0)
        return openDirectory(at.path);
    const std::string name(at.name);
    return UserFileOpen::openAt(at.parent, name.c_str(), O_DIRECTORY | O_NOFOLLOW);
}

// The kernel-backed reads, with locations read relative to their open parent.
class KernelDirectoryAccess final : public DirectoryAccess {
public:
    int readBulkAt(const FolderLocation& at, const EntryVisitor& visit, const DirectoryFilter* statDirectory) override
    {
        // Set before anything can fail, so the caller never finds a stale descriptor after an
        // error.
        if (at.keep)
            *at.keep = -1;
        const int fd = openLocation(at);
        if (fd < 0)
            return errno;
        const int rc = bulkRead(fd, visit, statDirectory);
        // Only a complete listing hands over the descriptor, which the caller then has to close. A
        // failed or cancelled one closes it here.
        if (rc == 0 && at.keep)
            *at.keep = fd;
        else
            ::close(fd);
        return rc;
    }
    int readFallbackAt(const FolderLocation& at, const EntryVisitor& visit) override
    {
        if (at.keep)
            *at.keep = -1;
        const int fd = openLocation(at);
        if (fd < 0)
            return errno;
        // fallbackRead() closes the descriptor it is given, so a duplicate is made beforehand. If
        // that fails, the listing still goes ahead and `keep` stays at -1.
        const int kept = at.keep ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
        const int rc = fallbackRead(fd, visit);
        if (rc == 0 && at.keep)
            *at.keep = kept;
        else if (kept >= 0)
            ::close(kept);
        return rc;
    }
};

} // namespace

Date dateOfStatx(const struct statx_timestamp& t)
{
    // A double near 1.7e9 moves in steps of about 0.24 microseconds, so the last digits of the
    // nanoseconds are rounded away.
    return Date::fromSecondsSince1970(static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9);
}

DirectoryAccess& DirectoryAccess::system()
{
    static KernelDirectoryAccess access;
    return access;
}

// For implementations that read by path only: the open parent is ignored, and -1 in `keep` tells
// the caller that there is no descriptor to go on from.
int DirectoryAccess::readBulkAt(const FolderLocation& at, const EntryVisitor& visit, const DirectoryFilter* statDirectory)
{
    if (at.keep)
        *at.keep = -1;
    return readBulk(at.path, visit, statDirectory);
}

int DirectoryAccess::readFallbackAt(const FolderLocation& at, const EntryVisitor& visit)
{
    if (at.keep)
        *at.keep = -1;
    return readFallback(at.path, visit);
}

int DirectoryAccess::readBulk(const char* path, const EntryVisitor& visit, const DirectoryFilter* statDirectory)
{
    const int fd = openDirectory(path);
    if (fd < 0)
        return errno;
    FdCloser closer{fd};
    return bulkRead(fd, visit, statDirectory);
}

int DirectoryAccess::readFallback(const char* path, const EntryVisitor& visit)
{
    const int opened = openDirectory(path);
    if (opened < 0)
        return errno;
    return fallbackRead(opened, visit);
}

namespace {

// Lists the open folder `fd` in bulk; the caller closes it.
int bulkRead(int fd, const EntryVisitor& visit, const DirectoryFilter* statDirectory)
{

    // One buffer per reading thread, reused for every directory it reads.
    thread_local std::unique_ptr<char[]> buffer(new char[kBulkBufferSize]);
    // The names passed to the visitor point into this buffer and hold only during the visit. A
    // visitor must not start another bulk read on the same thread, as that would overwrite the
    // records still to be handled.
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
            if (isDotOrDotDot(name))
                continue;
            // Some file systems report DT_UNKNOWN. Such entries pass both shortcuts and get their
            // type from statx below.
            if (d->d_type == DT_LNK) {
                // Links never become nodes: reported without a look, so that they can be counted.
                DirectoryEntry e;
                e.name = std::string_view(name);
                e.type = DirectoryEntry::Type::symbolicLink;
                e.hasValues = false;
                e.identity.inode = d->d_ino;
                if (!visit(e))
                    return ECANCELED;
                continue;
            }
            // A folder the filter turns down is reported by name and inode alone, which saves the
            // statx call. Without a filter every folder is looked at.
            if (d->d_type == DT_DIR && statDirectory && !(*statDirectory)(std::string_view(name))) {
                DirectoryEntry e;
                e.name = std::string_view(name);
                e.type = DirectoryEntry::Type::directory;
                e.identity.inode = d->d_ino; // the device is not known without a look
                if (!visit(e))
                    return ECANCELED;
                continue;
            }
            struct statx st;
            if (::statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &st) != 0) {
                if (errno == ENOENT)
                    continue; // removed since the listing
                // Any other failure ends the whole listing, after earlier entries may already have
                // been visited. The fallback read reports such an entry with its error and goes
                // on.
                return errno;
            }
            DirectoryEntry e;
            e.name = std::string_view(name);
            fillFromStatx(e, st);
            if (!visit(e))
                return ECANCELED;
        }
    }
}

// Lists the open folder `opened` entry by entry, and closes it.
int fallbackRead(int opened, const EntryVisitor& visit)
{
    DIR* dir = ::fdopendir(opened);
    if (!dir) {
        // Until fdopendir succeeds the descriptor is still ours to close; afterwards it belongs to
        // the stream and closedir() releases it.
        const int error = errno;
        ::close(opened);
        return error;
    }
    const int fd = ::dirfd(dir);
    int result = 0;
    for (;;) {
        // readdir returns null both at the end and on an error. Only errno tells them apart, so it
        // is cleared before each call and 0 means the end.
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
            e.valuesError = errno;
        }
        if (!visit(e)) {
            result = ECANCELED;
            break;
        }
    }
    ::closedir(dir);
    return result;
}

} // namespace

std::optional<std::vector<QByteArray>> DirectoryAccess::mountPoints()
{
    // Nothing is returned when the table cannot be opened, which keeps that case apart from a
    // table without mount points.
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    return mountPointsFromTable(table.readAll());
}

std::vector<QByteArray> DirectoryAccess::mountPointsFromTable(const QByteArray& table)
{
    std::vector<QByteArray> points;
    for (const QByteArray& line : table.split('\n')) {
        // "id parent major:minor root mount-point options ...": the fifth field, with blanks,
        // tabs, line breaks and backslashes written as octal escapes.
        const QList<QByteArray> fields = line.split(' ');
        // Also drops the empty piece that split() leaves after the final line break.
        if (fields.size() < 5 || fields[4].isEmpty())
            continue;
        const QByteArray& raw = fields[4];
        QByteArray point;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const auto octal = [&](qsizetype k) { return k < raw.size() && raw[k] >= '0' && raw[k] <= '7'; };
            // Three octal digits make one byte: "\040" is 0 * 64 + 4 * 8 + 0 = 32, a blank, so
            // "/mnt/my\040disk" becomes "/mnt/my disk". A backslash without three such digits is
            // copied as it is. Decoded bytes are not scanned again, so "\134040" yields a
            // backslash followed by "040".
            if (raw[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
                point.append(static_cast<char>((raw[i + 1] - '0') * 64 + (raw[i + 2] - '0') * 8 + (raw[i + 3] - '0')));
                i += 3;
            } else {
                point.append(raw[i]);
            }
        }
        points.push_back(point);
    }
    return points;
}

std::optional<MountIdentity> DirectoryAccess::mountOf(const char* path, bool followLinks)
{
    struct statx st;
    // Without followLinks a link answers for the mount it lies on itself, not for that of its
    // target. AT_NO_AUTOMOUNT keeps the question from mounting anything.
    const int flags = AT_NO_AUTOMOUNT | (followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(AT_FDCWD, path, flags, STATX_MNT_ID | STATX_TYPE, &st) != 0)
        return std::nullopt;
    return mountFromStatx(st);
}

} // namespace drovenkel
