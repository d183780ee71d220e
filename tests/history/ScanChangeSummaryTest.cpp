/*
 * Turns hand-made growth records into a ScanChangeSummary and checks its order, its lists, its
 * counts and its net change. A comparison that yields no summary must yield a reason instead, and
 * the two functions are checked against the same results. The last test hands summaries to
 * StorageHotspotDetector, which picks the grown records whose daily rate is high enough. The
 * records differ in id, rule and delta and share their other figures, so the expected lists can be
 * written as ids.
 */
#include "history/ScanChangeSummary.h"
#include "history/StorageHotspotDetector.h"
#include "platform/UuidText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;

namespace {

// The two ends of the range show whether sums and rates stop at the limit instead of wrapping
// round.
constexpr qint64 kMaxDelta = std::numeric_limits<qint64>::max();
constexpr qint64 kMinDelta = std::numeric_limits<qint64>::min();

// The rule alone says what kind of change a record is; nothing here ties the sign of the delta to
// it, so callers have to pass a matching pair. The relative growth and the recoverability are
// fixed values that the hotspot test expects to find again.
GrowthRecord rec(const char* id, const char* rule, qint64 delta)
{
    GrowthRecord r;
    r.id = newUuid();
    r.objectID = QString::fromLatin1(id);
    r.objectDisplayName = r.objectID;
    r.ruleID = QString::fromLatin1(rule);
    r.deltaBytes = delta;
    r.deltaRelative = 0.5;
    r.recoverability = KnowledgeRecoverability::regenerates;
    return r;
}

// Dereferences the optional without a check, so the records must be ones that yield a summary. The
// period is in seconds, one day by default.
ScanChangeSummary summaryOf(std::vector<GrowthRecord> records, double period = 86400)
{
    return *ScanChangeSummary::fromComparison(
        GrowthAnalysis::Records{std::move(records), period, CoverageConfidence::moderate}, Date(1000));
}

// Keeps the order, so comparing the result checks the sorting as well as the selection.
QStringList ids(const std::vector<GrowthRecord>& records)
{
    QStringList out;
    for (const auto& r : records)
        out << r.objectID;
    return out;
}

} // namespace

