/*
 * Feeds hand-built snapshot histories to PersonalInsightsEngine::generate and compares the
 * insights with the expected ones, order included. The helpers build the histories: one sets an
 * object's sizes day by day, another joins two histories so that an object can be absent from part
 * of the time. The results are then cut down to the fields the big rule table compares and prints.
 * The later tests look at single insights instead, for ties, list order, repeated ids, profile
 * ranking and snapshots that do not belong to the series.
 */
#include "history/PersonalInsightsEngine.h"
#include "HistoryFixtures.h"

#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

using Kind = PersonalInsight::Kind;
// Decimal, so GB / 2 is exactly 500'000'000 and limits such as 1e8 can be written next to it
// without rounding.
constexpr qint64 GB = 1'000'000'000;
constexpr qint64 kMaxBytes = std::numeric_limits<qint64>::max();
// Its magnitude is one more than kMaxBytes, so neither negating it nor subtracting from it fits a
// qint64. The reduction case with a negative size relies on that.
constexpr qint64 kMinBytes = std::numeric_limits<qint64>::min();

// A snapshot of day `day` whose total is given apart from its objects: the trend reads the
// total, the object rules read the objects.
StorageSnapshot2 at(double day, std::vector<ObjectAggregate> aggregates, qint64 total = 100 * GB)
{
    auto s = holding(snapshotOnDay(day), std::move(aggregates));
    // Set after the fixture has filled in the aggregates, so that the given total stands whatever
    // the fixture put there.
    s.totalBytes = total;
    return s;
}

// Snapshots of one object on the given days with the given bytes.
std::vector<StorageSnapshot2> series(const char* id, std::vector<std::pair<double, qint64>> points)
{
    std::vector<StorageSnapshot2> out;
    // Each snapshot gets the default total of 100 GB. An object of 60 GB therefore holds 60 % and
    // can be dominant, while one of 4 GB stays far below a quarter and leaves the growth and
    // reduction cases undisturbed.
    for (const auto& [day, bytes] : points)
        out.push_back(at(day, {aggregate(id, bytes)}));
    return out;
}

// Appends without sorting or merging, so snapshots of the same day stay separate. The cases use it
// to have an object turn up late, or vanish before the newest snapshot, while the history as a
// whole still spans seven days.
std::vector<StorageSnapshot2> plus(std::vector<StorageSnapshot2> a, const std::vector<StorageSnapshot2>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The part of an insight that the tables compare. Display name, period and profile relevance are
// left out and checked in tests of their own.
struct SeenInsight {
    Kind kind;
    QString object;
    // For growth and dominance this is the newest size, for a reduction the size before the fall:
    // 2 GB that vanish give bytes 2 GB and delta -2 GB.
    qint64 bytes;
    // Signed: negative for a reduction. For the two trend kinds it is the change in daily rate
    // between the halves, not a change in size.
    std::optional<qint64> delta;
    std::optional<qint64> rate;
    // Dominance rests on the newest snapshot alone and so expects 1.
    qint64 evidence;
    bool operator==(const SeenInsight&) const = default;
};

// GoogleTest finds this through the type's namespace when a comparison fails; without it the
// message would show raw bytes. A missing delta or rate prints as "-".
std::ostream& operator<<(std::ostream& os, const SeenInsight& s)
{
    return os << rawValue(s.kind).toStdString() << " " << s.object.toStdString() << " bytes " << s.bytes << " delta "
              << (s.delta ? std::to_string(*s.delta) : "-") << " rate " << (s.rate ? std::to_string(*s.rate) : "-")
              << " evidence " << s.evidence;
}

// Keeps the engine's order, so comparing two of these lists also checks the ranking. An insight
// without an object, such as a trend, gets a null QString.
std::vector<SeenInsight> seen(const std::vector<PersonalInsight>& insights)
{
    std::vector<SeenInsight> out;
    for (const auto& i : insights)
        out.push_back({i.kind, i.objectID.value_or(QString()), i.bytes, i.deltaBytes, i.dailyRateBytes,
                       i.evidenceSnapshots});
    return out;
}

} // namespace

