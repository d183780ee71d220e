#pragma once

#include <dirent.h>

namespace drovenkel::UserFileOpen {

// Opens a file or folder of the user for reading without moving its access time (O_NOATIME):
// reading a file to hash it or to decode a picture must not make it look recently used, nor
// destroy the date the analyses of forgotten files rely on. The kernel grants the flag only to
// the file's owner (and to privileged processes); where it refuses (EPERM) the file is opened
// without it. `flags` are added to O_RDONLY | O_CLOEXEC (O_NOFOLLOW, O_NONBLOCK, O_DIRECTORY,
// …); an access mode in them is ignored. Interrupted calls are repeated. Returns the
// descriptor, or -1 with errno set.
int open(const char* path, int flags = 0);
// The same relative to an open folder (AT_FDCWD for the working folder).
int openAt(int directory, const char* name, int flags = 0);
// A folder opened that way, for readdir; null with errno set when it cannot be opened.
DIR* openDirectoryStream(const char* path);

} // namespace drovenkel::UserFileOpen
