#pragma once

#include <QtGlobal>

namespace drovenkel {

// The persistence limits in one place.
namespace PersistencePolicy {

// Maximum age of the scan cache; the loaders pass it as 720 hours.
inline constexpr int scanCacheMaxAgeDays = 30;
inline constexpr int scanCacheMaxAgeHours = scanCacheMaxAgeDays * 24;
// Time window of stored and loaded snapshots.
inline constexpr int snapshotRetentionDays = 90;
// Most entries kept in "storage-snapshots2.json"; also the limit callers pass when loading.
inline constexpr int maxSnapshotCount = 90;
// The program's own files: budgets far above what they reach for a large home (90 snapshots
// of it, its caches), so that a history or cache that grew is never taken for damage.
inline constexpr qint64 maxSnapshotFileBytes = 268'435'456;
inline constexpr qint64 maxScanCacheBytes = 268'435'456;
inline constexpr qint64 maxSearchIndexBytes = 268'435'456;
inline constexpr qint64 maxHashCacheBytes = 536'870'912;

} // namespace PersistencePolicy
} // namespace drovenkel
