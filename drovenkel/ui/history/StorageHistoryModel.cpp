/*
 * Decides from the application state which history cards appear. make() filters the legacy
 * snapshots first, because both the empty test and the count use the filtered list. The view calls
 * storyInsights() itself when it builds the story card.
 */
#include "ui/history/StorageHistoryModel.h"

#include "state/AppState.h"
#include "ui/history/StorageTimelineModel.h"

#include <algorithm>

namespace drovenkel::StorageHistoryModel {

std::vector<StorageSnapshot> legacySnapshotsWithData(const std::vector<StorageSnapshot>& snapshots)
{
    std::vector<StorageSnapshot> out;
    for (const auto& s : snapshots)
        if (StorageTimelineModel::legacyBytes(s) >= 1)
            out.push_back(s);
    return out;
}

qsizetype snapshotCount(const std::vector<StorageSnapshot>& legacyWithData, const std::vector<StorageSnapshot2>& snapshots2)
{
    // With 3 per-scan and 10 legacy snapshots the count is 3, not 13.
    return static_cast<qsizetype>(snapshots2.empty() ? legacyWithData.size() : snapshots2.size());
}

std::vector<Insight> storyInsights(std::vector<Insight> insights)
{
    // Relies on a higher severity value being more severe. Low with 900 bytes, high with 100 and
    // high with 500 come out as high 500, high 100, low 900.
    std::stable_sort(insights.begin(), insights.end(), [](const Insight& a, const Insight& b) {
        if (a.severity != b.severity)
            return a.severity > b.severity;
        return a.bytes > b.bytes;
    });
    return insights;
}

Screen make(const AppState& state)
{
    Screen s;
    s.legacySnapshots = legacySnapshotsWithData(state.storageSnapshots());
    s.isEmpty = s.legacySnapshots.empty() && state.historicalSnapshots2().empty();
    s.snapshotCount = snapshotCount(s.legacySnapshots, state.historicalSnapshots2());
    const auto& summary = state.currentChangeSummary();
    s.cards.story = !state.currentInsights().empty();
    s.cards.changeSummary = summary || state.changeSummaryUnavailableReason();
    // True only with a summary, so the view may dereference it.
    s.cards.topMovers = summary && (!summary->topGrowers().empty() || !summary->topShrinkers().empty());
    s.cards.hotspots = !state.currentHotspots().empty();
    s.cards.forecast = state.currentForecast().has_value();
    s.cards.personalInsights = !state.personalInsights().empty();
    s.hasSchema2Quality = state.latestSnapshot2().has_value();
    return s;
}

} // namespace drovenkel::StorageHistoryModel
