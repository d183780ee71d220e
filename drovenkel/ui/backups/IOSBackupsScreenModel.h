#pragma once

#include "core/IOSBackupEntry.h"
#include "core/OnDemandAnalysisState.h"
#include "platform/SourceStatus.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// What the device-backups screen shows (no widgets).
namespace IOSBackupsScreenModel {

enum class Content {
    storeBuild,      // the store build: one notice, no header
    results,         // the cards (with the error strip after a failed repeat)
    neverAnalyzed,   // nothing looked for yet
    running,         // the first search runs
    noBackups,         // looked, and the folder holds no backup
    sourceUnavailable, // looked, but the folder is not there, may not be read, or no backup in it could be read
    failed,            // the search failed without earlier results
};

// `status` is that of the last search that completed; `hasCompletedBefore` whether one did.
// A cancel leaves the state idle when the list is empty; once a search has completed, the
// screen keeps showing what that search found instead of "not looked for yet".
Content content(bool isDirectBuild, const std::vector<IOSBackupEntry>& entries, const OnDemandAnalysisState& state,
                const std::optional<SourceStatus>& status, bool hasCompletedBefore);
bool showsErrorStrip(const std::vector<IOSBackupEntry>& entries, const OnDemandAnalysisState& state);
// Results that miss backups that could not be read: the reason, else none.
std::optional<SourceStatus> partialResultStatus(const std::vector<IOSBackupEntry>& entries,
                                                const std::optional<SourceStatus>& status);
// The start button's key, or none while the search runs (then progress and cancel show).
std::optional<QString> startButtonKey(const std::vector<IOSBackupEntry>& entries, const OnDemandAnalysisState& state);
// Sizes added up; the sum saturates and ignores negative sizes.
qint64 totalSize(const std::vector<IOSBackupEntry>& entries);

// The model name of a device identifier ("iPhone15,2" → "iPhone 14 Pro"); an identifier the
// table does not know is returned as it is.
QString deviceModelName(const QString& productType);
// "iOS 18.1 · iPhone 14 Pro", either part alone, or empty.
QString detailLine(const IOSBackupEntry& entry);

} // namespace IOSBackupsScreenModel
} // namespace drovenkel
