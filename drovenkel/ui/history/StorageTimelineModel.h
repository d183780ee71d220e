#pragma once

#include "core/StorageSnapshot.h"
#include "history/StorageSnapshot2.h"
#include "platform/Date.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace drovenkel {

// The points of the storage timeline: legacy snapshots and per-scan snapshots in one series,
// split into line segments per scanned scope and wherever more than 14 days lie between two
// scans of one scope, filtered by the chosen range.
namespace StorageTimelineModel {

enum class TimeRange { days7, days30, days90, all };
inline constexpr TimeRange kDefaultRange = TimeRange::days30;
std::vector<TimeRange> allRanges();
// The picker's label of a range, in the chosen language ("30T", "30D").
QString labelKey(TimeRange range);
// The range's span in seconds; none for `all`.
std::optional<double> span(TimeRange range);

// Two scans of one scope further apart than this start a new line.
inline constexpr double kSegmentGap = 1'209'600;
// The legacy series ends more than this before the first per-scan snapshot.
inline constexpr double kLegacyCutOff = 300;

struct TimelinePoint {
    QUuid id;
    Date date;
    qint64 bytes = 0;
    int schema = 1;
    QString segmentID;
    bool hasCoverage = false;
    std::optional<qint64> diskAvailable;

    bool operator==(const TimelinePoint&) const = default;
};

// The sum of a legacy snapshot's measurements; saturates instead of wrapping.
qint64 legacyBytes(const StorageSnapshot& snapshot);
// Every point, oldest first (legacy before per-scan on equal dates).
std::vector<TimelinePoint> allPoints(const std::vector<StorageSnapshot>& snapshots1,
                                     const std::vector<StorageSnapshot2>& snapshots2);
// The points dated at or after `now` minus the range's span (no upper bound).
std::vector<TimelinePoint> filteredPoints(const std::vector<TimelinePoint>& points, TimeRange range, Date now);
// The points that carry the volume's free space.
std::vector<TimelinePoint> freePoints(const std::vector<TimelinePoint>& points);
// The date of the first per-scan point.
std::optional<Date> firstSchema2Date(const std::vector<TimelinePoint>& points);
// The point closest to `date`; the earlier in the list on equal distance.
std::optional<TimelinePoint> nearestPoint(const std::vector<TimelinePoint>& points, Date date);
// Whether a point with this id is among `points`.
bool contains(const std::vector<TimelinePoint>& points, const QUuid& id);

// One line of a chart: the points of one segment in date order.
struct Segment {
    QString segmentID;
    int schema = 1;
    std::vector<TimelinePoint> points;
};
// The segments of `points` in order of their first point.
std::vector<Segment> segments(const std::vector<TimelinePoint>& points);

} // namespace StorageTimelineModel
} // namespace drovenkel
