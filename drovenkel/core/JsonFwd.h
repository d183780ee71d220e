#pragma once

// The JSON value type by name only: headers declare their records' coding with it, and the
// sources that define or call that coding include "core/JsonCoding.h".

#include <nlohmann/json_fwd.hpp>
#include <stdexcept>

namespace drovenkel {

using Json = nlohmann::json;

struct DecodingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace drovenkel
