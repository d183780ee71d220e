/*
 * Checks how two storage snapshots are compared, how the resulting records are filtered and
 * sorted, and how a record passes through JSON. The shared fixtures supply the snapshots, with the
 * day number setting the time stamp, and a case then changes what it is about. The comparison
 * takes the current snapshot first and answers with a variant: records, an empty marker or the
 * reason why the pair is not comparable. Records therefore need a pair that agrees in scope, pack
 * version, schema and coverage, with the current snapshot the later one.
 */
#include "history/GrowthAnalysis.h"
#include "HistoryFixtures.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

GrowthAnalysis::Records recordsOf(const GrowthAnalysis::ComparisonResult& result)
{
    const auto* records = std::get_if<GrowthAnalysis::Records>(&result);
    // ASSERT macros cannot be used in a function that returns a value, so a wrong outcome is only
    // recorded here and the caller goes on with an empty list.
    EXPECT_TRUE(records) << "the comparison gave no records";
    return records ? *records : GrowthAnalysis::Records{};
}

KnowledgeObject object(const char* id, const char* name, KnowledgeConfidence confidence)
{
    KnowledgeObject o;
    o.id = QString::fromLatin1(id);
    o.displayName = QString::fromLatin1(name);
    o.confidence = confidence;
    return o;
}

StorageSnapshot2 withDenied(StorageSnapshot2 s, qint64 denied)
{
    s.coverage->permissionDeniedCount = denied;
    return s;
}

// None: without coverage.
StorageSnapshot2 withDenied(StorageSnapshot2 s, std::optional<qint64> denied)
{
    if (!denied) {
        s.coverage.reset();
        return s;
    }
    // *denied is a plain qint64 and matches the other overload exactly, so this does not call
    // itself.
    return withDenied(std::move(s), *denied);
}

} // namespace

// One object in one or both snapshots: its record, including the extremes a file can hold.
TEST(GrowthAnalysis, RecordOfOneObject)
{
    struct Case {
        const char* name;
        // No value means that the snapshot lacks the object, which differs from holding it with 0
        // bytes: absent to 300 is "appeared", while 0 to 10 is "grew".
        std::optional<qint64> before;
        std::optional<qint64> now;
        const char* rule;
        // From kMin to kMax the exact difference is 2^64 - 1, which no qint64 holds, so delta
        // clamps to kMax, and to kMin the other way round. Negating kMin would give 2^63, one more
        // than kMax, and clamps too.
        qint64 start, end, delta;
        double relative;
    };
    // The fraction is the difference over the start: 50 / 1000 = 0.05 is still stable, 51 / 1000 =
    // 0.051 is not. A start of 0 cannot be divided by, so growth from it counts as 1.0, and 0 to 0
    // as 0.0.
    const Case cases[] = {
        {"5 % more is stable", 1000, 1050, "stable", 1000, 1050, 50, 0.05},
        {"just above 5 % grew", 1000, 1051, "grew", 1000, 1051, 51, 0.051},
        {"6 % less shrunk", 1000, 940, "shrunk", 1000, 940, -60, -0.06},
        {"4 % less is stable", 1000, 960, "stable", 1000, 960, -40, -0.04},
        {"from nothing: 1.0, not infinite", 0, 10, "grew", 0, 10, 10, 1.0},
        {"nothing both times is stable", 0, 0, "stable", 0, 0, 0, 0.0},
        {"appeared", std::nullopt, 300, "appeared", 0, 300, 300, 1.0},
        {"disappeared", 400, std::nullopt, "disappeared", 400, 0, -400, -1.0},
        {"difference saturates upward", kMin, kMax, "grew", kMin, kMax, kMax, 1.0},
        {"difference saturates downward", kMax, kMin, "shrunk", kMax, kMin, kMin, double(kMin) / double(kMax)},
        {"negation saturates", kMin, std::nullopt, "disappeared", kMin, 0, kMax, -1.0},
    };
    for (const auto& c : cases) {
        auto previous = snapshotOnDay(0);
        auto current = snapshotOnDay(1);
        // The fixture puts one aggregate of its own into every snapshot. Left in, it would add a
        // second record and break the size check below.
        previous.objectAggregates.clear();
        current.objectAggregates.clear();
        if (c.before)
            previous.objectAggregates.push_back(aggregate("a", *c.before));
        if (c.now)
            current.objectAggregates.push_back(aggregate("a", *c.now));
        const auto records = recordsOf(GrowthAnalysis::compare(current, previous, {})).records;
        ASSERT_EQ(records.size(), 1u) << c.name;
        const GrowthRecord& r = records[0];
        EXPECT_EQ(r.ruleID, QString::fromLatin1(c.rule)) << c.name;
        EXPECT_EQ(r.bytesStart, c.start) << c.name;
        EXPECT_EQ(r.bytesEnd, c.end) << c.name;
        EXPECT_EQ(r.deltaBytes, c.delta) << c.name;
        EXPECT_DOUBLE_EQ(r.deltaRelative, c.relative) << c.name;
        EXPECT_EQ(r.period, 86400.0) << c.name;
    }
}

