/*
 * Checks which insights the rules draw from a current snapshot, an optional previous one and a map
 * of known objects, and how insights are ordered for display and written as JSON. A null previous
 * snapshot stands for a first scan, and one that is not comparable yields a single coverage
 * insight; otherwise the insights follow the current objects, with "dominant" ahead of the growth
 * rule for the same object. Sorting is a separate step on a finished list, so the first two tests
 * see the order of generation.
 */
#include "history/InsightsEngine.h"
#include "HistoryFixtures.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

using R = KnowledgeRecoverability;

// The snapshot's total is set apart from its objects so that only the rows that test
// "dominant" produce it.
StorageSnapshot2 snapshot(double day, std::vector<ObjectAggregate> aggregates, qint64 total = 1'000'000'000'000)
{
    auto s = holding(snapshotOnDay(day), std::move(aggregates));
    // This has to follow holding, which sets the total to the sum of the aggregates. With the
    // default of 1e12 a quarter is 2.5e11, far above the 5e9 of the largest object used with it.
    s.totalBytes = total;
    return s;
}

struct Seen {
    QString rule;
    std::optional<qint64> delta;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen(const std::vector<Insight>& insights)
{
    std::vector<Seen> out;
    for (const auto& i : insights)
        out.push_back({i.ruleID, i.deltaBytes});
    return out;
}

} // namespace

