/*
 * Turns one snapshot, and optionally its predecessor, into rule-based insights. An incompatible
 * predecessor ends the work with one insight about the change; otherwise a single pass over the
 * current aggregates looks up the earlier size of each object and tries the rules in a fixed
 * order. The share-of-total rule works without a predecessor, the others need one. Ordering by
 * importance is a separate call, so generate returns insights in aggregate order.
 */
#include "history/InsightsEngine.h"

#include "core/SaturatingMath.h"
#include "history/AggregateIndex.h"
#include "history/SnapshotComparisonKey.h"
#include "platform/UuidText.h"

#include <algorithm>
#include <cmath>

namespace drovenkel::InsightsEngine {

std::vector<Insight> generate(const StorageSnapshot2& current, const StorageSnapshot2* previous,
                              const KnowledgeObjectMap& objects)
{
    std::vector<Insight> out;
    // Sizes taken under incompatible keys cannot be compared object by object, so the insight
    // built here carries the snapshot total and sets no object.
    if (previous && !SnapshotComparisonKey::of(current).isCompatible(SnapshotComparisonKey::of(*previous))) {
        Insight i;
        i.id = newUuid();
        i.ruleID = QStringLiteral("coverageChanged");
        i.severity = InsightSeverity::info;
        i.action = InsightAction::observe;
        i.bytes = current.totalBytes;
        i.recoverability = KnowledgeRecoverability::unknown;
        i.confidence = KnowledgeConfidence::verified;
        out.push_back(std::move(i));
        return out;
    }

    const AggregateIndex currentIndex(current.objectAggregates);
    std::optional<AggregateIndex> previousIndex;
    if (previous)
        previousIndex.emplace(previous->objectAggregates);

    for (size_t position = 0; position < current.objectAggregates.size(); ++position) {
        const ObjectAggregate& aggregate = current.objectAggregates[position];
        if (aggregate.bytes < 1 || !currentIndex.isFirst(position))
            continue;
        // Null both on a first scan and for an object the predecessor lacks; the later test of
        // previous tells the two apart, so a first scan reports nothing as newly observed.
        const ObjectAggregate* before = previousIndex ? previousIndex->find(aggregate.objectID) : nullptr;
        const std::optional<qint64> delta =
            before ? std::optional<qint64>(saturatingSubtract(aggregate.bytes, before->bytes)) : std::nullopt;

        const auto add = [&](const char* rule, InsightSeverity severity, InsightAction action,
                             std::optional<qint64> deltaBytes) {
            const KnowledgeObject* object = findKnowledgeObject(objects, aggregate.objectID);
            Insight i;
            i.id = newUuid();
            i.ruleID = QString::fromLatin1(rule);
            i.severity = severity;
            i.action = action;
            i.objectID = aggregate.objectID;
            i.objectDisplayName = object ? object->displayName : aggregate.objectID;
            i.bytes = aggregate.bytes;
            i.deltaBytes = deltaBytes;
            i.recoverability = aggregate.recoverability;
            i.confidence = object ? object->confidence : KnowledgeConfidence::heuristic;
            out.push_back(std::move(i));
        };

        // 3 GB of a 10 GB total is a share of 0.3 and passes. The rule does not end the iteration,
        // so the same object can also get a growth insight.
        if (current.totalBytes >= 1 && aggregate.bytes >= dominantMinimumBytes
            && static_cast<double>(aggregate.bytes) / static_cast<double>(current.totalBytes) >= dominantMinimumShare)
            add("dominant", InsightSeverity::notice, InsightAction::inspect, delta);
        if (!previous)
            continue;
        if (!before) {
            if (aggregate.bytes >= newlyObservedMinimumBytes)
                add("newlyObserved", InsightSeverity::info, InsightAction::observe, std::nullopt);
            continue;
        }
        // Not finite when the earlier size is 0, so both rules below test before->bytes before
        // they rely on it.
        const double relative = static_cast<double>(*delta) / static_cast<double>(before->bytes);
        const bool growthHolds = before->bytes < 1 || relative >= growthMinimumRelative;
        // Growth from 10 GB to 10.4 GB is 0.04 and counts as stable for regenerating data.
        if (aggregate.bytes >= stableMinimumBytes && aggregate.recoverability == KnowledgeRecoverability::regenerates
            && before->bytes >= 1 && std::abs(relative) <= stableTolerance) {
            add("stableExpected", InsightSeverity::info, InsightAction::none, delta);
            continue;
        }
        // Growth from 2 GB to 2.6 GB passes both limits (600 MB, 0.3): user-owned or unknown data
        // then needs attention, other data merely grew.
        if (*delta >= growthMinimumBytes && growthHolds) {
            const bool userData = aggregate.recoverability == KnowledgeRecoverability::userOwned
                || aggregate.recoverability == KnowledgeRecoverability::unknown;
            if (aggregate.bytes >= attentionMinimumBytes && userData)
                add("needsAttention", InsightSeverity::attention, InsightAction::decide, delta);
            else
                add("grew", InsightSeverity::notice, InsightAction::inspect, delta);
        }
    }
    return out;
}

std::vector<Insight> sorted(std::vector<Insight> insights)
{
    std::stable_sort(insights.begin(), insights.end(), [](const Insight& a, const Insight& b) {
        // Relies on the severity enumerators being declared from least to most severe.
        if (a.severity != b.severity)
            return a.severity > b.severity;
        return a.bytes > b.bytes;
    });
    return insights;
}

} // namespace drovenkel::InsightsEngine
