#pragma once

namespace drovenkel {

// The error kinds of the Time Machine reading.
enum class BackupScanError { accessDenied, timeout, parseFailure };

} // namespace drovenkel
