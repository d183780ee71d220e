#pragma once

#include "history/StorageForecastResult.h"
#include "history/StorageSnapshot2.h"

#include <vector>

namespace drovenkel {

// Forecasts the explained bytes by a least-squares line over the comparable history, or says
// why the history does not support one. Pure; keeps no state.
namespace StorageForecastEngine {

inline constexpr int minimumSnapshots = 5;
inline constexpr int minimumDistinctDays = 5;
inline constexpr double minimumPeriodDays = 14.0;
inline constexpr double maximumHorizonDays = 30.0;

StorageForecastResult forecast(const std::vector<StorageSnapshot2>& snapshots);

} // namespace StorageForecastEngine
} // namespace drovenkel
