/*
 * Looks at Time Machine, the local snapshots and the other backup tools side by side and merges
 * the findings into one BackupScanResults. The first two are started through ThreadStart, while
 * the coordinator works on the calling thread. Both tasks refer to the caller's `environment`, so
 * their results must be taken before `run` returns. Sources are listed in a fixed order, whichever
 * finishes first: Time Machine, local snapshots, then the coordinator's own.
 */
#include "pipeline/BackupAnalysisRun.h"

#include "platform/ThreadStart.h"

#include <QFileInfo>

namespace drovenkel {

BackupScanResults BackupAnalysisRun::run(const Environment& environment, std::stop_token stop)
{
    const bool hasTimeMachine = QFileInfo::exists(environment.timeMachine.statusProgram);
    // Where no thread can be had, each is looked at when its result is taken.
    auto timeMachine = ThreadStart::async([&environment, hasTimeMachine, stop]() -> TMScanResult {
        // Without the status program the scanner is not run, and the empty result is reported
        // below as "not on this system".
        if (!hasTimeMachine)
            return {};
        return TimeMachineScanner(environment.timeMachine).scan(stop);
    });
    auto snapshots = ThreadStart::async([&environment, stop] {
        return APFSSnapshotScanner(environment.snapshots).scan(environment.snapshotVolume, stop);
    });
    const BackupScanCoordinator coordinator =
        environment.coordinator ? environment.coordinator() : BackupScanCoordinator::makeDefault();
    // Runs before either `get()`, so that waiting for the tasks does not delay it.
    BackupScanReport others = coordinator.scanAll(stop);

    BackupScanResults results;
    results.timeMachine = timeMachine.get();
    results.timeMachineChecked = hasTimeMachine;
    // Holds unless the program exists. Then the source counts as available, and only a denied
    // access or a timeout changes that; the error itself stays in `results.timeMachine`.
    SourceStatus timeMachineStatus = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.macOnly"));
    if (hasTimeMachine) {
        timeMachineStatus = SourceStatus::available();
        if (results.timeMachine.error == BackupScanError::accessDenied)
            timeMachineStatus = SourceStatus::accessDenied(QStringLiteral("backup.reason.timeMachinePreferences"),
                                                           environment.timeMachine.preferencesPath);
        else if (results.timeMachine.error == BackupScanError::timeout)
            timeMachineStatus = SourceStatus::timedOut(QStringLiteral("source.reason.toolTimedOut"),
                                                       QLatin1String(TimeMachineScanner::kToolName));
    }
    results.sources.push_back({QLatin1String(BackupSourceState::kTimeMachine), timeMachineStatus});
    APFSSnapshotScanner::Result snapshotResult = snapshots.get();
    results.snapshotGroups = std::move(snapshotResult.groups);
    results.sources.push_back({QLatin1String(BackupSourceState::kLocalSnapshots), snapshotResult.status});
    results.otherTools = std::move(others.entries);
    results.sources.insert(results.sources.end(), others.sources.begin(), others.sources.end());
    return results;
}

} // namespace drovenkel
