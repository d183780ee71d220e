#pragma once

namespace drovenkel {

// The error kinds of the Time Machine reading; the hints turn them into advice.
enum class BackupScanError { accessDenied, timeout, parseFailure };

} // namespace drovenkel