// The key check comes first, then the period; a comparable pair without objects is empty.
TEST(GrowthAnalysis, OutcomeOfAPair)
{
    using I = GrowthAnalysis::Incompatibility;
    struct Case {
        const char* name;
        std::function<void(StorageSnapshot2& current, StorageSnapshot2& previous)> change;
        std::optional<I> expected; // none: empty
    };
    const auto sameTime = [](StorageSnapshot2& c, StorageSnapshot2& p) { p.timestamp = c.timestamp; };
    // Swapping the arguments gives a period of -86400 seconds. A coverage absent on one side is
    // told apart from two coverages that disagree, here 0 denied folders against 3.
    const Case cases[] = {
        {"no objects in either", [](auto&, auto&) {}, std::nullopt},
        {"equal time stamps", sameTime, I::nonPositivePeriod},
        {"other folder and equal time stamps",
         [&](auto& c, auto& p) {
             sameTime(c, p);
             // Scope and period are both wrong now, and the scope must be the one reported. The
             // coverage inside p keeps its old scopeID, so the snapshot's own field decides.
             p.scopeID = QStringLiteral("2a0c975e");
         },
         I::differentScope},
        {"arguments swapped", [](auto& c, auto& p) { std::swap(c, p); }, I::nonPositivePeriod},
        {"denied folders differ", [](auto&, auto& p) { p = withDenied(p, qint64(3)); }, I::differentCoverage},
        {"previous without coverage", [](auto&, auto& p) { p.coverage.reset(); }, I::missingCoverage},
        {"other pack version", [](auto&, auto& p) { p.packVersion = QStringLiteral("0.9.0"); }, I::differentTaxonomy},
        {"other schema", [](auto&, auto& p) { p.schemaVersion = 1; }, I::differentAccountingSchema},
    };
    for (const auto& c : cases) {
        // Without aggregates a comparable pair ends as Empty instead of records. The pair is built
        // anew for each case because change alters it.
        auto current = holding(snapshotOnDay(1), {});
        auto previous = holding(snapshotOnDay(0), {});
        c.change(current, previous);
        const auto result = GrowthAnalysis::compare(current, previous, {});
        if (c.expected) {
            ASSERT_TRUE(std::holds_alternative<I>(result)) << c.name;
            EXPECT_EQ(std::get<I>(result), *c.expected) << c.name;
        } else {
            EXPECT_TRUE(std::holds_alternative<GrowthAnalysis::Empty>(result)) << c.name;
        }
    }
}

