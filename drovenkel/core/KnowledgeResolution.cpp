/*
 * Converts a resolution to a JSON object and back, using the same five keys in both directions.
 */
#include "core/KnowledgeResolution.h"
#include "core/JsonCoding.h"

namespace drovenkel {

void to_json(Json& j, const KnowledgeResolution& r)
{
    // Starting from an empty object drops whatever j held before, so only the five keys below are
    // written.
    j = Json::object();
    j["observationID"] = encode(r.observationID);
    j["objectID"] = encode(r.objectID);
    j["role"] = encode(r.role);
    j["confidence"] = r.confidence;
    j["matcherID"] = encode(r.matcherID);
}

void from_json(const Json& j, KnowledgeResolution& r)
{
    r.observationID = required<QUuid>(j, "observationID");
    r.objectID = required<QString>(j, "objectID");
    r.role = required<ResolutionRole>(j, "role");
    r.confidence = required<double>(j, "confidence");
    r.matcherID = required<QString>(j, "matcherID");
}

} // namespace drovenkel
