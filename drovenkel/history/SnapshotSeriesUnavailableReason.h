#pragma once

namespace drovenkel {

// Why two snapshots may not be compared, or why a series is unavailable.
enum class SnapshotSeriesUnavailableReason {
    missingCoverage,
    differentScope,
    differentVolume,
    differentCoverage,
    differentAccountingSchema,
    differentTaxonomy,
    nonPositivePeriod,
};

} // namespace drovenkel