TEST(GrowthAnalysis, RecordsFollowTheCurrentThenThePreviousOrderWithNamesFromTheKnowledgeBase)
{
    // The two lists are ordered differently, so the result shows which one leads: a, b and c
    // follow the current list, then d and e, found only here, follow this one.
    const auto previous = holding(snapshotOnDay(0), {aggregate("c", 100), aggregate("d", 50, KnowledgeRecoverability::restorable),
                                                     aggregate("a", 1000), aggregate("e", 70)});
    const auto current = holding(snapshotOnDay(2), {aggregate("a", 2000, KnowledgeRecoverability::regenerates),
                                                    aggregate("b", 10), aggregate("c", 100)});
    const KnowledgeObjectMap objects{{"a", object("a", "Xcode caches", KnowledgeConfidence::verified)},
                                     {"d", object("d", "Old backups", KnowledgeConfidence::strong)}};
    const auto result = recordsOf(GrowthAnalysis::compare(current, previous, objects));
    std::vector<std::pair<QString, QString>> seen;
    for (const auto& r : result.records)
        seen.emplace_back(r.objectID, r.ruleID);
    EXPECT_EQ(seen, (std::vector<std::pair<QString, QString>>{
                        {"a", "grew"}, {"b", "appeared"}, {"c", "stable"}, {"d", "disappeared"}, {"e", "disappeared"}}));
    EXPECT_EQ(result.period, 2 * 86400.0);
    EXPECT_EQ(result.minCoverage, CoverageConfidence::high);

    EXPECT_EQ(result.records[0].objectDisplayName, "Xcode caches");
    EXPECT_EQ(result.records[0].knowledgeConfidence, KnowledgeConfidence::verified);
    EXPECT_EQ(result.records[0].recoverability, KnowledgeRecoverability::regenerates); // the current aggregate's
    EXPECT_EQ(result.records[1].objectDisplayName, "b"); // unknown object: its id and a heuristic guess
    EXPECT_EQ(result.records[1].knowledgeConfidence, KnowledgeConfidence::heuristic);
    EXPECT_EQ(result.records[3].objectDisplayName, "Old backups");
    EXPECT_EQ(result.records[3].recoverability, KnowledgeRecoverability::restorable); // the previous aggregate's
    EXPECT_NE(result.records[0].id, result.records[1].id);
}

// A file may list an id twice: the first aggregate counts, and each id gives one record.
TEST(GrowthAnalysis, TheFirstAggregateOfAnIdCounts)
{
    // If the last entry counted, "a" would go from 5 to 9000 and count as grown; if entries were
    // added up, from 1005 to 10000. Only the first entries, 1000 and 1000, give "stable".
    const auto previous = holding(snapshotOnDay(0), {aggregate("a", 1000), aggregate("a", 5), aggregate("gone", 7),
                                                     aggregate("gone", 9)});
    const auto current = holding(snapshotOnDay(1), {aggregate("a", 1000), aggregate("a", 9000)});
    const auto records = recordsOf(GrowthAnalysis::compare(current, previous, {})).records;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].ruleID, "stable");
    EXPECT_EQ(records[0].bytesStart, 1000);
    EXPECT_EQ(records[0].bytesEnd, 1000);
    EXPECT_EQ(records[1].objectID, "gone");
    EXPECT_EQ(records[1].bytesStart, 7);
}

TEST(GrowthAnalysis, CoverageGradeOfAPair)
{
    struct Case {
        std::optional<qint64> current, previous; // denied folders; none: no coverage
        CoverageConfidence expected;
    };
    // The worse side sets the grade: 0 with 3 is moderate, 4 with 0 still moderate, 5 on either
    // side limited. The counts are not added, since 3 and 3 make 6 and stay moderate. A missing
    // coverage grades as limited.
    const Case cases[] = {
        {0, 0, CoverageConfidence::high},     {0, 3, CoverageConfidence::moderate},
        {3, 3, CoverageConfidence::moderate}, {4, 0, CoverageConfidence::moderate},
        {5, 0, CoverageConfidence::limited},  {0, 5, CoverageConfidence::limited},
        {0, std::nullopt, CoverageConfidence::limited},
    };
    for (const auto& c : cases) {
        // The grade is asked for directly, as compare refuses pairs whose denied counts differ or
        // whose coverage is missing and would give no records to read it from.
        EXPECT_EQ(GrowthAnalysis::pairCoverageConfidence(withDenied(snapshotOnDay(1), c.current),
                                                         withDenied(snapshotOnDay(0), c.previous)),
                  c.expected);
    }

    // Both with 3 denied folders are comparable; every record carries the common grade.
    const auto moderate = recordsOf(GrowthAnalysis::compare(withDenied(snapshotOnDay(1), qint64(3)), withDenied(snapshotOnDay(0), qint64(3)), {}));
    EXPECT_EQ(moderate.minCoverage, CoverageConfidence::moderate);
    EXPECT_EQ(moderate.records.at(0).coverageConfidence, CoverageConfidence::moderate);
    const auto limited = recordsOf(GrowthAnalysis::compare(withDenied(snapshotOnDay(1), qint64(5)), withDenied(snapshotOnDay(0), qint64(5)), {}));
    EXPECT_EQ(limited.records.at(0).coverageConfidence, CoverageConfidence::limited);
}

