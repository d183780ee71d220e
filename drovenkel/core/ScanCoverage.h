#pragma once

#include "core/CoverageConfidence.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "core/ScannerScope.h"
#include "core/SkippedDirectory.h"
#include "core/VolumeIdentity.h"
#include "platform/Date.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace drovenkel {

// What one scan covered: its scope, when, the bytes it accounted to knowledge objects, how
// many directories it skipped (and how many for lack of permission), which build scanned and
// on which volume. Comparisons between scans derive their trust from it.
struct ScanCoverage {
    QString scopeID; // stablePathFingerprint of the scan root
    Date timestamp;
    qint64 totalBytes = 0;
    qint64 skippedCount = 0;
    qint64 permissionDeniedCount = 0;
    ScannerScope scannerScope = ScannerScope::direct;
    std::optional<VolumeIdentity> volumeIdentity;

    ScanCoverage() = default;
    ScanCoverage(QString scopeID, Date timestamp, qint64 totalBytes, qint64 skippedCount,
                 qint64 permissionDeniedCount, ScannerScope scannerScope, std::optional<VolumeIdentity> volumeIdentity)
        : scopeID(std::move(scopeID)), timestamp(timestamp), totalBytes(totalBytes), skippedCount(skippedCount),
          permissionDeniedCount(permissionDeniedCount), scannerScope(scannerScope),
          volumeIdentity(std::move(volumeIdentity)) {}
    // From a finished scan: counts all skipped directories and those refused for permission.
    ScanCoverage(const std::optional<QUrl>& root, Date timestamp, qint64 totalBytes,
                 const std::vector<SkippedDirectory>& skipped, ScannerScope scannerScope,
                 std::optional<VolumeIdentity> volumeIdentity);

    // high without permission refusals, moderate with 1 to 4, limited otherwise.
    CoverageConfidence confidence() const;
    // Seconds from the time stamp to `now` (negative for a time stamp in the future).
    double age(Date now = Date::now()) const { return now.secondsSince(timestamp); }
    // Same build, and the same volume when both know theirs, else the same scope.
    bool isComparable(const ScanCoverage& other) const;

    bool operator==(const ScanCoverage&) const = default;
};

void to_json(Json& j, const ScanCoverage& c);
void from_json(const Json& j, ScanCoverage& c);

} // namespace drovenkel
