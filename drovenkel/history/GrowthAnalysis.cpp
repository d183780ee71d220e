/*
 * Compares two storage snapshots object by object and turns the result into growth records.
 * compare first rejects pairs that do not match, then walks the current aggregates and after them
 * the previous ones that have vanished, with an AggregateIndex on each side for the lookups. The
 * appeared and disappeared filters test the rule id it sets, while the growing and shrinking
 * filters look at the sign of the byte delta. Filters and sorts return new vectors.
 */
#include "history/GrowthAnalysis.h"

#include "core/SaturatingMath.h"
#include "history/AggregateIndex.h"
#include "history/SnapshotComparisonKey.h"
#include "platform/UuidText.h"

#include <algorithm>
#include <cmath>

namespace drovenkel::GrowthAnalysis {

namespace {

Incompatibility incompatibilityFor(SnapshotSeriesUnavailableReason reason)
{
    using R = SnapshotSeriesUnavailableReason;
    switch (reason) {
    case R::missingCoverage: return Incompatibility::missingCoverage;
    case R::differentScope: return Incompatibility::differentScope;
    case R::differentVolume: return Incompatibility::differentVolume;
    case R::differentCoverage: return Incompatibility::differentCoverage;
    case R::differentAccountingSchema: return Incompatibility::differentAccountingSchema;
    case R::differentTaxonomy: return Incompatibility::differentTaxonomy;
    case R::nonPositivePeriod: return Incompatibility::nonPositivePeriod;
    }
    return Incompatibility::differentScope;
}

CoverageConfidence gradeOf(const StorageSnapshot2& s)
{
    return s.coverage ? s.coverage->confidence() : CoverageConfidence::limited;
}

// The rule ids are static literals: records point at them instead of copying the text.
QString ruleText(QStringView rule)
{
    // fromRawData does not copy, so the text must outlive every QString made here; a view of a
    // temporary buffer would leave records with dangling ids.
    return QString::fromRawData(reinterpret_cast<const QChar*>(rule.utf16()), rule.size());
}

template <typename Keep>
std::vector<GrowthRecord> filtered(const std::vector<GrowthRecord>& records, Keep keep)
{
    std::vector<GrowthRecord> out;
    std::copy_if(records.begin(), records.end(), std::back_inserter(out), keep);
    return out;
}

} // namespace

CoverageConfidence pairCoverageConfidence(const StorageSnapshot2& current, const StorageSnapshot2& previous)
{
    return lowerConfidence(gradeOf(current), gradeOf(previous));
}

ComparisonResult compare(const StorageSnapshot2& current, const StorageSnapshot2& previous,
                         const KnowledgeObjectMap& objects)
{
    if (const auto reason = SnapshotComparisonKey::of(current).incompatibility(SnapshotComparisonKey::of(previous)))
        return incompatibilityFor(*reason);
    const double period = current.timestamp.secondsSince(previous.timestamp);
    // Written as a negation so that a NaN period is refused too.
    if (!(period > 0))
        return Incompatibility::nonPositivePeriod;
    const CoverageConfidence coverage = pairCoverageConfidence(current, previous);

    const AggregateIndex currentIndex(current.objectAggregates);
    const AggregateIndex previousIndex(previous.objectAggregates);

    std::vector<GrowthRecord> records;
    records.reserve(current.objectAggregates.size());
    // Appends a record with the fields common to all cases and returns a reference to it. The next
    // call may move the vector's storage, so the reference holds only for the current pass of the
    // loop. An object unknown to the map shows its id as name and counts as heuristic.
    const auto record = [&](const ObjectAggregate& aggregate) -> GrowthRecord& {
        GrowthRecord& r = records.emplace_back();
        r.id = newUuid();
        r.objectID = aggregate.objectID;
        const KnowledgeObject* object = findKnowledgeObject(objects, aggregate.objectID);
        r.objectDisplayName = object ? object->displayName : aggregate.objectID;
        r.knowledgeConfidence = object ? object->confidence : KnowledgeConfidence::heuristic;
        r.recoverability = aggregate.recoverability;
        r.period = period;
        r.coverageConfidence = coverage;
        return r;
    };

    for (size_t i = 0; i < current.objectAggregates.size(); ++i) {
        if (!currentIndex.isFirst(i))
            continue;
        const ObjectAggregate& now = current.objectAggregates[i];
        GrowthRecord& r = record(now);
        r.bytesEnd = now.bytes;
        if (const ObjectAggregate* before = previousIndex.find(now.objectID)) {
            r.bytesStart = before->bytes;
            // Example: 1000 bytes before and 1500 now give a delta of 500 and a relative change of
            // 0.5. Without a positive start value there is no base to divide by, so a change
            // counts as 1.0.
            r.deltaBytes = saturatingSubtract(now.bytes, before->bytes);
            // Nothing before and nothing now is no change at all.
            if (before->bytes < 1)
                r.deltaRelative = r.deltaBytes == 0 ? 0.0 : 1.0;
            else
                r.deltaRelative = static_cast<double>(r.deltaBytes) / static_cast<double>(before->bytes);
            // The tolerance is inclusive and works on the relative change, so a large object can
            // move many bytes and still be stable. Such a record keeps its delta and so still
            // passes growingRecords or shrinkingRecords.
            if (std::abs(r.deltaRelative) <= stableTolerance)
                r.ruleID = ruleText(ruleStable);
            else
                r.ruleID = ruleText(r.deltaBytes > 0 ? ruleGrew : ruleShrunk);
        } else {
            r.bytesStart = 0;
            r.deltaBytes = now.bytes;
            r.deltaRelative = 1.0;
            r.ruleID = ruleText(ruleAppeared);
        }
    }
    for (size_t i = 0; i < previous.objectAggregates.size(); ++i) {
        const ObjectAggregate& before = previous.objectAggregates[i];
        // Only ids absent from the current snapshot are left; the others got their record in the
        // first loop.
        if (!previousIndex.isFirst(i) || currentIndex.contains(before.objectID))
            continue;
        GrowthRecord& r = record(before);
        r.bytesStart = before.bytes;
        r.bytesEnd = 0;
        // Plain negation would overflow for the smallest qint64, which has no positive
        // counterpart.
        r.deltaBytes = saturatingNegate(before.bytes);
        r.deltaRelative = -1.0;
        r.ruleID = ruleText(ruleDisappeared);
    }

    if (records.empty())
        return Empty{};
    return Records{std::move(records), period, coverage};
}

std::vector<GrowthRecord> growingRecords(const std::vector<GrowthRecord>& records)
{
    return filtered(records, [](const GrowthRecord& r) { return r.deltaBytes > 0; });
}

std::vector<GrowthRecord> shrinkingRecords(const std::vector<GrowthRecord>& records)
{
    return filtered(records, [](const GrowthRecord& r) { return r.deltaBytes < 0; });
}

std::vector<GrowthRecord> appearedRecords(const std::vector<GrowthRecord>& records)
{
    return filtered(records, [](const GrowthRecord& r) { return r.ruleID == ruleAppeared; });
}

std::vector<GrowthRecord> disappearedRecords(const std::vector<GrowthRecord>& records)
{
    return filtered(records, [](const GrowthRecord& r) { return r.ruleID == ruleDisappeared; });
}

// Sorts by the size of the change whatever its sign, largest first: -300 comes before 200. Records
// with equal magnitude keep their order.
std::vector<GrowthRecord> sortedByDelta(std::vector<GrowthRecord> records)
{
    std::stable_sort(records.begin(), records.end(), [](const GrowthRecord& a, const GrowthRecord& b) {
        return unsignedMagnitude(a.deltaBytes) > unsignedMagnitude(b.deltaBytes);
    });
    return records;
}

// Appeared and disappeared objects have a magnitude of 1.0, so an object that grew from 1000 to
// 2500 bytes, at 1.5, ranks above them.
std::vector<GrowthRecord> sortedByRelativeDelta(std::vector<GrowthRecord> records)
{
    std::stable_sort(records.begin(), records.end(), [](const GrowthRecord& a, const GrowthRecord& b) {
        return std::abs(a.deltaRelative) > std::abs(b.deltaRelative);
    });
    return records;
}

} // namespace drovenkel::GrowthAnalysis
