/*
 * Checks how SnapshotTimeSeries picks, from an unordered list, the snapshots that can be compared
 * with the newest one. Snapshots of the same moment are first reduced to one, the newest survivor
 * becomes the reference, and what is incompatible with it drops out; the rest comes back oldest
 * first. If the reference has no coverage, the series is unavailable. The tests compare ids, so
 * they check both the selection and the order.
 */
#include "history/SnapshotTimeSeries.h"
#include "HistoryFixtures.h"
#include "platform/UuidText.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace drovenkel;
using drovenkel::testing::snapshotOnDay;

namespace {

std::vector<QUuid> ids(const std::vector<StorageSnapshot2>& list)
{
    std::vector<QUuid> out;
    for (const auto& s : list)
        out.push_back(s.id);
    return out;
}

// Fixes the id where it decides between snapshots of the same moment. The text has to be a valid
// UUID, because the parsed value is dereferenced unchecked.
StorageSnapshot2 withId(StorageSnapshot2 s, const char* uuid)
{
    s.id = *uuidFromText(QString::fromLatin1(uuid));
    return s;
}

} // namespace

TEST(SnapshotTimeSeries, EmptyAndSingle)
{
    // No input is not a failure: the series is available and empty, unlike one whose newest
    // snapshot has no coverage.
    const auto empty = SnapshotTimeSeries::comparableSeries({});
    EXPECT_TRUE(empty.isAvailable());
    EXPECT_TRUE(empty.series.empty());

    const auto one = snapshotOnDay(0);
    EXPECT_EQ(ids(SnapshotTimeSeries::comparableSeries({one}).series), ids({one}));
}

TEST(SnapshotTimeSeries, KeepsWhatIsComparableWithTheNewestWhateverTheInputOrder)
{
    auto a = snapshotOnDay(0);
    auto otherFolder = snapshotOnDay(1);
    otherFolder.scopeID = QStringLiteral("2a0c975e");
    auto noCoverage = snapshotOnDay(2);
    // Not the newest, so its missing coverage removes just this snapshot and not the whole series.
    noCoverage.coverage.reset();
    auto b = snapshotOnDay(3);
    auto otherPack = snapshotOnDay(4);
    otherPack.packVersion = QStringLiteral("2.0.0");
    auto newest = snapshotOnDay(5);

    std::vector<StorageSnapshot2> input{newest, otherPack, a, b, noCoverage, otherFolder};
    const auto expected = ids({a, b, newest});
    // Three rounds, each moved on by two of the six places, try three input orders and leave the
    // list as it was at the start.
    for (int i = 0; i < 3; ++i) {
        const auto r = SnapshotTimeSeries::comparableSeries(input);
        ASSERT_TRUE(r.isAvailable());
        EXPECT_EQ(ids(r.series), expected);
        std::rotate(input.begin(), input.begin() + 2, input.end());
    }

    // The pack change becomes acceptable with the migration to the newest pack... which is
    // the other way round here: the newest has 1.0.0, so only 2.0.0 -> 1.0.0 lets it in.
    const auto migrated = SnapshotTimeSeries::comparableSeries(
        input, {{QStringLiteral("drovenkel.core@2.0.0"), QStringLiteral("drovenkel.core@1.0.0")}});
    // The other pack takes its place by time, day 4 between 3 and 5. The migration does not help
    // the other folder or the snapshot without coverage.
    EXPECT_EQ(ids(migrated.series), ids({a, b, otherPack, newest}));
}

TEST(SnapshotTimeSeries, NewestWithoutCoverageMakesTheSeriesUnavailable)
{
    auto newest = snapshotOnDay(9);
    newest.coverage.reset();
    // Both older snapshots are comparable with each other, yet the engine must not fall back to
    // them.
    const auto r = SnapshotTimeSeries::comparableSeries({snapshotOnDay(1), snapshotOnDay(2), newest});
    EXPECT_EQ(r.unavailable, SnapshotSeriesUnavailableReason::missingCoverage);
    EXPECT_TRUE(r.series.empty());
}

TEST(SnapshotTimeSeries, OneSnapshotPerMomentTheGreatestIdWins)
{
    const auto first = snapshotOnDay(0);
    auto low = withId(snapshotOnDay(1), "00000000-0000-4000-8000-000000000001");
    auto high = withId(snapshotOnDay(1), "F0000000-0000-4000-8000-000000000001");
    const auto newest = snapshotOnDay(2);

    // The greater id comes first here and last in the next check, so neither "first wins" nor
    // "last wins" would pass both.
    EXPECT_EQ(ids(SnapshotTimeSeries::comparableSeries({high, first, newest, low}).series), ids({first, high, newest}));

    // The winner of the moment is incompatible: neither of the two stays.
    high.scopeID = QStringLiteral("2a0c975e");
    // Duplicates are removed before compatibility is checked. The other way round, the lower twin
    // would be left alone at its moment and stay in.
    EXPECT_EQ(ids(SnapshotTimeSeries::comparableSeries({low, first, newest, high}).series), ids({first, newest}));

    // At the newest moment the survivor is the reference; its missing coverage decides.
    auto twinLow = withId(snapshotOnDay(2), "00000000-0000-4000-8000-000000000002");
    auto twinHigh = withId(snapshotOnDay(2), "F0000000-0000-4000-8000-000000000002");
    twinHigh.coverage.reset();
    // The lower twin does have coverage, but it has already lost to the higher id and cannot stand
    // in as the reference.
    EXPECT_EQ(SnapshotTimeSeries::comparableSeries({first, twinLow, twinHigh}).unavailable,
              SnapshotSeriesUnavailableReason::missingCoverage);
}

TEST(SnapshotTimeSeries, AStoredSnapshotFromTheFutureBecomesTheReference)
{
    auto justTaken = snapshotOnDay(5);
    // This makes the new snapshot incompatible with the stored ones. Since day 6 is later than day
    // 5, the stored one is the reference and the snapshot just taken is the one that drops out.
    justTaken.coverage->skippedCount = 9; // differs from the stored ones
    const auto stored1 = snapshotOnDay(1);
    const auto storedLater = snapshotOnDay(6); // clock was set back since
    EXPECT_EQ(ids(SnapshotTimeSeries::comparableSeries({justTaken, stored1, storedLater}).series),
              ids({stored1, storedLater}));
}
