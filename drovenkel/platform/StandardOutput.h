#pragma once

namespace drovenkel {

// The exit status of a program whose standard output must reach its reader: `status` when
// everything printed was written, otherwise 1 after a line on the error output ("write
// error: No space left on device"), as the standard tools end when their output fails.
int finishStandardOutput(int status, const char* program);

} // namespace drovenkel
