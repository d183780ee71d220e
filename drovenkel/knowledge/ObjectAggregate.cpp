/*
 * Converts an aggregate to and from a JSON object; both directions must keep the same three keys,
 * or written data no longer reads back.
 */
#include "knowledge/ObjectAggregate.h"
#include "core/JsonCoding.h"

namespace drovenkel {

void to_json(Json& j, const ObjectAggregate& a)
{
    j = Json::object();
    j["objectID"] = encode(a.objectID);
    j["bytes"] = a.bytes;
    j["recoverability"] = encode(a.recoverability);
}

void from_json(const Json& j, ObjectAggregate& a)
{
    a.objectID = required<QString>(j, "objectID");
    a.bytes = required<qint64>(j, "bytes");
    a.recoverability = required<KnowledgeRecoverability>(j, "recoverability");
}

} // namespace drovenkel
