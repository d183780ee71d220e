#pragma once

#include <QString>

namespace drovenkel {

// A place that keeps growing. The history analyses fill it in; the state only holds the list.
struct StorageHotspot {
    QString objectID;
};

} // namespace drovenkel
