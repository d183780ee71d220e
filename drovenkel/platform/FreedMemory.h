#pragma once

namespace drovenkel::FreedMemory {

// Hands the memory that the allocator keeps after large frees back to the system, so that a
// program left running between scans does not hold the peak of the last one. Uses glibc's
// malloc_trim; where the C library has no such call it does nothing and returns false.
bool giveBack();

} // namespace drovenkel::FreedMemory
