#pragma once

#include "analysis/backups/BackupEntry.h"
#include "analysis/backups/BackupHint.h"
#include "analysis/backups/BackupScanError.h"
#include "analysis/backups/BackupVolumes.h"
#include "analysis/backups/TMBackupStatus.h"
#include "analysis/backups/TimeMachineDestination.h"
#include "core/APFSSnapshotGroup.h"

#include <QUrl>
#include <optional>
#include <vector>

namespace drovenkel {

// The prioritised list of what to do about the backups, derived by fixed rules from one
// analysis. Where Time Machine was not checked (it does not exist on this system), nothing is
// said about Time Machine: no advice to turn it on or to grant access to its settings.
namespace BackupRecommendationEngine {

struct Environment {
    Date now = Date::now();
    // Tells whether two paths lie on one volume; the system's when empty.
    BackupVolumes::KeyReader volumeKey;
};

inline constexpr double kStaleSeconds = 2592000.0; // 30 days
inline constexpr double kAlmostFullRatio = 0.9;
inline constexpr qint64 kSnapshotHighCount = 20;

std::vector<BackupHint> hints(const std::vector<BackupEntry>& entries,
                              const std::vector<TimeMachineDestination>& destinations,
                              const std::vector<APFSSnapshotGroup>& snapshotGroups, const std::optional<QUrl>& scanRoot,
                              bool timeMachineChecked, bool backupCheckRan,
                              const std::optional<BackupScanError>& timeMachineError,
                              const std::optional<TMBackupStatus>& timeMachineStatus,
                              const std::optional<bool>& autoBackupEnabled, const Environment& environment = {});

// "FAT32", "MS-DOS FAT32", "ExFAT", "MS-DOS (FAT)", "MS-DOS (FAT32)", exactly.
bool isSlowFileSystem(const QString& name);

} // namespace BackupRecommendationEngine

} // namespace drovenkel
