#pragma once

#include "history/ScanChangeSummary.h"
#include "history/StorageHotspot.h"

#include <vector>

namespace drovenkel {

// Finds the objects that grew by at least half a gigabyte at a tenth of a gigabyte a day or
// faster. Pure; every hotspot gets a fresh id.
namespace StorageHotspotDetector {

inline constexpr double minimumPeriodSeconds = 3600;
inline constexpr qint64 minimumBytesAdded = 500'000'000;
inline constexpr qint64 minimumDailyRateBytes = 100'000'000;
inline constexpr double secondsPerDay = 86400;
inline constexpr double minimumDays = 1.0 / 24.0;

// Fastest first; equal rates keep the summary's order.
std::vector<StorageHotspot> detect(const ScanChangeSummary& summary);

} // namespace StorageHotspotDetector
} // namespace drovenkel
