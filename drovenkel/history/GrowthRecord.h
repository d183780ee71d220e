#pragma once

#include <QString>

namespace drovenkel {

// One change between two comparable snapshots. The history analyses fill it in; the state
// only holds the list.
struct GrowthRecord {
    QString objectID;
    qint64 deltaBytes = 0;
};

} // namespace drovenkel
