/*
 * Converts snapshots to and from a JSON object. Both functions spell out the same key names, so a
 * key changed in one must be changed in the other.
 */
#include "analysis/vm/VMSnapshot.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

namespace drovenkel {

void to_json(Json& j, const VMSnapshot& v)
{
    j = Json::object();
    j["id"] = encode(v.id);
    j["name"] = encode(v.name);
    j["createdAt"] = encode(v.createdAt);
    j["resourceIDs"] = encode(v.resourceIDs);
    j["diskIDs"] = encode(v.diskIDs);
    // A root snapshot has no parent, so this field alone uses the optional helpers.
    putOptional(j, "parentSnapshotID", v.parentSnapshotID);
}

void from_json(const Json& j, VMSnapshot& v)
{
    v.id = required<QString>(j, "id");
    v.name = required<VMFact<QString>>(j, "name");
    v.createdAt = required<VMFact<Date>>(j, "createdAt");
    v.resourceIDs = required<std::vector<QString>>(j, "resourceIDs");
    v.diskIDs = required<std::vector<QString>>(j, "diskIDs");
    v.parentSnapshotID = optional<QString>(j, "parentSnapshotID");
}

} // namespace drovenkel
