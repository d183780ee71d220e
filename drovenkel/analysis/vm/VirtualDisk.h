#pragma once

#include "core/JsonCoding.h"

namespace drovenkel {

// One disk image of the inventory. Until the disk model is built out, the record keeps the
// JSON object it was read from, so that an inventory written back loses nothing.
struct VirtualDisk {
    Json object = Json::object();

    bool operator==(const VirtualDisk&) const = default;
};

inline void to_json(Json& j, const VirtualDisk& d) { j = d.object; }
inline void from_json(const Json& j, VirtualDisk& d)
{
    if (!j.is_object())
        throw DecodingError("expected an object");
    d.object = j;
}

} // namespace drovenkel
