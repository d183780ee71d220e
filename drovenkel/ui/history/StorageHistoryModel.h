#pragma once

#include "core/StorageSnapshot.h"
#include "history/PersonalInsight.h"
#include "history/ScanChangeSummary.h"
#include "history/StorageForecastResult.h"
#include "history/StorageHotspot.h"
#include "history/StorageSnapshot2.h"
#include "knowledge/Insight.h"

#include <optional>
#include <vector>

namespace drovenkel {

class AppState;

// Which cards the storage history screen stacks, with which records: the screen computes no
// history itself, it only chooses from what the state holds.
namespace StorageHistoryModel {

// The legacy snapshots that measured anything (a sum of at least one byte), in stored order.
std::vector<StorageSnapshot> legacySnapshotsWithData(const std::vector<StorageSnapshot>& snapshots);
// The per-scan snapshots when there are any, else the legacy ones with data; never both.
qsizetype snapshotCount(const std::vector<StorageSnapshot>& legacyWithData, const std::vector<StorageSnapshot2>& snapshots2);
// Most severe first, then the largest; equal insights keep their order.
std::vector<Insight> storyInsights(std::vector<Insight> insights);

struct Cards {
    bool story = false;
    bool changeSummary = false;
    bool topMovers = false;
    bool hotspots = false;
    bool forecast = false;
    bool personalInsights = false;
};

struct Screen {
    bool isEmpty = true;                 // no history at all: the empty state
    qsizetype snapshotCount = 0;
    std::vector<StorageSnapshot> legacySnapshots; // with data
    Cards cards;
    bool hasSchema2Quality = false;      // the newest snapshot is a per-scan one
};
Screen make(const AppState& state);

} // namespace StorageHistoryModel
} // namespace drovenkel