TEST(InsightsEngine, RulesPerObject)
{
    struct Case {
        const char* name;
        std::optional<StorageSnapshot2> previous;
        StorageSnapshot2 current;
        // The thresholds include their limits. With a total of 4e9, 1e9 is exactly a quarter and
        // dominant, while 9e8 is not. Growth from 2.5e9 to 3e9 is 5e8, and 5e8 / 2.5e9 = 0.20
        // qualifies; from 2,500,000,001 it is 499,999,999 and does not.
        std::vector<Seen> expected;
    };
    auto otherFolder = snapshot(0, {aggregate("a", 1)});
    // A different scope is enough to make the pair not comparable, so neither the growth of "a"
    // from 1 byte to 9e9 nor its share of the total may show up.
    otherFolder.scopeID = QStringLiteral("2a0c975e");
    // Where an id occurs twice, the first entry counts: 1.6e9 - 1e9 = 6e8, not the 1,599,999,990
    // that the second would give. That row also shows unknown recoverability reaching
    // "needsAttention" with a growth of 6e8 to 1.6e9, whereas restorable growth of 1e9 stays
    // "grew". In the last row, 2e9 minus the smallest qint64 does not fit and clamps to the
    // largest.
    const Case cases[] = {
        {"a first scan gives only dominant, without difference", std::nullopt,
         snapshot(1, {aggregate("a", 3'000'000'000), aggregate("b", 1'000'000'000), aggregate("c", 900'000'000)},
                  4'000'000'000),
         {{"dominant", std::nullopt}, {"dominant", std::nullopt}}},
        {"an incompatible previous gives one coverage insight", otherFolder,
         snapshot(1, {aggregate("a", 9'000'000'000)}, 9'000'000'000), {{"coverageChanged", std::nullopt}}},
        {"... also without objects", otherFolder, snapshot(1, {}, 0), {{"coverageChanged", std::nullopt}}},
        {"a compatible previous and no objects", snapshot(0, {aggregate("a", 5)}), snapshot(1, {}), {}},
        {"a total of 0 makes nothing dominant", std::nullopt, snapshot(1, {aggregate("a", 2'000'000'000)}, 0), {}},
        {"exactly 1e9 and a quarter is dominant", std::nullopt,
         snapshot(1, {aggregate("a", 1'000'000'000)}, 4'000'000'000), {{"dominant", std::nullopt}}},
        {"0 bytes now yields nothing however much it shrank", snapshot(0, {aggregate("a", 5'000'000'000)}),
         snapshot(1, {aggregate("a", 0)}), {}},
        {"newly observed at exactly 2e8", snapshot(0, {}), snapshot(1, {aggregate("a", 200'000'000)}),
         {{"newlyObserved", std::nullopt}}},
        {"one byte less is not", snapshot(0, {}), snapshot(1, {aggregate("a", 199'999'999)}), {}},
        {"a regenerating object within 5 % is stable as expected",
         snapshot(0, {aggregate("a", 500'000'000, R::regenerates)}),
         snapshot(1, {aggregate("a", 525'000'000, R::regenerates)}), {{"stableExpected", 25'000'000}}},
        {"... other objects are not", snapshot(0, {aggregate("a", 500'000'000, R::restorable)}),
         snapshot(1, {aggregate("a", 525'000'000, R::restorable)}), {}},
        {"from 0 bytes the relative test is waived", snapshot(0, {aggregate("a", 0, R::regenerates)}),
         snapshot(1, {aggregate("a", 600'000'000, R::regenerates)}), {{"grew", 600'000'000}}},
        {"user data of 1.2e9 from 0 needs attention", snapshot(0, {aggregate("a", 0, R::userOwned)}),
         snapshot(1, {aggregate("a", 1'200'000'000, R::userOwned)}), {{"needsAttention", 1'200'000'000}}},
        {"exactly 5e8 and exactly 20 % qualifies", snapshot(0, {aggregate("a", 2'500'000'000, R::redownloadable)}),
         snapshot(1, {aggregate("a", 3'000'000'000, R::redownloadable)}), {{"grew", 500'000'000}}},
        {"one byte less growth does not", snapshot(0, {aggregate("a", 2'500'000'001, R::unknown)}),
         snapshot(1, {aggregate("a", 3'000'000'000, R::unknown)}), {}},
        {"restorable growth is never attention", snapshot(0, {aggregate("a", 4'000'000'000, R::restorable)}),
         snapshot(1, {aggregate("a", 5'000'000'000, R::restorable)}), {{"grew", 1'000'000'000}}},
        {"unknown growth of 1e9 or more needs attention", snapshot(0, {aggregate("a", 4'000'000'000)}),
         snapshot(1, {aggregate("a", 5'000'000'000)}), {{"needsAttention", 1'000'000'000}}},
        {"a shrinking object is only dominant", snapshot(0, {aggregate("a", 4'000'000'000)}),
         snapshot(1, {aggregate("a", 3'000'000'000)}, 3'000'000'000), {{"dominant", -1'000'000'000}}},
        {"dominant and grew for one object, in that order", snapshot(0, {aggregate("a", 1'000'000'000)}),
         snapshot(1, {aggregate("a", 2'000'000'000)}, 2'000'000'000),
         {{"dominant", 1'000'000'000}, {"needsAttention", 1'000'000'000}}},
        {"the first previous entry of an id supplies its bytes",
         snapshot(0, {aggregate("a", 1'000'000'000), aggregate("a", 10)}), snapshot(1, {aggregate("a", 1'600'000'000)}),
         {{"needsAttention", 600'000'000}}},
        {"the first current entry of an id counts", snapshot(0, {}),
         snapshot(1, {aggregate("a", 300'000'000), aggregate("a", 400'000'000)}), {{"newlyObserved", std::nullopt}}},
        {"the difference saturates", snapshot(0, {aggregate("a", std::numeric_limits<qint64>::min())}),
         snapshot(1, {aggregate("a", 2'000'000'000)}), {{"needsAttention", std::numeric_limits<qint64>::max()}}},
    };
    for (const auto& c : cases) {
        // The pointer leads into the case itself, which outlives the call; an empty optional
        // becomes null, meaning a first scan.
        const auto insights = InsightsEngine::generate(c.current, c.previous ? &*c.previous : nullptr, {});
        EXPECT_EQ(seen(insights), c.expected) << c.name;
    }
}

// Every rule carries its fixed severity, action and sources of recoverability and confidence.
TEST(InsightsEngine, EachRuleCarriesItsVocabulary)
{
    KnowledgeObject known;
    known.id = QStringLiteral("known");
    known.displayName = QStringLiteral("Known things");
    known.confidence = KnowledgeConfidence::strong;
    known.recoverability = R::redownloadable; // not used: the aggregate's counts
    const KnowledgeObjectMap objects{{known.id, known}};
    const auto previous = snapshot(0, {aggregate("known", 1'000'000'000, R::userOwned), aggregate("cache", 600'000'000, R::regenerates)});
    // "known" doubles to 2e9, over a quarter of 3e9, and so gives two insights. "cache" is
    // unchanged and regenerates, hence stable as expected; at 6e8 it is too small to be dominant.
    // "fresh" has no previous entry and lies above 2e8.
    const auto current = snapshot(1, {aggregate("known", 2'000'000'000, R::userOwned), aggregate("cache", 600'000'000, R::regenerates),
                                      aggregate("fresh", 300'000'000, R::restorable)},
                                   3'000'000'000);
    const auto insights = InsightsEngine::generate(current, &previous, objects);
    ASSERT_EQ(insights.size(), 4u);
    struct Row {
        const char* rule;
        InsightSeverity severity;
        InsightAction action;
        const char* object;
        const char* name;
        R recoverability;
        KnowledgeConfidence confidence;
    };
    // Only "known" is in the map. The others show their id as name and have heuristic confidence,
    // while recoverability comes from the aggregate each time.
    const Row rows[] = {
        {"dominant", InsightSeverity::notice, InsightAction::inspect, "known", "Known things", R::userOwned, KnowledgeConfidence::strong},
        {"needsAttention", InsightSeverity::attention, InsightAction::decide, "known", "Known things", R::userOwned, KnowledgeConfidence::strong},
        {"stableExpected", InsightSeverity::info, InsightAction::none, "cache", "cache", R::regenerates, KnowledgeConfidence::heuristic},
        {"newlyObserved", InsightSeverity::info, InsightAction::observe, "fresh", "fresh", R::restorable, KnowledgeConfidence::heuristic},
    };
    for (size_t k = 0; k < 4; ++k) {
        const Insight& i = insights[k];
        EXPECT_EQ(i.ruleID, rows[k].rule);
        EXPECT_EQ(i.severity, rows[k].severity) << rows[k].rule;
        EXPECT_EQ(i.action, rows[k].action) << rows[k].rule;
        EXPECT_EQ(i.objectID, QString::fromLatin1(rows[k].object)) << rows[k].rule;
        EXPECT_EQ(i.objectDisplayName, rows[k].name) << rows[k].rule;
        EXPECT_EQ(i.recoverability, rows[k].recoverability) << rows[k].rule;
        EXPECT_EQ(i.confidence, rows[k].confidence) << rows[k].rule;
        EXPECT_FALSE(i.id.isNull());
    }

    auto otherFolder = previous;
    otherFolder.scopeID = QStringLiteral("2a0c975e");
    // These objects gave four insights above; the changed scope alone replaces them all by one. It
    // speaks for the whole snapshot, so it has no object id, an empty name and the snapshot's
    // total of 3e9 as its bytes.
    const auto changed = InsightsEngine::generate(current, &otherFolder, objects);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].severity, InsightSeverity::info);
    EXPECT_EQ(changed[0].action, InsightAction::observe);
    EXPECT_FALSE(changed[0].objectID);
    EXPECT_EQ(changed[0].objectDisplayName, "");
    EXPECT_EQ(changed[0].bytes, 3'000'000'000);
    EXPECT_EQ(changed[0].recoverability, R::unknown);
    EXPECT_EQ(changed[0].confidence, KnowledgeConfidence::verified);
}

TEST(InsightsEngine, DisplayOrderIsSeverityThenBytesAndStable)
{
    const auto make = [](const char* id, InsightSeverity severity, qint64 bytes) {
        Insight i;
        i.id = newUuid();
        i.ruleID = QString::fromLatin1(id);
        i.severity = severity;
        i.bytes = bytes;
        return i;
    };
    // Severity outranks size: "attention" with 1e9 precedes the notice of 9e9, and "info" with 50
    // comes after a notice of -5. The two notices of 2 bytes tie and must keep their input order.
    const auto sorted = InsightsEngine::sorted({make("small notice", InsightSeverity::notice, 2),
                                                make("info", InsightSeverity::info, 50),
                                                make("big notice", InsightSeverity::notice, 9'000'000'000),
                                                make("attention", InsightSeverity::attention, 1'000'000'000),
                                                make("dominant", InsightSeverity::notice, 2),
                                                make("negative", InsightSeverity::notice, -5)});
    QStringList order;
    for (const auto& i : sorted)
        order << i.ruleID;
    EXPECT_EQ(order, (QStringList{"attention", "big notice", "small notice", "dominant", "negative", "info"}));
}

TEST(InsightsEngine, JsonWritesOptionalFieldsOnlyWhenPresent)
{
    const auto current = snapshot(1, {aggregate("a", 2'000'000'000)}, 2'000'000'000);
    // Without a previous snapshot there is no difference, and 2e9 out of 2e9 makes "a" dominant.
    // The insight is copied out of the temporary list, where a reference would dangle.
    const auto insight = InsightsEngine::generate(current, nullptr, {}).at(0);
    const Json json = encode(insight);
    EXPECT_FALSE(json.contains("deltaBytes"));
    EXPECT_EQ(json["severity"], "notice");
    // The absent key has to come back as an empty optional for the two to be equal.
    EXPECT_EQ(decode<Insight>(json), insight);

    Json unknownSeverity = json;
    // An unknown name must be refused, not turned into some default severity.
    unknownSeverity["severity"] = "urgent";
    EXPECT_THROW(decode<Insight>(unknownSeverity), DecodingError);
    Json withoutBytes = json;
    // Unlike deltaBytes, this key is required, so its absence is an error.
    withoutBytes.erase("bytes");
    EXPECT_THROW(decode<Insight>(withoutBytes), DecodingError);
}
