#pragma once

#include <QString>

namespace drovenkel {

// One Time Machine destination (the backup scanners fill it in; the state holds the list).
struct TimeMachineDestination {
    QString id;
    QString name;
    bool operator==(const TimeMachineDestination&) const = default;
};

} // namespace drovenkel
