#include "platform/trash/TrashFolders.h"

#include "platform/PathNormalization.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace drovenkel {

namespace {

// FUSE file systems are not asked to flush by syncfs: their info files are flushed one by one.
constexpr long kFuseMagic = 0x65735546;

// Opens the folder `name` in `parentFd`, making it (0700) when it is missing. With `strict` it
// must belong to `uid` and be writable by no one else: in a shared place another user could
// have made it first, or put a link there.
FileDescriptor openOrMakeDir(int parentFd, const char* name, bool strict, uid_t uid, int* error, int access = O_PATH)
{
    if (::mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST) {
        *error = errno;
        return {};
    }
    FileDescriptor fd(::openat(parentFd, name, access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid() && access != O_PATH && errno == EACCES)
        fd = FileDescriptor(::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)); // no flush then
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        *error = errno;
        return {};
    }
    if (!S_ISDIR(st.st_mode) || (strict && (st.st_uid != uid || (st.st_mode & (S_IWGRP | S_IWOTH))))) {
        *error = EPERM;
        return {};
    }
    return fd;
}

// mkdir -p with 0700 for the folders it makes, as the XDG rules ask.
bool makePath(const QByteArray& path, int* error)
{
    QByteArray sofar;
    for (const QByteArray& c : path.split('/')) {
        if (c.isEmpty())
            continue;
        sofar += '/';
        sofar += c;
        if (::mkdir(sofar.constData(), 0700) != 0 && errno != EEXIST) {
            *error = errno;
            return false;
        }
    }
    return true;
}

bool openSubfolders(int rootFd, bool strict, uid_t uid, TrashFolders& out, int* error)
{
    out.files = openOrMakeDir(rootFd, "files", strict, uid, error);
    if (!out.files.valid())
        return false;
    out.info = openOrMakeDir(rootFd, "info", strict, uid, error, O_RDONLY);
    return out.info.valid();
}

bool hold(int fd, QByteArray path, TrashFolders::Held& out)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    out = {std::move(path), st.st_dev, st.st_ino};
    return true;
}

// Notes where root, files/ and info/ are, once `out.root` is known.
bool holdAll(int rootFd, TrashFolders& out, int* error)
{
    if (hold(rootFd, out.root, out.heldRoot) && hold(out.files.get(), out.root + "/files", out.heldFiles)
        && hold(out.info.get(), out.root + "/info", out.heldInfo))
        return true;
    *error = errno;
    return false;
}

} // namespace

bool TrashFolders::openHome(const QByteArray& homeTrash, uid_t uid, TrashFolders& out, int* error)
{
    if (!makePath(homeTrash, error))
        return false;
    // The home trash may be a link the user made; the folders inside it may not.
    FileDescriptor root(::open(homeTrash.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) {
        *error = errno;
        return false;
    }
    out.root = realPathOfDescriptor(root.get());
    if (out.root.isEmpty())
        out.root = homeTrash;
    return openSubfolders(root.get(), false, uid, out, error) && holdAll(root.get(), out, error);
}

bool TrashFolders::openVolume(const QByteArray& topdir, uid_t uid, TrashFolders& out, int* error)
{
    FileDescriptor top(::open(topdir.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid()) {
        *error = errno;
        return false;
    }
    out.topdir = topdir;
    const QByteArray uidName = QByteArray::number(uid);
    const QByteArray base = topdir.endsWith('/') ? topdir : topdir + '/';

    // An administrator's shared ".Trash" counts only as a real folder with the sticky bit.
    FileDescriptor shared(::openat(top.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (shared.valid() && ::fstat(shared.get(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        int ignored = 0;
        FileDescriptor mine = openOrMakeDir(shared.get(), uidName.constData(), true, uid, &ignored);
        if (mine.valid() && openSubfolders(mine.get(), true, uid, out, &ignored)) {
            out.root = base + ".Trash/" + uidName;
            return holdAll(mine.get(), out, error);
        }
    }

    const QByteArray ownName = ".Trash-" + uidName;
    FileDescriptor mine = openOrMakeDir(top.get(), ownName.constData(), true, uid, error);
    if (!mine.valid() || !openSubfolders(mine.get(), true, uid, out, error))
        return false;
    out.root = base + ownName;
    return holdAll(mine.get(), out, error);
}

bool TrashFolders::stillInPlace() const
{
    // The home trash may be a link, which viewers follow: there files/ and info/ tell. A drive's
    // trash folder that is a link is one no viewer takes.
    for (const Held* held : {&heldFiles, &heldInfo, topdir.isEmpty() ? nullptr : &heldRoot}) {
        if (!held)
            continue;
        struct statx st;
        if (::statx(AT_FDCWD, held->path.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO, &st)
                != 0
            || !S_ISDIR(st.stx_mode) || st.stx_ino != held->inode
            || makedev(st.stx_dev_major, st.stx_dev_minor) != held->device)
            return false;
    }
    return true;
}

void TrashFolders::learnFileSystem(long type)
{
    flushEachFile = type == kFuseMagic;
    // An unnamed file made and dropped again; it would be linked into place through /proc.
    FileDescriptor probe(::openat(info.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(probe.get());
    unnamedFiles = probe.valid() && ::access(self.constData(), F_OK) == 0;
}

} // namespace drovenkel
