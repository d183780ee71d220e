/*
 * Writes a storage record as a JSON object and reads it back; the key strings are repeated in both
 * functions and must stay the same, because reading asks for all four through `required`.
 */
#include "analysis/vm/VMProviderStorage.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

namespace drovenkel {

void to_json(Json& j, const VMProviderStorage& v)
{
    j = Json::object();
    j["id"] = encode(v.id);
    j["provider"] = encode(v.provider);
    j["kind"] = encode(v.kind);
    j["storage"] = encode(v.storage);
}

void from_json(const Json& j, VMProviderStorage& v)
{
    v.id = required<QString>(j, "id");
    v.provider = required<VMProvider>(j, "provider");
    v.kind = required<VMResourceKind>(j, "kind");
    v.storage = required<VMStorageExtent>(j, "storage");
}

} // namespace drovenkel
