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
inline constexpr qint64 maxSnapshotFileBytes = 8'388'608;
inline constexpr qint64 maxScanCacheBytes = 26'214'400;
inline constexpr qint64 maxSearchIndexBytes = 268'435'456;
inline constexpr qint64 maxHashCacheBytes = 67'108'864;

} // namespace PersistencePolicy
} // namespace drovenkel
