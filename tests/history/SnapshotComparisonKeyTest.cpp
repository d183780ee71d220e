/*
 * Derives a SnapshotComparisonKey from a fixture snapshot and checks which differences make two
 * snapshots incomparable. Each difference is tried alone on a copy of one reference, and the
 * reason must match, which also fixes the order of the checks. Taxonomy changes can be allowed
 * through migrations, and those work in one direction only.
 */
#include "history/SnapshotComparisonKey.h"
#include "HistoryFixtures.h"
#include "platform/UuidText.h"

#include <functional>
#include <gtest/gtest.h>

using namespace drovenkel;
using drovenkel::testing::snapshotOnDay;
using SeriesReason = SnapshotSeriesUnavailableReason;

TEST(SnapshotComparisonKey, KeyOfASnapshot)
{
    auto s = snapshotOnDay(0);
    // Two different numbers, so that swapped counts would show up in the fingerprint.
    s.coverage->skippedCount = 7;
    s.coverage->permissionDeniedCount = 3;
    const auto key = SnapshotComparisonKey::of(s);
    EXPECT_EQ(key.keyVersion, 1);
    EXPECT_EQ(key.volumeID, QStringLiteral("5E1D7D3A-0000-4000-8000-000000000001"));
    EXPECT_EQ(key.scannerScope, ScannerScope::direct);
    // The last two parts are the skipped and the denied count. The volume is not in here; it has a
    // field of its own in the key and is compared separately.
    EXPECT_EQ(key.coverageFingerprint, QStringLiteral("1a47e90b|direct|moderate|7|3"));
    EXPECT_EQ(key.accountingSchema, 2);
    EXPECT_EQ(key.taxonomyID, QStringLiteral("drovenkel.core@1.0.0"));
    EXPECT_EQ(key.measuredAt, s.timestamp);

    // A volume identity without any identifier still gives the text "unknown", whereas no identity
    // at all gives no value.
    s.coverage->volumeIdentity = VolumeIdentity(std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_EQ(SnapshotComparisonKey::of(s).volumeID, QStringLiteral("unknown"));
    s.coverage->volumeIdentity.reset();
    EXPECT_FALSE(SnapshotComparisonKey::of(s).volumeID);

    // Without coverage there is nothing to fill these three fields from, and such a key is not
    // even compatible with itself.
    s.coverage.reset();
    const auto bare = SnapshotComparisonKey::of(s);
    EXPECT_FALSE(bare.volumeID);
    EXPECT_FALSE(bare.scannerScope);
    EXPECT_FALSE(bare.coverageFingerprint);
    EXPECT_EQ(bare.incompatibility(bare), SeriesReason::missingCoverage); // even against itself
}

TEST(SnapshotComparisonKey, CompatibilityRulesInOrder)
{
    struct Case {
        const char* name;
        // Applied to a fresh copy of the reference, so that changes do not add up from case to
        // case.
        std::function<void(StorageSnapshot2&)> changeOther;
        std::optional<SeriesReason> expected;
    };
    // Where two rules could apply, the earlier one names the reason. A different schema wins over
    // missing coverage, and a different scanner scope is reported as scope although it also
    // appears in the fingerprint. A volume known on one side only is no obstacle; two known
    // volumes have to agree.
    const std::vector<Case> cases = {
        {"identical but later", [](auto& s) { s.timestamp = s.timestamp.addingSeconds(3600); }, std::nullopt},
        {"schema beats missing coverage", [](auto& s) { s.schemaVersion = 3; s.coverage.reset(); }, SeriesReason::differentAccountingSchema},
        {"no coverage", [](auto& s) { s.coverage.reset(); }, SeriesReason::missingCoverage},
        {"other folder, same figures", [](auto& s) { s.scopeID = QStringLiteral("2a0c975e"); }, SeriesReason::differentScope},
        {"store build", [](auto& s) { s.coverage->scannerScope = ScannerScope::appStore; }, SeriesReason::differentScope},
        {"other volume", [](auto& s) { s.coverage->volumeIdentity->volumeUUID = QStringLiteral("OTHER"); }, SeriesReason::differentVolume},
        {"volume unknown on one side", [](auto& s) { s.coverage->volumeIdentity.reset(); }, std::nullopt},
        {"one more skipped directory", [](auto& s) { s.coverage->skippedCount += 1; }, SeriesReason::differentCoverage},
        {"same grade, other denied count",
         [](auto& s) { s.coverage->permissionDeniedCount = 4; }, SeriesReason::differentCoverage},
        {"other pack version", [](auto& s) { s.packVersion = QStringLiteral("0.9.0"); }, SeriesReason::differentTaxonomy},
        {"other pack id", [](auto& s) { s.packID = QStringLiteral("other"); }, SeriesReason::differentTaxonomy},
    };
    auto reference = snapshotOnDay(10);
    // A count other than 4, so that the "other denied count" case really differs from the
    // reference while the coverage grade stays the same.
    reference.coverage->permissionDeniedCount = 1;
    for (const auto& c : cases) {
        auto other = reference;
        // The copy gets its own id, as a second snapshot would have; the id must not affect the
        // result.
        other.id = newUuid();
        c.changeOther(other);
        EXPECT_EQ(SnapshotComparisonKey::of(reference).incompatibility(SnapshotComparisonKey::of(other)), c.expected)
            << c.name;
    }

    auto later = reference;
    later.timestamp = later.timestamp.addingSeconds(1);
    EXPECT_TRUE(reference.isComparable(later));
    // The keys hold the time of measurement, so comparable snapshots still have unequal keys. Use
    // incompatibility() or isComparable() for the question, not ==.
    EXPECT_NE(SnapshotComparisonKey::of(reference), SnapshotComparisonKey::of(later));
}

TEST(SnapshotComparisonKey, TaxonomyMigrationsAreDirected)
{
    auto older = snapshotOnDay(0);
    older.packVersion = QStringLiteral("A");
    auto newer = snapshotOnDay(1);
    newer.packVersion = QStringLiteral("B");
    const auto ref = SnapshotComparisonKey::of(newer);
    const auto other = SnapshotComparisonKey::of(older);
    // The texts must match the key's taxonomyID exactly, pack id and version joined by "@".
    const SnapshotTaxonomyMigration forward{QStringLiteral("drovenkel.core@A"), QStringLiteral("drovenkel.core@B")};
    const SnapshotTaxonomyMigration backward{forward.to, forward.from};

    EXPECT_EQ(ref.incompatibility(other), SeriesReason::differentTaxonomy);
    // The migration has to lead from the other snapshot's taxonomy to that of the reference, here
    // from A to B. The reversed pair below changes nothing.
    EXPECT_TRUE(ref.isCompatible(other, {forward}));
    EXPECT_EQ(ref.incompatibility(other, {backward}), SeriesReason::differentTaxonomy);
}