// The cases come in pairs around each limit. Two rising steps of three (0.67) fail and three of
// four (0.75) pass, where a step without change does not count as rising. Growth from 10 to
// 100'000'010 is exactly 1e8 and passes; one byte less fails. A share of 5e8 in 2e9 is exactly a
// quarter and passes; 5e8 in 2'008'100'000 is 24.9 % and fails.
TEST(PersonalInsightsEngine, Rules)
{
    struct Case {
        const char* name;
        std::vector<StorageSnapshot2> snapshots;
        // In the order the engine must return them; an empty list means that no rule may speak.
        std::vector<SeenInsight> expected;
    };
    // Totals that do not trend, so that only the rule under test speaks.
    const auto flat = [](std::vector<StorageSnapshot2> s) {
        for (auto& x : s)
            x.totalBytes = 100 * GB;
        return s;
    };
    // The trend cases share the middle snapshot between two halves. Totals of 10, 12, 14, 17 and
    // 20 GB over eight days rise 4 GB in the first four days and 6 GB in the last four: 1 and 1.5
    // GB a day, hence delta 0.5 GB and rate 1.5 GB. Ending at 18.4 GB gives 1.1 GB a day, too
    // close to 1 to count. The half-hour case grows 200'000'000 bytes, and rating it over a full
    // hour multiplies that by 24 to 4'800'000'000.
    const Case cases[] = {
        {"6.9 days are too short for anything", series("big", {{0, 60 * GB}, {2, 60 * GB}, {4, 60 * GB}, {6.9, 60 * GB}}), {}},
        {"7.0 days are enough", series("big", {{0, 60 * GB}, {2, 60 * GB}, {4, 60 * GB}, {7, 60 * GB}}),
         {{Kind::currentDominant, "big", 60 * GB, std::nullopt, std::nullopt, 1}}},
        {"two snapshots: reduction and dominance, never growth or trend",
         {at(0, {aggregate("old", GB), aggregate("grow", GB)}, 2 * GB),
          at(10, {aggregate("old", GB / 2), aggregate("grow", 2 * GB)}, 4 * GB)},
         {{Kind::currentDominant, "grow", 2 * GB, std::nullopt, std::nullopt, 1},
          {Kind::largestReduction, "old", GB, -GB / 2, std::nullopt, 2}}},
        {"four snapshots on two UTC days are not well sampled",
         flat(series("a", {{0, GB}, {0.1, 2 * GB}, {8, 3 * GB}, {8.1, 4 * GB}})), {}},
        {"two rising steps of three are not consistent",
         flat(series("a", {{0, GB}, {3, 1'200'000'000}, {6, 1'200'000'000}, {9, 1'500'000'000}})), {}},
        {"three of four are",
         flat(series("a", {{0, GB}, {3, 1'200'000'000}, {6, 1'300'000'000}, {7, 1'300'000'000}, {10, 1'500'000'000}})),
         {{Kind::consistentGrowth, "a", 1'500'000'000, 500'000'000, 50'000'000, 5}}},
        {"growth of exactly 1e8 qualifies",
         flat(series("a", {{0, 10}, {3, 20}, {6, 30}, {10, 100'000'010}})),
         {{Kind::consistentGrowth, "a", 100'000'010, 100'000'000, 10'000'000, 4}}},
        {"one byte less does not", flat(series("a", {{0, 10}, {3, 20}, {6, 30}, {10, 100'000'009}})), {}},
        {"observations within half an hour are rated over one hour",
         flat(plus(series("other", {{0, 1}, {3, 1}}),
                   series("a", {{8, GB}, {8 + 600 / 86400.0, GB + 1}, {8 + 1200 / 86400.0, GB + 2},
                                {8 + 1800 / 86400.0, GB + 200'000'000}}))),
         {{Kind::consistentGrowth, "a", GB + 200'000'000, 200'000'000, 4'800'000'000, 4}}},
        {"steady growth that is gone now has 0 bytes",
         flat(plus(series("a", {{0, GB}, {2, 2 * GB}, {4, 3 * GB}, {6, 4 * GB}}), series("other", {{9, 1}}))),
         {{Kind::largestReduction, "a", 4 * GB, -4 * GB, std::nullopt, 5},
          {Kind::consistentGrowth, "a", 0, 3 * GB, 500'000'000, 4}}},
        {"seen once and gone is no reduction", series("a", {{0, 2 * GB}, {8, 0}}), {}},
        {"seen twice and gone is", series("a", {{0, 2 * GB}, {1, 2 * GB}, {8, 0}}),
         {{Kind::largestReduction, "a", 2 * GB, -2 * GB, std::nullopt, 3}}},
        {"a reduction of exactly 1e8", series("a", {{0, 300'000'000}, {1, 300'000'000}, {8, 200'000'000}}),
         {{Kind::largestReduction, "a", 300'000'000, -100'000'000, std::nullopt, 3}}},
        {"dominant at exactly a quarter and 5e8",
         {at(0, {aggregate("x", 1)}), at(8, {aggregate("x", 500'000'000), aggregate("y", 2)}, 2'000'000'000)},
         {{Kind::currentDominant, "x", 500'000'000, std::nullopt, std::nullopt, 1}}},
        {"not at 24.9 %", {at(0, {aggregate("x", 1)}), at(8, {aggregate("x", 500'000'000)}, 2'008'100'000)}, {}},
        {"not at 499,999,999 bytes",
         {at(0, {aggregate("x", 1)}), at(8, {aggregate("x", 499'999'999)}, 1'000'000'000)}, {}},
        {"ties in size go to the earlier aggregate",
         {at(0, {aggregate("x", 1)}), at(8, {aggregate("x", 600'000'000), aggregate("y", 600'000'000)}, 1'200'000'000)},
         {{Kind::currentDominant, "x", 600'000'000, std::nullopt, std::nullopt, 1}}},
        {"growth speeding up",
         {at(0, {}, 10 * GB), at(2, {}, 12 * GB), at(4, {}, 14 * GB), at(6, {}, 17 * GB), at(8, {}, 20 * GB)},
         {{Kind::growthAccelerating, "", 20 * GB, 500'000'000, 1'500'000'000, 5}}},
        {"10 % faster is no trend",
         {at(0, {}, 10 * GB), at(2, {}, 12 * GB), at(4, {}, 14 * GB), at(6, {}, 16'200'000'000),
          at(8, {}, 18'400'000'000)},
         {}},
        {"growth slowing down",
         {at(0, {}, 10 * GB), at(2, {}, 12 * GB), at(4, {}, 14 * GB), at(6, {}, 15 * GB), at(8, {}, 16 * GB)},
         {{Kind::growthDecelerating, "", 16 * GB, -500'000'000, 500'000'000, 5}}},
        {"a half that stays flat is no trend",
         {at(0, {}, 10 * GB), at(2, {}, 12 * GB), at(4, {}, 14 * GB), at(6, {}, 14 * GB), at(8, {}, 14 * GB)}, {}},
        {"a newest value below zero does not wrap the reduction",
         {at(0, {aggregate("a", GB)}), at(1, {aggregate("a", GB)}), at(8, {aggregate("a", kMinBytes)})},
         {{Kind::largestReduction, "a", GB, -kMaxBytes, std::nullopt, 3}}},
        {"a rate beyond the range is held at its end",
         flat(plus(series("other", {{0, 1}, {3, 1}}),
                   series("a", {{8, 1}, {8 + 600 / 86400.0, 2}, {8 + 1200 / 86400.0, 3}, {8 + 1800 / 86400.0, kMaxBytes}}))),
         {{Kind::consistentGrowth, "a", kMaxBytes, kMaxBytes - 1, kMaxBytes, 4},
          {Kind::currentDominant, "a", kMaxBytes, std::nullopt, std::nullopt, 1}}},
    };
    // A fall to a smaller size counts after one earlier sighting, as with "old" in the
    // two-snapshot case, but a fall to nothing needs two. The case with kMinBytes expects
    // -kMaxBytes, the lowest value that can still be negated.
    for (const auto& c : cases) {
        // No knowledge objects are passed, so tags play no part in the order these cases expect.
        const auto got = seen(PersonalInsightsEngine::generate(c.snapshots, {}, UserProfileID::standard));
        // EXPECT rather than ASSERT, so one failing case does not hide those after it; the name
        // tells which one it was.
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Which of two equal candidates is chosen must not depend on hashing: the object observed
// first is, and a later one replaces it only when strictly larger.
TEST(PersonalInsightsEngine, EqualCandidatesGoToTheObjectObservedFirst)
{
    // Both orders of the same two ids are tried. A choice by name or by hash would favour the same
    // id in both runs and fail one of them.
    for (const auto& [first, second] : {std::pair{"zeta", "alpha"}, std::pair{"alpha", "zeta"}}) {
        std::vector<StorageSnapshot2> history;
        // The product is computed in int before it is added to GB. Day 9 gives 900'000'000, which
        // fits; from day 22 on it would overflow.
        for (int day : {0, 3, 6, 9})
            history.push_back(at(day, {aggregate(first, GB + day * 100'000'000), aggregate(second, GB + day * 100'000'000)}));
        // Neither candidate is in the newest snapshot, so both fall from 1.9 GB to nothing. The
        // single byte of "other" is too small to be an insight itself.
        history.push_back(at(10, {aggregate("other", 1)}));
        // Both grew by 9e8 over four observations, then both were gone.
        const auto insights = PersonalInsightsEngine::generate(history, {}, UserProfileID::standard);
        // Stops the test here if the count is wrong, because the next lines index both entries.
        // One is the reduction and one the growth, and each rule has to settle the tie on its own.
        ASSERT_EQ(insights.size(), 2u);
        EXPECT_EQ(insights[0].objectID, QString::fromLatin1(first)) << first;
        EXPECT_EQ(insights[1].objectID, QString::fromLatin1(first)) << first;
    }
}

// Objects that move within the list, leave and come back are followed by their id: the same
// snapshots with every list in another order give the same insights.
TEST(PersonalInsightsEngine, TheOrderOfTheListsDoesNotMatter)
{
    std::vector<StorageSnapshot2> history;
    for (int day = 0; day < 12; ++day) {
        std::vector<ObjectAggregate> aggregates;
        for (int i = 0; i < 40; ++i) {
            // As i * 7 runs through all remainders of 9, each scan lacks four or five of the 40
            // objects, and each object is missing at least once in the twelve days. Objects 13 and
            // 22 are both absent on day 8 and back on day 9, so a follower that loses track of
            // them there would break the expected result.
            if ((i * 7 + day) % 9 == 0)
                continue; // absent from this scan
            // Object 13 grows steadily, object 22 shrinks a lot, the rest wander.
            const qint64 d = day;
            // d is a qint64 because 11 * 600'000'000 does not fit an int. Object 13 goes from 1 to
            // 1.55 GB and object 22 from 9 to 2.4 GB, while the others stay between 10 and 230 MB
            // and cannot outdo either.
            const qint64 bytes = i == 13 ? GB + d * 50'000'000
                : i == 22               ? 9 * GB - d * 600'000'000
                                        : 10'000'000 * ((i * 31 + d * 17) % 23 + 1);
            aggregates.push_back(aggregate("", bytes));
            aggregates.back().objectID = QStringLiteral("object.%1").arg(i);
        }
        // Moves the list on by three places a day, up to 33 on day 11. The modulo keeps the
        // iterator inside the list, which has 35 or 36 entries.
        std::rotate(aggregates.begin(), aggregates.begin() + day * 3 % aggregates.size(), aggregates.end());
        // On odd days two entries also change places, so that objects do not keep the same
        // neighbours from scan to scan.
        if (day % 2)
            std::swap(aggregates[2], aggregates[aggregates.size() - 3]);
        // The total rises by the same 1 GB each day, so both halves are equally fast and no trend
        // is reported. At 21 GB on the last day, object 22 with 2.4 GB is also well under a
        // quarter and not dominant.
        history.push_back(at(day, std::move(aggregates), 10 * GB + day * GB));
    }
    auto reversed = history;
    for (auto& s : reversed)
        std::reverse(s.objectAggregates.begin(), s.objectAggregates.end());

    const auto expected = seen(PersonalInsightsEngine::generate(history, {}, UserProfileID::standard));
    // Checked before the second run: two empty results would be equal as well and prove nothing.
    ASSERT_EQ(expected.size(), 2u) << ::testing::PrintToString(expected);
    EXPECT_EQ(expected[0].kind, Kind::largestReduction);
    EXPECT_EQ(expected[0].object, "object.22");
    EXPECT_EQ(expected[1].kind, Kind::consistentGrowth);
    EXPECT_EQ(expected[1].object, "object.13");
    EXPECT_EQ(seen(PersonalInsightsEngine::generate(reversed, {}, UserProfileID::standard)), expected);
}

// The second entry for "a" is a constant 1 byte. If it were the one followed, there would be no
// growth; if it counted as an observation of its own, the evidence would be 8 rather than 4.
TEST(PersonalInsightsEngine, AnIdNamedTwiceInOneSnapshotCountsOnce)
{
    std::vector<StorageSnapshot2> history;
    for (int day : {0, 3, 6, 9})
        history.push_back(at(day, {aggregate("a", GB + day * 100'000'000), aggregate("a", 1)}));
    const auto insights = PersonalInsightsEngine::generate(history, {}, UserProfileID::standard);
    ASSERT_EQ(insights.size(), 1u);
    EXPECT_EQ(insights[0].kind, Kind::consistentGrowth);
    EXPECT_EQ(insights[0].evidenceSnapshots, 4);
    EXPECT_EQ(insights[0].deltaBytes, 900'000'000);
    // In seconds, from the first observation on day 0 to the last on day 9.
    EXPECT_EQ(insights[0].evidencePeriod, 9 * 86400.0);
}

// Insights about what the user's profiles care about come first, then the larger figure.
TEST(PersonalInsightsEngine, ProfilesDecideTheOrder)
{
    KnowledgeObject npm;
    npm.id = QStringLiteral("npm");
    npm.displayName = QStringLiteral("npm cache");
    // The tags are what the developer profile can match; "films" has no knowledge object and hence
    // no tags.
    npm.tags = {QStringLiteral("cache"), QStringLiteral("package-manager")};
    const KnowledgeObjectMap objects{{npm.id, npm}};
    // npm falls by 1 GB and films ends with 3 of 4 GB, which makes it dominant. Films is no steady
    // growth, as it rises in only one of its two steps.
    const std::vector<StorageSnapshot2> history{
        at(0, {aggregate("npm", 2 * GB), aggregate("films", GB)}, 3 * GB),
        at(1, {aggregate("npm", 2 * GB), aggregate("films", GB)}, 3 * GB),
        at(8, {aggregate("npm", GB), aggregate("films", 3 * GB)}, 4 * GB)};

    const auto developer = PersonalInsightsEngine::generate(history, objects, UserProfileID::developer);
    ASSERT_EQ(developer.size(), 2u);
    EXPECT_EQ(developer[0].kind, Kind::largestReduction);
    EXPECT_EQ(developer[0].objectDisplayName, "npm cache");
    // A lower number ranks earlier: 0 puts the 1 GB reduction ahead of the 3 GB dominant object,
    // which has 1.
    EXPECT_EQ(developer[0].profileRelevance, 0);
    EXPECT_EQ(developer[1].kind, Kind::currentDominant);
    EXPECT_EQ(developer[1].objectDisplayName, "films"); // no knowledge object: its id
    EXPECT_EQ(developer[1].profileRelevance, 1);

    // The same history without the developer's preference: npm now has relevance 1 as well, and
    // the larger figure, 3 GB, leads.
    const auto standard = PersonalInsightsEngine::generate(history, objects, UserProfileID::standard);
    ASSERT_EQ(standard.size(), 2u);
    EXPECT_EQ(standard[0].kind, Kind::currentDominant);
    EXPECT_EQ(standard[1].kind, Kind::largestReduction);
    EXPECT_EQ(standard[1].profileRelevance, 1);
}

TEST(PersonalInsightsEngine, OnlyTheComparableSeriesCounts)
{
    // A newest snapshot without coverage leaves no series at all.
    auto history = series("big", {{0, 60 * GB}, {8, 60 * GB}});
    // With its coverage this history would report "big" as dominant at 60 %, so the empty result
    // comes from the reset alone.
    history.back().coverage.reset();
    EXPECT_TRUE(PersonalInsightsEngine::generate(history, {}, UserProfileID::standard).empty());

    // Snapshots of another folder are not part of it, in whatever order they come.
    auto mixed = series("big", {{8, 60 * GB}, {0, 60 * GB}});
    // Were this snapshot counted, "big" would fall from 90 to 60 GB and a reduction would join the
    // dominance; a single insight shows that it was left out.
    auto other = at(1, {aggregate("big", 90 * GB)});
    other.scopeID = QStringLiteral("2a0c975e");
    mixed.push_back(other);
    const auto insights = PersonalInsightsEngine::generate(mixed, {}, UserProfileID::standard);
    ASSERT_EQ(insights.size(), 1u);
    EXPECT_EQ(insights[0].kind, Kind::currentDominant);
}
