#pragma once

#include "core/StorageSource.h"
#include "history/GrowthRecord.h"
#include "history/PersonalInsight.h"
#include "history/ScanChangeSummary.h"
#include "history/StorageHotspot.h"
#include "history/StorageSnapshot2.h"
#include "history/ThematicCollection.h"
#include "history/UserProfilePreferences.h"
#include "knowledge/Insight.h"
#include "knowledge/KnowledgeObject.h"

#include <optional>
#include <vector>

namespace drovenkel {

// What the history makes of one scan, ready for the state.
struct ScanHistoryResults {
    std::vector<Insight> insights; // the first few, in display order
    std::vector<GrowthRecord> growthRecords;
    // Exactly one of the two is set.
    std::optional<ScanChangeSummary> changeSummary;
    std::optional<ScanChangeSummary::Unavailability> changeSummaryUnavailableReason;
    std::vector<StorageHotspot> hotspots;
    std::vector<PersonalInsight> personalInsights;
    std::vector<ThematicCollection> collections;
};

namespace ScanHistory {

inline constexpr size_t shownInsights = 5;

// The snapshot before the newest one of the comparable series of `snapshots`; none when the
// series is unavailable or shorter than two.
const StorageSnapshot2* previousComparable(const std::vector<StorageSnapshot2>& snapshots);

// Runs the history engines for the snapshot `current` of a scan. `snapshots` holds it and the
// stored ones, `sources` are the scan's storage sources. Pure but for the fresh ids and `now`.
ScanHistoryResults evaluate(const StorageSnapshot2& current, const std::vector<StorageSnapshot2>& snapshots,
                            const KnowledgeObjectMap& objects, const std::vector<StorageSource>& sources,
                            const UserProfilePreferences& preferences, Date now = Date::now());

} // namespace ScanHistory
} // namespace drovenkel