TEST(ScanChangeSummary, SummaryOrAReasonForEveryOutcome)
{
    using I = GrowthAnalysis::Incompatibility;
    using U = ScanChangeSummary::Unavailability;
    // Declared as the general result type because the same value goes to both functions below,
    // which must agree on it.
    const GrowthAnalysis::ComparisonResult records =
        GrowthAnalysis::Records{{rec("a", "grew", 100), rec("b", "shrunk", -300), rec("c", "appeared", 200)}, 7200,
                                CoverageConfidence::moderate};
    const auto summary = ScanChangeSummary::fromComparison(records, Date(1000));
    ASSERT_TRUE(summary);
    // Sorted by the size of the change without its sign: 300, 200, 100. The input order was a, b,
    // c.
    EXPECT_EQ(ids(summary->records), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(summary->period, 7200);
    EXPECT_EQ(summary->minCoverage, CoverageConfidence::moderate);
    EXPECT_EQ(summary->generatedAt, Date(1000));
    // A result gives a summary or a reason, never both; the rows below show the other side.
    EXPECT_FALSE(ScanChangeSummary::unavailabilityFor(records));

    // Three different incompatibilities share one reason, while an empty comparison has its own.
    // None of these rows gives noComparableSnapshot, so that value is checked through its key
    // alone.
    const std::pair<GrowthAnalysis::ComparisonResult, U> unavailable[] = {
        {I::differentTaxonomy, U::incompatibleScope},
        {I::missingCoverage, U::incompatibleScope},
        {I::nonPositivePeriod, U::incompatibleScope},
        {GrowthAnalysis::Empty{}, U::noData},
    };
    for (const auto& [result, reason] : unavailable) {
        EXPECT_FALSE(ScanChangeSummary::fromComparison(result));
        EXPECT_EQ(ScanChangeSummary::unavailabilityFor(result), reason);
    }
    // This key ends in noSnapshot, not in the enumerator's name, so the keys cannot be derived
    // from the names.
    EXPECT_EQ(localizationKey(U::noComparableSnapshot), "changes.since.unavailable.noSnapshot");
    EXPECT_EQ(localizationKey(U::incompatibleScope), "changes.since.unavailable.incompatibleScope");
    EXPECT_EQ(localizationKey(U::noData), "changes.since.unavailable.noData");
}

// Whether there are changes depends on the rule and not on the delta: both records moved a little
// and still count as stable. The net change includes them all the same, 10 - 3 = 7.
TEST(ScanChangeSummary, OnlyStableRecordsAreNoChange)
{
    const auto s = summaryOf({rec("a", "stable", 10), rec("b", "stable", -3)});
    EXPECT_FALSE(s.hasChanges());
    EXPECT_EQ(s.stableCount(), 2);
    EXPECT_TRUE(s.topChanges().empty());
    EXPECT_TRUE(s.topGrowers().empty());
    EXPECT_TRUE(s.topShrinkers().empty());
    EXPECT_EQ(s.netDeltaBytes(), 7);
}

TEST(ScanChangeSummary, ListsAndTopMovers)
{
    struct Case {
        const char* name;
        std::vector<GrowthRecord> records;
        QStringList changes, growers, shrinkers;
    };
    // In the first case the top changes keep the input order for the tie at 70, new70 before up70,
    // while the growers put the grown record first. In the third the sizes 45, 40, 35, 30 and 25
    // fill the five places and 20, 15 and 10 drop out; the stable record of 1000 would lead if it
    // counted. Growers mix grown with appeared records, shrinkers mix shrunk with disappeared
    // ones.
    const Case cases[] = {
        {"a grown record wins a tie with an appeared one, in either order",
         {rec("new70", "appeared", 70), rec("up50", "grew", 50), rec("up70", "grew", 70)},
         {"new70", "up70", "up50"},
         {"up70", "new70", "up50"},
         {}},
        {"a large disappearance before a small shrink",
         {rec("less10", "shrunk", -10), rec("gone500", "disappeared", -500)},
         {"gone500", "less10"},
         {},
         {"gone500", "less10"}},
        {"at most five changes and three each way",
         {rec("g1", "grew", 10), rec("g2", "grew", 20), rec("g3", "appeared", 30), rec("g4", "grew", 40),
          rec("s1", "shrunk", -15), rec("s2", "disappeared", -25), rec("s3", "shrunk", -35), rec("s4", "shrunk", -45),
          rec("st", "stable", 1000)},
         {"s4", "g4", "s3", "g3", "s2"},
         {"g4", "g3", "g2"},
         {"s4", "s3", "s2"}},
    };
    for (const auto& c : cases) {
        const auto s = summaryOf(c.records);
        EXPECT_EQ(ids(s.topChanges()), c.changes) << c.name;
        EXPECT_EQ(ids(s.topGrowers()), c.growers) << c.name;
        EXPECT_EQ(ids(s.topShrinkers()), c.shrinkers) << c.name;
        EXPECT_TRUE(s.hasChanges()) << c.name;
    }

    // Picks the third case by position because it has records of all five rules; a case inserted
    // before it would shift the index. Unlike the top lists, these keep the rules apart: g3
    // appeared, so it is missing among the grown ones although it is larger than g2.
    const auto s = summaryOf(cases[2].records);
    EXPECT_EQ(ids(s.grewRecords()), (QStringList{"g4", "g2", "g1"}));
    EXPECT_EQ(ids(s.shrunkRecords()), (QStringList{"s4", "s3", "s1"}));
    EXPECT_EQ(ids(s.appearedRecords()), (QStringList{"g3"}));
    EXPECT_EQ(ids(s.disappearedRecords()), (QStringList{"s2"}));
    EXPECT_EQ(s.stableCount(), 1);
}

TEST(ScanChangeSummary, NetChangeSumsEveryRecordAndSaturates)
{
    // Stable records are part of the sum: 100 - 300 + 200 = 0. In the last check two maxima and
    // one minimum make kMaxDelta - 1. Adding them as listed and clamping at each step would stop
    // at kMaxDelta after the second and end at -1, so the limit may apply only to the finished
    // sum.
    EXPECT_EQ(summaryOf({rec("a", "grew", 100), rec("b", "shrunk", -300), rec("c", "stable", 200)}).netDeltaBytes(), 0);
    EXPECT_EQ(summaryOf({rec("a", "grew", kMaxDelta), rec("b", "appeared", kMaxDelta)}).netDeltaBytes(), kMaxDelta);
    EXPECT_EQ(summaryOf({rec("a", "shrunk", kMinDelta), rec("b", "disappeared", -1)}).netDeltaBytes(), kMinDelta);
    // The order of the records does not decide the sum.
    EXPECT_EQ(summaryOf({rec("a", "grew", kMaxDelta), rec("b", "grew", kMaxDelta), rec("c", "shrunk", kMinDelta)}).netDeltaBytes(),
              kMaxDelta - 1);
}

// A record has to pass three limits: a period of at least an hour, growth of at least 500'000'000
// bytes, and a daily rate of at least 100'000'000. Only the rule "grew" qualifies, even when an
// appeared record is far larger.
TEST(StorageHotspotDetector, GrownRecordsFastEnough)
{
    constexpr double hour = 3600;
    constexpr double day = 86400;
    struct Case {
        const char* name;
        double period;
        std::vector<GrowthRecord> records;
        std::vector<std::pair<QString, qint64>> expected; // object, daily rate
    };
    // The rate is the growth divided by the days: 500'000'000 in one hour makes 12'000'000'000 a
    // day. Over ten days 999'999'999 gives 99'999'999.9, cut to 99'999'999 and so just too slow. A
    // NaN period compares false with everything, so a plain "less than an hour" check would let it
    // through; that case expects no hotspot.
    const Case cases[] = {
        {"just under an hour", 3599, {rec("a", "grew", 5'000'000'000)}, {}},
        {"no period at all", std::nan(""), {rec("a", "grew", 5'000'000'000)}, {}},
        {"one hour is 24 times the growth", hour, {rec("a", "grew", 500'000'000)}, {{"a", 12'000'000'000}}},
        {"rate truncated below the minimum", 10 * day, {rec("a", "grew", 999'999'999)}, {}},
        {"rate exactly at the minimum", 10 * day, {rec("a", "grew", 1'000'000'000)}, {{"a", 100'000'000}}},
        {"too little growth however fast", hour, {rec("a", "grew", 499'999'999)}, {}},
        {"other rules never count", hour,
         {rec("a", "appeared", 9'000'000'000), rec("b", "stable", 9'000'000'000), rec("c", "shrunk", -9'000'000'000)},
         {}},
        {"the rate does not wrap", hour, {rec("a", "grew", kMaxDelta)}, {{"a", kMaxDelta}}},
        {"fastest first, ties keep the summary order", 2 * day,
         {rec("slow", "grew", 600'000'000), rec("fast", "grew", 4'000'000'000), rec("tieA", "grew", 1'000'000'000),
          rec("tieB", "grew", 1'000'000'000)},
         {{"fast", 2'000'000'000}, {"tieA", 500'000'000}, {"tieB", 500'000'000}, {"slow", 300'000'000}}},
    };
    for (const auto& c : cases) {
        // Built directly: the summary's own sort would reorder the ties' records.
        ScanChangeSummary s;
        s.generatedAt = Date(5000);
        s.period = c.period;
        s.minCoverage = CoverageConfidence::moderate;
        s.records = c.records;
        const auto hotspots = StorageHotspotDetector::detect(s);
        std::vector<std::pair<QString, qint64>> got;
        for (const auto& h : hotspots) {
            got.emplace_back(h.objectID, h.dailyRateBytes);
            // NaN does not equal even itself, hence the separate test for it.
            EXPECT_TRUE(std::isnan(c.period) || h.period == c.period) << c.name;
            EXPECT_EQ(h.coverageConfidence, CoverageConfidence::moderate) << c.name;
            EXPECT_EQ(h.detectedAt, Date(5000)) << c.name;
            // This value and the relative growth below are the ones rec() sets; the detector has
            // to carry them over from the record unchanged.
            EXPECT_EQ(h.recoverability, KnowledgeRecoverability::regenerates) << c.name;
            EXPECT_EQ(h.relativeGrowth, 0.5) << c.name;
            EXPECT_EQ(h.objectDisplayName, h.objectID) << c.name;
        }
        // The loop checks just the hotspots that exist; this comparison also catches missing,
        // extra or misplaced ones.
        EXPECT_EQ(got, c.expected) << c.name;
    }
}
