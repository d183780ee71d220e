#pragma once

#include "history/StorageSnapshot2.h"
#include "knowledge/Insight.h"
#include "knowledge/KnowledgeObject.h"

#include <optional>
#include <vector>

namespace drovenkel {

// Rule-based observations about single objects after a scan. Pure; every insight gets a
// fresh id. Byte thresholds are decimal.
namespace InsightsEngine {

inline constexpr qint64 dominantMinimumBytes = 1'000'000'000;
inline constexpr double dominantMinimumShare = 0.25;
inline constexpr qint64 newlyObservedMinimumBytes = 200'000'000;
inline constexpr qint64 stableMinimumBytes = 500'000'000;
inline constexpr double stableTolerance = 0.05;
inline constexpr qint64 growthMinimumBytes = 500'000'000;
inline constexpr double growthMinimumRelative = 0.2;
inline constexpr qint64 attentionMinimumBytes = 1'000'000'000;

// In rule order per aggregate of `current`: a possible "dominant", then at most one of
// "newlyObserved", "stableExpected", "needsAttention", "grew". An incompatible `previous`
// gives the single "coverageChanged" insight instead. The first aggregate of an id counts.
// `previous` is the comparable predecessor chosen by the caller, or none for a first scan.
std::vector<Insight> generate(const StorageSnapshot2& current, const StorageSnapshot2* previous,
                              const KnowledgeObjectMap& objects);

// Most severe first, then the larger bytes; stable.
std::vector<Insight> sorted(std::vector<Insight> insights);

} // namespace InsightsEngine
} // namespace drovenkel
