#pragma once

#include "analysis/backups/APFSSnapshotScanner.h"
#include "analysis/backups/BackupScanCoordinator.h"
#include "analysis/backups/TimeMachineScanner.h"
#include "state/AppServices.h"

#include <functional>
#include <stop_token>

namespace drovenkel {

// One manual backup analysis: the Time Machine reading, the local snapshots of the start-up
// volume and the other tools' scanners, side by side. Time Machine is read only where its
// tool exists; elsewhere the result says it was not checked, so that nothing about Time
// Machine is inferred from its absence.
class BackupAnalysisRun {
public:
    struct Environment {
        TimeMachineScanner::Environment timeMachine;
        APFSSnapshotScanner::Environment snapshots;
        QString snapshotVolume = QStringLiteral("/");
        // The default scanners when empty.
        std::function<BackupScanCoordinator()> coordinator;
    };

    static BackupScanResults run(const Environment& environment, std::stop_token stop = {});
};

} // namespace drovenkel
