#pragma once

#include <QString>

namespace drovenkel {

// The state of Time Machine as the system reports it (the backup scanners fill it in).
struct TMBackupStatus {
    bool isRunning = false;
    bool operator==(const TMBackupStatus&) const = default;
};

} // namespace drovenkel
