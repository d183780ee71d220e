/*
 * Runs the history engines over one scan and gathers their results. evaluate first looks up the
 * previous comparable snapshot, because the insights and the growth comparison both depend on it.
 * The comparison then feeds the change summary, and the summary feeds the hotspots; personal
 * insights and collections are built whether or not there is a previous snapshot.
 */
#include "history/ScanHistory.h"

#include "history/GrowthAnalysis.h"
#include "history/InsightsEngine.h"
#include "history/PersonalInsightsEngine.h"
#include "history/SnapshotTimeSeries.h"
#include "history/StorageHotspotDetector.h"
#include "history/ThematicCollectionEngine.h"

namespace drovenkel::ScanHistory {

// The series runs oldest to newest and holds positions into the input: for positions 4, 0, 2 the
// result is snapshots[0]. The size check also keeps the unsigned subtraction from wrapping. The
// pointer refers into the caller's vector and is valid only while that vector is left unchanged.
const StorageSnapshot2* previousComparable(const std::vector<StorageSnapshot2>& snapshots)
{
    const auto positions = SnapshotTimeSeries::comparablePositions(snapshots);
    if (!positions.isAvailable() || positions.series.size() < 2)
        return nullptr;
    return &snapshots[positions.series[positions.series.size() - 2]];
}

ScanHistoryResults evaluate(const StorageSnapshot2& current, const std::vector<StorageSnapshot2>& snapshots,
                            const KnowledgeObjectMap& objects, const std::vector<StorageSource>& sources,
                            const UserProfilePreferences& preferences, Date now)
{
    ScanHistoryResults r;
    const StorageSnapshot2* previous = previousComparable(snapshots);

    // Sorted before the cut, so that the insights dropped are the last in display order.
    r.insights = InsightsEngine::sorted(InsightsEngine::generate(current, previous, objects));
    if (r.insights.size() > shownInsights)
        r.insights.resize(shownInsights);

    if (!previous) {
        r.changeSummaryUnavailableReason = ScanChangeSummary::Unavailability::noComparableSnapshot;
    } else {
        auto comparison = GrowthAnalysis::compare(current, *previous, objects);
        // Both calls need the comparison intact, so they come before its records are moved into
        // growthRecords.
        r.changeSummary = ScanChangeSummary::fromComparison(comparison, now);
        r.changeSummaryUnavailableReason = ScanChangeSummary::unavailabilityFor(comparison);
        if (auto* records = std::get_if<GrowthAnalysis::Records>(&comparison))
            r.growthRecords = std::move(records->records);
        if (r.changeSummary)
            r.hotspots = StorageHotspotDetector::detect(*r.changeSummary);
    }

    r.personalInsights = PersonalInsightsEngine::generate(snapshots, objects, preferences);
    r.collections = ThematicCollectionEngine::collections(sources, objects);
    return r;
}

} // namespace drovenkel::ScanHistory
