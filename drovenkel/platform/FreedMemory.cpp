/*
 * Asks glibc to trim its heap, returning true even when nothing was released.
 */
#include "platform/FreedMemory.h"

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace drovenkel::FreedMemory {

bool giveBack()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
    return true;
#else
    return false;
#endif
}

} // namespace drovenkel::FreedMemory
