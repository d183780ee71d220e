/*
 * Reduces one growth comparison to a summary and answers questions about it. fromComparison turns
 * a result holding records into a summary, while unavailabilityFor maps the same result to the
 * reason why there is none, so a caller asks both about one result. The queries are const and work
 * from the stored records, filtering on ruleID and returning copies, so the summary itself never
 * changes. The short lists go through sortedByDelta or a signed sort before they are cut, because
 * cutting first could drop the largest entries.
 */
#include "history/ScanChangeSummary.h"

#include "core/SaturatingMath.h"

#include <algorithm>

namespace drovenkel {

namespace {

// Keeps the input order, so the per-rule lists stay largest first as long as the records are.
std::vector<GrowthRecord> withRule(const std::vector<GrowthRecord>& records, QStringView rule)
{
    std::vector<GrowthRecord> out;
    std::copy_if(records.begin(), records.end(), std::back_inserter(out),
                 [rule](const GrowthRecord& r) { return r.ruleID == rule; });
    return out;
}

// The count is an upper limit: with 5, seven records become five and two stay two.
std::vector<GrowthRecord> firstOf(std::vector<GrowthRecord> records, size_t count)
{
    if (records.size() > count)
        records.resize(count);
    return records;
}

std::vector<GrowthRecord> joined(std::vector<GrowthRecord> first, const std::vector<GrowthRecord>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace

// The sort here is what establishes the order promised for the records field; the queries that
// only filter rely on it.
std::optional<ScanChangeSummary> ScanChangeSummary::fromComparison(const GrowthAnalysis::ComparisonResult& result,
                                                                   Date now)
{
    const auto* records = std::get_if<GrowthAnalysis::Records>(&result);
    if (!records)
        return std::nullopt;
    ScanChangeSummary s;
    s.generatedAt = now;
    s.period = records->period;
    s.minCoverage = records->minCoverage;
    s.records = GrowthAnalysis::sortedByDelta(records->records);
    return s;
}

// A result that holds records gives nothing here, which is exactly the case where fromComparison
// gives a summary.
std::optional<ScanChangeSummary::Unavailability> ScanChangeSummary::unavailabilityFor(
    const GrowthAnalysis::ComparisonResult& result)
{
    if (std::holds_alternative<GrowthAnalysis::Incompatibility>(result))
        return Unavailability::incompatibleScope;
    if (std::holds_alternative<GrowthAnalysis::Empty>(result))
        return Unavailability::noData;
    return std::nullopt;
}

std::vector<GrowthRecord> ScanChangeSummary::grewRecords() const { return withRule(records, GrowthAnalysis::ruleGrew); }
std::vector<GrowthRecord> ScanChangeSummary::shrunkRecords() const { return withRule(records, GrowthAnalysis::ruleShrunk); }
std::vector<GrowthRecord> ScanChangeSummary::appearedRecords() const { return withRule(records, GrowthAnalysis::ruleAppeared); }
std::vector<GrowthRecord> ScanChangeSummary::disappearedRecords() const
{
    return withRule(records, GrowthAnalysis::ruleDisappeared);
}

qsizetype ScanChangeSummary::stableCount() const
{
    return std::count_if(records.begin(), records.end(),
                         [](const GrowthRecord& r) { return r.ruleID == GrowthAnalysis::ruleStable; });
}

// Names the four change rules one by one, while topChanges takes everything that is not stable. A
// further kind of change therefore has to be added here to count.
bool ScanChangeSummary::hasChanges() const
{
    return std::any_of(records.begin(), records.end(), [](const GrowthRecord& r) {
        return r.ruleID == GrowthAnalysis::ruleGrew || r.ruleID == GrowthAnalysis::ruleShrunk
            || r.ruleID == GrowthAnalysis::ruleAppeared || r.ruleID == GrowthAnalysis::ruleDisappeared;
    });
}

std::vector<GrowthRecord> ScanChangeSummary::topChanges() const
{
    std::vector<GrowthRecord> changed;
    std::copy_if(records.begin(), records.end(), std::back_inserter(changed),
                 [](const GrowthRecord& r) { return r.ruleID != GrowthAnalysis::ruleStable; });
    return firstOf(GrowthAnalysis::sortedByDelta(std::move(changed)), 5);
}

// Both lists arrive sorted on their own, so the joined list needs a new sort. It is stable, so on
// equal deltas a grown object stays ahead of one that appeared: grew +5 and +2 with appeared +9
// and +2 gives +9, +5 and the grown +2.
std::vector<GrowthRecord> ScanChangeSummary::topGrowers() const
{
    auto growers = joined(grewRecords(), appearedRecords());
    std::stable_sort(growers.begin(), growers.end(),
                     [](const GrowthRecord& a, const GrowthRecord& b) { return a.deltaBytes > b.deltaBytes; });
    return firstOf(std::move(growers), 3);
}

// Deltas of shrinking objects are negative, so the signed sort of topGrowers would put the
// smallest loss first. Sorting by magnitude puts -8 ahead of -3.
std::vector<GrowthRecord> ScanChangeSummary::topShrinkers() const
{
    return firstOf(GrowthAnalysis::sortedByDelta(joined(shrunkRecords(), disappearedRecords())), 3);
}

qint64 ScanChangeSummary::netDeltaBytes() const
{
    // Summed wide, so that one saturated record cannot decide the sign alone.
    __int128 sum = 0;
    for (const auto& r : records)
        sum += r.deltaBytes;
    // The limits are applied once, to the finished sum, and before the cast, which could not hold
    // a larger value. With deltas of the maximum, +10 and -20 the result is the maximum less 10;
    // limiting after each step would give the maximum less 20.
    if (sum > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (sum < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(sum);
}

} // namespace drovenkel
