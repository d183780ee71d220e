#pragma once

#include "core/JsonCoding.h"

namespace drovenkel {

// Data of a virtualisation provider that belongs to no single machine. Until the provider
// model is built out, the record keeps the JSON object it was read from.
struct VMProviderStorage {
    Json object = Json::object();

    bool operator==(const VMProviderStorage&) const = default;
};

inline void to_json(Json& j, const VMProviderStorage& s) { j = s.object; }
inline void from_json(const Json& j, VMProviderStorage& s)
{
    if (!j.is_object())
        throw DecodingError("expected an object");
    s.object = j;
}

} // namespace drovenkel
