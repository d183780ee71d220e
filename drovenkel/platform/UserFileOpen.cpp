/*
 * Opens files read-only while asking the kernel to leave the access time alone, and opens them
 * again the ordinary way where that is refused. The path and directory-stream variants both end in
 * openAt.
 */
#include "platform/UserFileOpen.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace drovenkel::UserFileOpen {

namespace {

int openRetrying(int directory, const char* name, int flags)
{
    int fd;
    do {
        fd = ::openat(directory, name, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

int openAt(int directory, const char* name, int flags)
{
    const int plain = O_RDONLY | O_CLOEXEC | (flags & ~O_ACCMODE);
    const int fd = openRetrying(directory, name, plain | O_NOATIME);
    if (fd >= 0 || errno != EPERM)
        return fd;
    // Another user's file: only its owner may leave the access time alone.
    return openRetrying(directory, name, plain);
}

int open(const char* path, int flags)
{
    return openAt(AT_FDCWD, path, flags);
}

DIR* openDirectoryStream(const char* path)
{
    const int fd = open(path, O_DIRECTORY);
    if (fd < 0)
        return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        // close may overwrite errno, so the reason fdopendir failed is kept across it. On success
        // the stream owns the descriptor.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return dir;
}

} // namespace drovenkel::UserFileOpen
