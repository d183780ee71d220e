#pragma once

#include "core/JsonCoding.h"

namespace drovenkel {

// One machine of the inventory. Until the machine model is built out, the record keeps the
// JSON object it was read from, so that an inventory written back loses nothing.
struct VirtualMachine {
    Json object = Json::object();

    bool operator==(const VirtualMachine&) const = default;
};

inline void to_json(Json& j, const VirtualMachine& m) { j = m.object; }
inline void from_json(const Json& j, VirtualMachine& m)
{
    if (!j.is_object())
        throw DecodingError("expected an object");
    m.object = j;
}

} // namespace drovenkel
