#pragma once

#include <QUrl>

namespace drovenkel {

// The last run, when it failed: the folder it was started on, and whether the results on
// screen are still an earlier run's (it failed before it published any of its own).
struct FailedScan {
    QUrl folder;
    bool keptEarlierResults = false;

    bool operator==(const FailedScan&) const = default;
};

} // namespace drovenkel
