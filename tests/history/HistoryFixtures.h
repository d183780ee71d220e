#pragma once

#include "history/StorageSnapshot2.h"
#include "platform/UuidText.h"

#include <vector>

namespace drovenkel::testing {

// Midnight UTC of a day in 2026, in seconds since the reference date.
inline constexpr double kMidnight = 9259.0 * 86400.0;

// A snapshot of one folder with full coverage, taken at noon UTC of day `day`.
inline StorageSnapshot2 snapshotOnDay(double day, qint64 totalBytes = 1000)
{
    StorageSnapshot2 s;
    s.id = newUuid();
    s.timestamp = Date(kMidnight + day * 86400.0 + 43200.0);
    s.appVersion = QStringLiteral("1.16.11");
    s.packID = QStringLiteral("drovenkel.core");
    s.packVersion = QStringLiteral("1.0.0");
    s.scopeID = QStringLiteral("1a47e90b");
    s.totalBytes = totalBytes;
    s.objectAggregates = {{QStringLiteral("npm.cache"), totalBytes}};
    ScanCoverage c;
    c.scopeID = s.scopeID;
    c.timestamp = s.timestamp;
    c.totalBytes = totalBytes;
    c.skippedCount = 2;
    c.permissionDeniedCount = 0;
    c.scannerScope = ScannerScope::direct;
    c.volumeIdentity = VolumeIdentity(QStringLiteral("5E1D7D3A-0000-4000-8000-000000000001"), QStringLiteral("Data"),
                                      std::nullopt, true);
    s.coverage = c;
    return s;
}

// The same snapshot holding exactly these aggregates, the total their sum.
inline StorageSnapshot2 holding(StorageSnapshot2 s, std::vector<ObjectAggregate> aggregates)
{
    s.objectAggregates = std::move(aggregates);
    s.totalBytes = StorageSnapshot2::totalOf(s.objectAggregates);
    return s;
}

inline ObjectAggregate aggregate(const char* id, qint64 bytes,
                                 KnowledgeRecoverability recoverability = KnowledgeRecoverability::unknown)
{
    return {QString::fromLatin1(id), bytes, recoverability};
}

} // namespace drovenkel::testing
