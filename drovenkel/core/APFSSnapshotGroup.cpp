/*
 * Builds a snapshot group for a volume and finds its date range by one linear scan per call,
 * giving nothing when no snapshot carries a date.
 */
#include "core/APFSSnapshotGroup.h"

namespace drovenkel {

// The id copies volumePath_ before that parameter is moved from; it is declared first in the
// struct and so initialised first.
APFSSnapshotGroup::APFSSnapshotGroup(QString volumePath_, QString volumeName_, std::vector<APFSSnapshot> snapshots_)
    : id(volumePath_), volumePath(std::move(volumePath_)), volumeName(std::move(volumeName_)), snapshots(std::move(snapshots_))
{
}

std::optional<Date> APFSSnapshotGroup::oldestSnapshotDate() const
{
    std::optional<Date> oldest;
    for (const APFSSnapshot& s : snapshots)
        if (s.date && (!oldest || *s.date < *oldest))
            oldest = s.date;
    return oldest;
}

std::optional<Date> APFSSnapshotGroup::newestSnapshotDate() const
{
    std::optional<Date> newest;
    for (const APFSSnapshot& s : snapshots)
        if (s.date && (!newest || *s.date > *newest))
            newest = s.date;
    return newest;
}

} // namespace drovenkel