TEST(GrowthAnalysis, FiltersAndSortsByMagnitude)
{
    const auto rec = [](const char* id, const char* rule, qint64 delta, double relative) {
        GrowthRecord r;
        r.objectID = QString::fromLatin1(id);
        r.ruleID = QString::fromLatin1(rule);
        r.deltaBytes = delta;
        r.deltaRelative = relative;
        return r;
    };
    // kMin has no positive counterpart in qint64, so sorting by a plain absolute value would
    // overflow on "min".
    const std::vector<GrowthRecord> records{rec("up", "grew", 300, 0.3),     rec("down", "shrunk", -500, -0.1),
                                            rec("same", "stable", 0, 0),     rec("new", "appeared", 300, 1.0),
                                            rec("gone", "disappeared", -20, -1.0), rec("min", "shrunk", kMin, -0.5)};
    const auto ids = [](const std::vector<GrowthRecord>& list) {
        QStringList out;
        for (const auto& r : list)
            out << r.objectID;
        return out;
    };
    // Growing takes in "grew" and "appeared", shrinking "shrunk" and "disappeared"; "stable" is in
    // neither. The input order is kept, which is why "min" comes last despite its size.
    EXPECT_EQ(ids(GrowthAnalysis::growingRecords(records)), (QStringList{"up", "new"}));
    EXPECT_EQ(ids(GrowthAnalysis::shrinkingRecords(records)), (QStringList{"down", "gone", "min"}));
    EXPECT_EQ(ids(GrowthAnalysis::appearedRecords(records)), (QStringList{"new"}));
    EXPECT_EQ(ids(GrowthAnalysis::disappearedRecords(records)), (QStringList{"gone"}));
    // The smallest value has the largest magnitude; equal magnitudes keep their order.
    EXPECT_EQ(ids(GrowthAnalysis::sortedByDelta(records)), (QStringList{"min", "down", "up", "new", "gone", "same"}));
    // By fraction, "new" at 1.0 and "gone" at -1.0 tie and keep their input order; then follow the
    // magnitudes 0.5, 0.3, 0.1 and 0.
    EXPECT_EQ(ids(GrowthAnalysis::sortedByRelativeDelta(records)),
              (QStringList{"new", "gone", "min", "up", "down", "same"}));
}

TEST(GrowthAnalysis, RecordJsonNeedsAllTwelveKeys)
{
    const auto current = holding(snapshotOnDay(1), {aggregate("a", 2000, KnowledgeRecoverability::userOwned)});
    const auto previous = holding(snapshotOnDay(0), {aggregate("a", 1000)});
    const GrowthRecord record = recordsOf(GrowthAnalysis::compare(current, previous, {})).records.at(0);
    const Json json = encode(record);
    // The loop below tries only the keys that are there, so this count keeps it from passing on an
    // object that lacks some.
    EXPECT_EQ(json.size(), 12u);
    EXPECT_EQ(json["coverageConfidence"], "high");
    EXPECT_EQ(json["knowledgeConfidence"], "heuristic");
    EXPECT_EQ(decode<GrowthRecord>(json), record);
    for (const auto& [key, value] : json.items()) {
        // Erasing from json itself would change the object being iterated and leave later rounds
        // several keys short, hence a fresh copy each time.
        Json missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<GrowthRecord>(missing), DecodingError) << key;
    }
}
