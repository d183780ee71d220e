#pragma once

#include "core/ScanCoverage.h"
#include "history/SnapshotSeriesUnavailableReason.h"
#include "history/SnapshotTaxonomyMigration.h"
#include "platform/Date.h"

#include <QString>
#include <optional>

namespace drovenkel {

struct StorageSnapshot2;

// What two snapshots must share to be compared: folder, scanner scope, volume, coverage
// figures, accounting schema and knowledge taxonomy. Derived on demand, never stored.
struct SnapshotComparisonKey {
    static constexpr int kCurrentKeyVersion = 1;

    int keyVersion = kCurrentKeyVersion;
    std::optional<QString> volumeID;
    QString scopeID;
    std::optional<ScannerScope> scannerScope;
    std::optional<QString> coverageFingerprint;
    qint64 accountingSchema = 0;
    QString taxonomyID;
    Date measuredAt;

    static SnapshotComparisonKey of(const StorageSnapshot2& snapshot);

    // Judges `other` against this key as the reference (the newer snapshot's key). Nothing
    // means compatible. `allowedMigrations` lists accepted taxonomy changes, old to new.
    std::optional<SnapshotSeriesUnavailableReason> incompatibility(
        const SnapshotComparisonKey& other, const SnapshotTaxonomyMigrations& allowedMigrations = {}) const;
    bool isCompatible(const SnapshotComparisonKey& other, const SnapshotTaxonomyMigrations& allowedMigrations = {}) const
    {
        return !incompatibility(other, allowedMigrations);
    }

    bool operator==(const SnapshotComparisonKey&) const = default;
};

} // namespace drovenkel
