/*
 * Merges two kinds of snapshots into one date-ordered list of points and answers questions about
 * such lists. allPoints() does the main work: it drops legacy snapshots that reach into the
 * per-scan period, groups the rest by scanned root or scope, and gives each point the id of its
 * line segment. The other functions filter or search that list without reordering it, and
 * segments() finally splits it by those ids. There is no shared state, but several functions rely
 * on the points being oldest first.
 */
#include "ui/history/StorageTimelineModel.h"

#include "core/SaturatingMath.h"
#include "core/StablePathFingerprint.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <map>

namespace drovenkel::StorageTimelineModel {

std::vector<TimeRange> allRanges()
{
    return {TimeRange::days7, TimeRange::days30, TimeRange::days90, TimeRange::all};
}

QString labelKey(TimeRange range)
{
    switch (range) {
    case TimeRange::days7: return QStringLiteral("timeline.range.days7");
    case TimeRange::days30: return QStringLiteral("timeline.range.days30");
    case TimeRange::days90: return QStringLiteral("timeline.range.days90");
    case TimeRange::all: break;
    }
    return QStringLiteral("timeline.range.all");
}

std::optional<double> span(TimeRange range)
{
    switch (range) {
    // Days count as 86,400 seconds, so 7 days are 604,800 whatever the calendar or clock changes
    // do.
    case TimeRange::days7: return 604'800;
    case TimeRange::days30: return 2'592'000;
    case TimeRange::days90: return 7'776'000;
    case TimeRange::all: break;
    }
    return std::nullopt;
}

qint64 legacyBytes(const StorageSnapshot& snapshot)
{
    qint64 sum = 0;
    for (const auto& m : snapshot.measurements)
        sum = saturatingAdd(sum, m.totalSize);
    return sum;
}

namespace {

// Groups hold pointers into items, so the vector must outlive the result and must not grow
// meanwhile. Each group is sorted by time because the gap test in allPoints() compares neighbours,
// and the map visits the groups in key order, which makes the result repeatable.
template <typename T, typename Key>
std::map<QString, std::vector<const T*>> groupBy(const std::vector<T>& items, Key key)
{
    std::map<QString, std::vector<const T*>> groups;
    for (const T& item : items)
        groups[key(item)].push_back(&item);
    for (auto& [k, list] : groups)
        std::stable_sort(list.begin(), list.end(), [](const T* a, const T* b) { return a->timestamp < b->timestamp; });
    return groups;
}

} // namespace

std::vector<TimelinePoint> allPoints(const std::vector<StorageSnapshot>& snapshots1,
                                     const std::vector<StorageSnapshot2>& snapshots2)
{
    std::vector<TimelinePoint> legacy;
    std::optional<Date> cutOff;
    // Finds the earliest per-scan snapshot by comparison, since the input need not be sorted. With
    // none, cutOff stays empty and every legacy snapshot passes the filter below.
    for (const auto& s : snapshots2)
        if (!cutOff || s.timestamp < *cutOff)
            cutOff = s.timestamp;
    // With a first per-scan snapshot at second 1000 the limit becomes 700: a legacy snapshot at
    // 699 is kept, one at 700 is dropped.
    if (cutOff)
        cutOff = cutOff->addingSeconds(-kLegacyCutOff);

    std::vector<StorageSnapshot> kept;
    for (const auto& s : snapshots1)
        if (!cutOff || s.timestamp < *cutOff)
            kept.push_back(s);
    for (const auto& [root, list] : groupBy(kept, [](const StorageSnapshot& s) { return stablePathFingerprint(s.scanRoot); })) {
        int segment = 0;
        std::optional<Date> previous;
        for (const StorageSnapshot* s : list) {
            const qint64 bytes = legacyBytes(*s);
            // A snapshot without data neither draws nor splits the line.
            if (bytes < 1)
                continue;
            // Exactly 14 days still continue the line; only more starts a new one. Since previous
            // is the last drawn snapshot, the gap is measured across empty ones: drawn scans on
            // day 0 and day 20 with an empty one on day 10 are 20 days apart and split.
            if (previous && s->timestamp.secondsSince(*previous) > kSegmentGap)
                ++segment;
            // The prefixes s1 and s2 keep the two kinds on separate lines even if a root's
            // fingerprint equals a scope id. Legacy points carry no free space, so freePoints()
            // leaves them out.
            legacy.push_back({s->id, s->timestamp, bytes, 1,
                              QStringLiteral("s1-%1-%2").arg(root).arg(segment), false, std::nullopt});
            previous = s->timestamp;
        }
    }

    std::vector<TimelinePoint> current;
    for (const auto& [scope, list] : groupBy(snapshots2, [](const StorageSnapshot2& s) { return s.scopeID; })) {
        int segment = 0;
        std::optional<Date> previous;
        for (const StorageSnapshot2* s : list) {
            // Unlike the legacy loop, this one keeps snapshots of zero bytes, and they count as
            // the previous scan for the gap.
            if (previous && s->timestamp.secondsSince(*previous) > kSegmentGap)
                ++segment;
            current.push_back({s->id, s->timestamp, s->totalBytes, 2, QStringLiteral("s2-%1-%2").arg(scope).arg(segment),
                               s->coverage.has_value(), s->diskAvailable});
            previous = s->timestamp;
        }
    }

    std::vector<TimelinePoint> all = std::move(legacy);
    all.insert(all.end(), current.begin(), current.end());
    // Legacy points were put in front, and the stable sort preserves that on equal dates.
    std::stable_sort(all.begin(), all.end(), [](const TimelinePoint& a, const TimelinePoint& b) { return a.date < b.date; });
    return all;
}

std::vector<TimelinePoint> filteredPoints(const std::vector<TimelinePoint>& points, TimeRange range, Date now)
{
    const auto s = span(range);
    if (!s)
        return points;
    const Date from = now.addingSeconds(-*s);
    std::vector<TimelinePoint> out;
    for (const auto& p : points)
        if (p.date >= from)
            out.push_back(p);
    return out;
}

std::vector<TimelinePoint> freePoints(const std::vector<TimelinePoint>& points)
{
    std::vector<TimelinePoint> out;
    for (const auto& p : points)
        if (p.diskAvailable)
            out.push_back(p);
    return out;
}

std::optional<Date> firstSchema2Date(const std::vector<TimelinePoint>& points)
{
    // Takes the first match without comparing dates, so the points must be oldest first.
    for (const auto& p : points)
        if (p.schema == 2)
            return p.date;
    return std::nullopt;
}

std::optional<TimelinePoint> nearestPoint(const std::vector<TimelinePoint>& points, Date date)
{
    if (points.empty())
        return std::nullopt;
    const TimelinePoint* best = &points.front();
    double bestDistance = std::abs(best->date.secondsSince(date));
    for (const auto& p : points) {
        const double d = std::abs(p.date.secondsSince(date));
        // The strict comparison settles ties: for points at 100 and 200 and a date of 150 both
        // distances are 50, and the first stays.
        if (d < bestDistance) {
            best = &p;
            bestDistance = d;
        }
    }
    return *best;
}

bool contains(const std::vector<TimelinePoint>& points, const QUuid& id)
{
    return std::any_of(points.begin(), points.end(), [&](const TimelinePoint& p) { return p.id == id; });
}

std::vector<Segment> segments(const std::vector<TimelinePoint>& points)
{
    std::vector<Segment> out;
    // Maps a segment id to its position in out. Positions stay valid when out grows and moves its
    // elements, where pointers would not. Points of different segments may alternate in the input,
    // so the last segment alone would not do.
    QHash<QString, size_t> index;
    for (const auto& p : points) {
        auto it = index.find(p.segmentID);
        if (it == index.end()) {
            it = index.insert(p.segmentID, out.size());
            out.push_back({p.segmentID, p.schema, {}});
        }
        out[*it].points.push_back(p);
    }
    return out;
}

} // namespace drovenkel::StorageTimelineModel
