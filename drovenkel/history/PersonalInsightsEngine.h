#pragma once

#include "history/PersonalInsight.h"
#include "history/StorageSnapshot2.h"
#include "history/UserProfilePreferences.h"
#include "knowledge/KnowledgeObject.h"

#include <vector>

namespace drovenkel {

// Statements about the comparable history of the scanned folder: steady growth, the largest
// reduction, the current dominant object and whether growth speeds up or slows down. Pure;
// every insight gets a fresh id. Byte thresholds are decimal.
namespace PersonalInsightsEngine {

inline constexpr int minimumSnapshots = 4;
inline constexpr int minimumObjectSnapshots = 4;
inline constexpr double minimumPeriodDays = 7.0;
inline constexpr int minimumDistinctDays = 3;
inline constexpr qint64 minimumChangeBytes = 100'000'000;
inline constexpr double dominantShare = 0.25;
inline constexpr qint64 dominantMinimumBytes = 500'000'000;
inline constexpr double consistencyRatio = 0.75;
inline constexpr double trendMargin = 0.2;

// At most one insight per rule, those about objects an active profile cares about first,
// then by bytes. Snapshots may come in any order. Ties between candidates go to the object
// observed first; within one snapshot the first aggregate of an id counts.
std::vector<PersonalInsight> generate(const std::vector<StorageSnapshot2>& snapshots, const KnowledgeObjectMap& objects,
                                      const UserProfilePreferences& preferences);
// The same with the preferences of the primary profile alone.
std::vector<PersonalInsight> generate(const std::vector<StorageSnapshot2>& snapshots, const KnowledgeObjectMap& objects,
                                      UserProfileID primaryProfile);

} // namespace PersonalInsightsEngine
} // namespace drovenkel
