/*
 * Condenses a finished scan into a few figures, judges from them how complete the scan was and
 * whether two scans may be compared, and converts the record to and from JSON. The constructor
 * reduces the list of skipped directories to two counts, and confidence() later works from the
 * permission count alone.
 */
#include "core/ScanCoverage.h"

#include "core/StablePathFingerprint.h"
#include "core/JsonCoding.h"

namespace drovenkel {

ScanCoverage::ScanCoverage(const std::optional<QUrl>& root, Date timestamp, qint64 totalBytes,
                           const std::vector<SkippedDirectory>& skipped, ScannerScope scannerScope,
                           std::optional<VolumeIdentity> volumeIdentity)
    : scopeID(stablePathFingerprint(root)), timestamp(timestamp), totalBytes(totalBytes),
      skippedCount(static_cast<qint64>(skipped.size())), scannerScope(scannerScope),
      volumeIdentity(std::move(volumeIdentity))
{
    // The count starts from its member default of 0 and is a subset of skippedCount: seven skipped
    // directories, two of them refused, give 7 and 2.
    for (const auto& s : skipped)
        if (isPermissionDenied(s.reason))
            ++permissionDeniedCount;
}

CoverageConfidence ScanCoverage::confidence() const
{
    if (permissionDeniedCount == 0)
        return CoverageConfidence::high;
    if (permissionDeniedCount >= 1 && permissionDeniedCount <= 4)
        return CoverageConfidence::moderate;
    return CoverageConfidence::limited;
}

bool ScanCoverage::isComparable(const ScanCoverage& other) const
{
    if (scannerScope != other.scannerScope)
        return false;
    // The volume key decides alone when both sides have one, so scans of different roots on one
    // volume are comparable. If either side lacks it, the scopes must match.
    if (volumeIdentity && other.volumeIdentity)
        return volumeIdentity->volumeKey() == other.volumeIdentity->volumeKey();
    return scopeID == other.scopeID;
}

void to_json(Json& j, const ScanCoverage& c)
{
    j = Json::object();
    j["scopeID"] = encode(c.scopeID);
    j["timestamp"] = encode(c.timestamp);
    j["totalBytes"] = c.totalBytes;
    j["skippedCount"] = c.skippedCount;
    j["permissionDeniedCount"] = c.permissionDeniedCount;
    j["scannerScope"] = encode(c.scannerScope);
    putOptional(j, "volumeIdentity", c.volumeIdentity);
}

void from_json(const Json& j, ScanCoverage& c)
{
    c.scopeID = required<QString>(j, "scopeID");
    c.timestamp = required<Date>(j, "timestamp");
    c.totalBytes = required<qint64>(j, "totalBytes");
    c.skippedCount = required<qint64>(j, "skippedCount");
    c.permissionDeniedCount = required<qint64>(j, "permissionDeniedCount");
    c.scannerScope = required<ScannerScope>(j, "scannerScope");
    c.volumeIdentity = optional<VolumeIdentity>(j, "volumeIdentity");
}

} // namespace drovenkel
