/*
 * Builds snapshots, answers small queries on them and converts them to and from JSON. make stamps
 * a new snapshot with the current schema version, while from_json keeps the version that was
 * stored. That difference matters to isComparable, which refuses snapshots of different schema
 * versions through their comparison keys.
 */
#include "history/StorageSnapshot2.h"

#include "core/SaturatingMath.h"
#include "core/StablePathFingerprint.h"
#include "history/SnapshotComparisonKey.h"
#include "core/JsonCoding.h"

namespace drovenkel {

// The scan root serves only to derive scopeID and is not stored in the snapshot, so scanRoot stays
// unset here. totalBytes is taken as given and not checked against the aggregates.
StorageSnapshot2 StorageSnapshot2::make(QUuid id, Date timestamp, QString appVersion, QString packID,
                                        QString packVersion, const std::optional<QUrl>& scanRoot, qint64 totalBytes,
                                        std::vector<ObjectAggregate> objectAggregates,
                                        std::optional<ScanCoverage> coverage, std::optional<qint64> diskAvailable,
                                        std::optional<qint64> diskCapacity)
{
    StorageSnapshot2 s;
    s.id = id;
    s.schemaVersion = kCurrentSchemaVersion;
    s.timestamp = timestamp;
    s.appVersion = std::move(appVersion);
    s.packID = std::move(packID);
    s.packVersion = std::move(packVersion);
    s.scopeID = stablePathFingerprint(scanRoot);
    s.totalBytes = totalBytes;
    s.objectAggregates = std::move(objectAggregates);
    s.coverage = std::move(coverage);
    s.diskAvailable = diskAvailable;
    s.diskCapacity = diskCapacity;
    return s;
}

// No taxonomy migrations are passed, so pack ID and version must match exactly. This also makes
// the answer the same whichever snapshot is asked.
bool StorageSnapshot2::isComparable(const StorageSnapshot2& other) const
{
    return SnapshotComparisonKey::of(*this).isCompatible(SnapshotComparisonKey::of(other));
}

// A linear search that returns a copy of the first match, so changing the result leaves the
// snapshot as it was.
std::optional<ObjectAggregate> StorageSnapshot2::aggregate(const QString& objectID) const
{
    for (const auto& a : objectAggregates)
        if (a.objectID == objectID)
            return a;
    return std::nullopt;
}

// Saturates at each step, so a huge sum stays at the limit instead of overflowing. No aggregates
// give 0.
qint64 StorageSnapshot2::totalOf(const std::vector<ObjectAggregate>& aggregates)
{
    qint64 total = 0;
    for (const auto& a : aggregates)
        total = saturatingAdd(total, a.bytes);
    return total;
}

// The key names are the stored format and must match those read in from_json; renaming one here
// alone would leave stored snapshots and the reader out of step.
void to_json(Json& j, const StorageSnapshot2& s)
{
    j = Json::object();
    j["id"] = encode(s.id);
    j["schemaVersion"] = s.schemaVersion;
    j["timestamp"] = encode(s.timestamp);
    j["appVersion"] = encode(s.appVersion);
    j["packID"] = encode(s.packID);
    j["packVersion"] = encode(s.packVersion);
    j["scopeID"] = encode(s.scopeID);
    putOptional(j, "scanRoot", s.scanRoot);
    j["totalBytes"] = s.totalBytes;
    j["objectAggregates"] = encode(s.objectAggregates);
    putOptional(j, "coverage", s.coverage);
    putOptional(j, "diskAvailable", s.diskAvailable);
    putOptional(j, "diskCapacity", s.diskCapacity);
}

void from_json(const Json& j, StorageSnapshot2& s)
{
    s.id = required<QUuid>(j, "id");
    s.schemaVersion = required<qint64>(j, "schemaVersion");
    s.timestamp = required<Date>(j, "timestamp");
    s.appVersion = required<QString>(j, "appVersion");
    s.packID = required<QString>(j, "packID");
    s.packVersion = required<QString>(j, "packVersion");
    s.scopeID = required<QString>(j, "scopeID");
    // Read for stored snapshots that carry a root, although make never sets one; the forecast
    // takes its scan root from this field.
    s.scanRoot = optional<QUrl>(j, "scanRoot");
    s.totalBytes = required<qint64>(j, "totalBytes");
    s.objectAggregates = required<std::vector<ObjectAggregate>>(j, "objectAggregates");
    s.coverage = optional<ScanCoverage>(j, "coverage");
    s.diskAvailable = optional<qint64>(j, "diskAvailable");
    s.diskCapacity = optional<qint64>(j, "diskCapacity");
}

} // namespace drovenkel
