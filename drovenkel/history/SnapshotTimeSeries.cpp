#include "history/SnapshotTimeSeries.h"

#include "history/SnapshotComparisonKey.h"

#include <algorithm>

namespace drovenkel::SnapshotTimeSeries {

Result comparableSeries(std::vector<StorageSnapshot2> snapshots, const SnapshotTaxonomyMigrations& allowedMigrations)
{
    // Equal time stamps are ordered by id text so that the survivor of a moment does not
    // depend on the input order.
    std::vector<std::pair<QString, StorageSnapshot2>> ordered;
    ordered.reserve(snapshots.size());
    for (auto& s : snapshots)
        ordered.emplace_back(uuidText(s.id), std::move(s));
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        if (a.second.timestamp != b.second.timestamp)
            return a.second.timestamp < b.second.timestamp;
        return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0;
    });

    std::vector<StorageSnapshot2> kept;
    kept.reserve(ordered.size());
    for (size_t i = 0; i < ordered.size(); ++i) {
        const bool lastOfItsMoment = i + 1 == ordered.size() || ordered[i + 1].second.timestamp != ordered[i].second.timestamp;
        if (lastOfItsMoment)
            kept.push_back(std::move(ordered[i].second));
    }

    Result result;
    if (kept.empty())
        return result;
    if (!kept.back().coverage) {
        result.unavailable = SnapshotSeriesUnavailableReason::missingCoverage;
        return result;
    }

    const SnapshotComparisonKey reference = SnapshotComparisonKey::of(kept.back());
    for (auto& s : kept)
        if (reference.isCompatible(SnapshotComparisonKey::of(s), allowedMigrations))
            result.series.push_back(std::move(s));
    return result;
}

} // namespace drovenkel::SnapshotTimeSeries
