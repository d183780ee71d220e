#pragma once

#include "analysis/backups/BackupScanError.h"
#include "analysis/backups/TMBackupStatus.h"
#include "analysis/backups/TimeMachineDestination.h"

#include <optional>
#include <vector>

namespace drovenkel {

// The Time Machine reading: destinations in the order of the preferences, the status of the
// machine as a whole, the automatic-backup setting and the error of the reading.
struct TMScanResult {
    std::vector<TimeMachineDestination> destinations;
    std::optional<TMBackupStatus> backupStatus;
    std::optional<bool> autoBackupEnabled;
    std::optional<BackupScanError> error;
};

} // namespace drovenkel
