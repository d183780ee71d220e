#pragma once

#include "core/AppIdentityEnums.h"
#include "platform/Date.h"

#include <optional>

namespace drovenkel {

// One measured fact about an application, with how it was obtained and whether its data
// could be read.
template <typename T>
struct AppFact {
    std::optional<T> value;
    AppFactQuality quality = AppFactQuality::unavailable;
    AppAvailability availability = AppAvailability::notChecked;
    Date measuredAt;
};

} // namespace drovenkel
