#pragma once

#include "history/SnapshotSeriesUnavailableReason.h"
#include "history/SnapshotTaxonomyMigration.h"
#include "history/StorageSnapshot2.h"

#include <optional>
#include <vector>

namespace drovenkel {

namespace SnapshotTimeSeries {

// The series, oldest first with strictly increasing time stamps, or why there is none.
struct Result {
    std::vector<StorageSnapshot2> series;
    std::optional<SnapshotSeriesUnavailableReason> unavailable;

    bool isAvailable() const { return !unavailable; }
};

// The same series as positions into the input, for callers that only read it.
struct Positions {
    std::vector<size_t> series;
    std::optional<SnapshotSeriesUnavailableReason> unavailable;

    bool isAvailable() const { return !unavailable; }
};

// One snapshot per moment, all comparable with the newest one. Input order does not matter;
// the only failure is `missingCoverage` of the newest snapshot.
Result comparableSeries(std::vector<StorageSnapshot2> snapshots, const SnapshotTaxonomyMigrations& allowedMigrations = {});
Positions comparablePositions(const std::vector<StorageSnapshot2>& snapshots,
                              const SnapshotTaxonomyMigrations& allowedMigrations = {});

} // namespace SnapshotTimeSeries
} // namespace drovenkel
