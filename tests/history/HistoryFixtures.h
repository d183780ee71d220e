#pragma once

#include "history/StorageSnapshot2.h"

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

} // namespace drovenkel::testing
