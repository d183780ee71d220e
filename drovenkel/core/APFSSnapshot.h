#pragma once

#include "platform/Date.h"

#include <QString>
#include <optional>

namespace drovenkel {

// One local file-system snapshot, named as the system lists it.
struct APFSSnapshot {
    QString id;
    // Read from the name when it carries one.
    std::optional<Date> date;
};

} // namespace drovenkel
