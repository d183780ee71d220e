/*
 * Turns a failed write to standard output into a failing exit status.
 */
#include "platform/StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace drovenkel {

int finishStandardOutput(int status, const char* program)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    // An earlier write may have failed although this flush succeeds: ferror still remembers it,
    // while `error` may be 0.
    if (flushed && !std::ferror(stdout))
        return status;
    std::fprintf(stderr, "%s: write error%s%s\n", program, error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
    return status == 0 ? 1 : status;
}

} // namespace drovenkel
