/*
 * Picks from an unordered set of snapshots those that form one comparable series.
 * comparablePositions sorts indices by time, keeps one snapshot per time stamp, and then filters
 * by compatibility with the newest one. comparableSeries uses the same selection and moves the
 * chosen snapshots out of its own copy.
 */
#include "history/SnapshotTimeSeries.h"

#include "history/SnapshotComparisonKey.h"
#include "platform/UuidText.h"

#include <algorithm>

namespace drovenkel::SnapshotTimeSeries {

Positions comparablePositions(const std::vector<StorageSnapshot2>& snapshots,
                              const SnapshotTaxonomyMigrations& allowedMigrations)
{
    // Equal time stamps are ordered by id text so that the survivor of a moment does not
    // depend on the input order.
    std::vector<std::pair<QString, size_t>> ordered;
    // The id texts are made once per snapshot here rather than on every comparison of the sort.
    ordered.reserve(snapshots.size());
    for (size_t i = 0; i < snapshots.size(); ++i)
        ordered.emplace_back(uuidText(snapshots[i].id), i);
    std::stable_sort(ordered.begin(), ordered.end(), [&](const auto& a, const auto& b) {
        const Date ta = snapshots[a.second].timestamp;
        const Date tb = snapshots[b.second].timestamp;
        if (ta != tb)
            return ta < tb;
        return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0;
    });

    std::vector<size_t> kept;
    kept.reserve(ordered.size());
    for (size_t i = 0; i < ordered.size(); ++i) {
        // The last entry of each run of equal time stamps survives, which is the one with the
        // greatest id text. Times 10, 10, 20 with ids a, b, c keep b and c. This happens before
        // compatibility is judged, so no twin steps in for an incompatible survivor.
        const bool lastOfItsMoment = i + 1 == ordered.size()
            || snapshots[ordered[i + 1].second].timestamp != snapshots[ordered[i].second].timestamp;
        if (lastOfItsMoment)
            kept.push_back(ordered[i].second);
    }

    Positions result;
    // No snapshots is not a failure: the series is empty and still counts as available, so callers
    // must check its size.
    if (kept.empty())
        return result;
    if (!snapshots[kept.back()].coverage) {
        result.unavailable = SnapshotSeriesUnavailableReason::missingCoverage;
        return result;
    }

    const SnapshotComparisonKey reference = SnapshotComparisonKey::of(snapshots[kept.back()]);
    // Older snapshots that do not fit are skipped without a reason. The reference is compatible
    // with itself, so the newest snapshot is always the last entry.
    for (size_t position : kept)
        if (reference.isCompatible(SnapshotComparisonKey::of(snapshots[position]), allowedMigrations))
            result.series.push_back(position);
    return result;
}

Result comparableSeries(std::vector<StorageSnapshot2> snapshots, const SnapshotTaxonomyMigrations& allowedMigrations)
{
    const Positions positions = comparablePositions(snapshots, allowedMigrations);
    Result result;
    result.unavailable = positions.unavailable;
    result.series.reserve(positions.series.size());
    // The positions are distinct, so no snapshot is moved from twice.
    for (size_t position : positions.series)
        result.series.push_back(std::move(snapshots[position]));
    return result;
}

} // namespace drovenkel::SnapshotTimeSeries
