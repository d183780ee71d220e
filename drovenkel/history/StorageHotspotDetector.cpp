/*
 * Picks the fast-growing objects out of a change summary and orders them by daily rate. Objects
 * that newly appeared are not considered, only records under the grew rule.
 */
#include "history/StorageHotspotDetector.h"

#include "core/SaturatingMath.h"
#include "platform/UuidText.h"

#include <algorithm>

namespace drovenkel::StorageHotspotDetector {

std::vector<StorageHotspot> detect(const ScanChangeSummary& summary)
{
    std::vector<StorageHotspot> hotspots;
    // Negated so that a period that is not a number yields no hotspots as well.
    if (!(summary.period >= minimumPeriodSeconds))
        return hotspots;
    const double days = std::max(summary.period / secondsPerDay, minimumDays);
    for (const GrowthRecord& r : summary.records) {
        if (r.ruleID != GrowthAnalysis::ruleGrew || r.deltaBytes < minimumBytesAdded)
            continue;
        // A short period multiplies the growth; the rate must not wrap.
        const qint64 rate = clampedInt64(static_cast<double>(r.deltaBytes) / days);
        // Size alone is not enough: 600 MB in 2 days is 300 MB a day and stays, while over 7 days
        // it is about 86 MB a day and is dropped.
        if (rate < minimumDailyRateBytes)
            continue;
        // Filled by position, so the order must follow the fields of StorageHotspot.
        hotspots.push_back({newUuid(), r.objectID, r.objectDisplayName, r.deltaBytes, r.deltaRelative, rate,
                            summary.period, summary.minCoverage, r.recoverability, summary.generatedAt});
    }
    std::stable_sort(hotspots.begin(), hotspots.end(), [](const StorageHotspot& a, const StorageHotspot& b) {
        return a.dailyRateBytes > b.dailyRateBytes;
    });
    return hotspots;
}

} // namespace drovenkel::StorageHotspotDetector
