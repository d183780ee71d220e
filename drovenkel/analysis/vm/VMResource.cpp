/*
 * Converts a resource to and from JSON under the same four keys; id, name and kind are read as
 * required, while storage may be absent in both directions.
 */
#include "analysis/vm/VMResource.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

namespace drovenkel {

void to_json(Json& j, const VMResource& v)
{
    j = Json::object();
    j["id"] = encode(v.id);
    j["name"] = encode(v.name);
    j["kind"] = encode(v.kind);
    putOptional(j, "storage", v.storage);
}

void from_json(const Json& j, VMResource& v)
{
    v.id = required<QString>(j, "id");
    v.name = required<QString>(j, "name");
    v.kind = required<VMResourceKind>(j, "kind");
    v.storage = optional<VMStorageExtent>(j, "storage");
}

} // namespace drovenkel
