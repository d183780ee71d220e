/*
 * Derives the comparison key of a snapshot and judges one key against another. The checks run in a
 * fixed order and the first mismatch is the reason reported, so reordering them changes what a
 * caller is told. The measuring time is carried in the key but plays no part in the judgement.
 */
#include "history/SnapshotComparisonKey.h"

#include "history/StorageSnapshot2.h"

namespace drovenkel {

SnapshotComparisonKey SnapshotComparisonKey::of(const StorageSnapshot2& snapshot)
{
    SnapshotComparisonKey key;
    key.scopeID = snapshot.scopeID;
    key.accountingSchema = snapshot.schemaVersion;
    key.taxonomyID = snapshot.packID + QLatin1Char('@') + snapshot.packVersion;
    key.measuredAt = snapshot.timestamp;
    // Without coverage the volume, scanner scope and fingerprint stay unset, which incompatibility
    // reports as missingCoverage.
    if (const auto& coverage = snapshot.coverage) {
        if (const auto& volume = coverage->volumeIdentity)
            key.volumeID = volume->volumeKey();
        key.scannerScope = coverage->scannerScope;
        // The counts are part of the text, so two scans of the same folder with 3 and 4 skipped
        // items are not comparable.
        key.coverageFingerprint = QStringList{coverage->scopeID,
                                              rawValue(coverage->scannerScope),
                                              rawValue(coverage->confidence()),
                                              QString::number(coverage->skippedCount),
                                              QString::number(coverage->permissionDeniedCount)}
                                      .join(QLatin1Char('|'));
    }
    return key;
}

std::optional<SnapshotSeriesUnavailableReason> SnapshotComparisonKey::incompatibility(
    const SnapshotComparisonKey& other, const SnapshotTaxonomyMigrations& allowedMigrations) const
{
    using R = SnapshotSeriesUnavailableReason;
    if (keyVersion != other.keyVersion || accountingSchema != other.accountingSchema)
        return R::differentAccountingSchema;
    // Must come before the comparisons below: two unset optionals compare equal, so two snapshots
    // without coverage would otherwise pass as matching.
    if (!scannerScope || !other.scannerScope || !coverageFingerprint || !other.coverageFingerprint)
        return R::missingCoverage;
    if (scopeID != other.scopeID || scannerScope != other.scannerScope)
        return R::differentScope;
    // An unknown volume on either side is accepted; only two known and different volumes are
    // refused.
    if (volumeID && other.volumeID && *volumeID != *other.volumeID)
        return R::differentVolume;
    if (coverageFingerprint != other.coverageFingerprint)
        return R::differentCoverage;
    if (taxonomyID == other.taxonomyID)
        return std::nullopt;
    // The pair is ordered from the other key to this reference. With {p@1, p@2} allowed, a p@1
    // snapshot passes against a p@2 reference, but not the reverse.
    if (allowedMigrations.contains({other.taxonomyID, taxonomyID}))
        return std::nullopt;
    return R::differentTaxonomy;
}

} // namespace drovenkel
