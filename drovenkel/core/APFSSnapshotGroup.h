#pragma once

#include "core/APFSSnapshot.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// The local snapshots of one volume, identified by its mount path.
struct APFSSnapshotGroup {
    APFSSnapshotGroup(QString volumePath, QString volumeName, std::vector<APFSSnapshot> snapshots);

    QString id; // equal to volumePath
    QString volumePath;
    QString volumeName;
    std::vector<APFSSnapshot> snapshots;

    // Earliest and latest of the dates present; snapshots without a date are skipped.
    std::optional<Date> oldestSnapshotDate() const;
    std::optional<Date> newestSnapshotDate() const;
};

} // namespace drovenkel
