/*
 * Converts an insight to a JSON object and back, field by field. The object id and the byte change
 * go through the helpers for optional values; the other fields are required when reading.
 */
#include "knowledge/Insight.h"
#include "core/JsonCoding.h"

namespace drovenkel {

// The keys must match those in from_json: renaming one here alone makes the reader miss the field,
// and insights already stored keep the old key.
void to_json(Json& j, const Insight& i)
{
    j = Json::object();
    j["id"] = encode(i.id);
    j["ruleID"] = encode(i.ruleID);
    j["severity"] = encode(i.severity);
    j["action"] = encode(i.action);
    putOptional(j, "objectID", i.objectID);
    j["objectDisplayName"] = encode(i.objectDisplayName);
    j["bytes"] = i.bytes;
    putOptional(j, "deltaBytes", i.deltaBytes);
    j["recoverability"] = encode(i.recoverability);
    j["confidence"] = encode(i.confidence);
}

void from_json(const Json& j, Insight& i)
{
    i.id = required<QUuid>(j, "id");
    i.ruleID = required<QString>(j, "ruleID");
    i.severity = required<InsightSeverity>(j, "severity");
    i.action = required<InsightAction>(j, "action");
    i.objectID = optional<QString>(j, "objectID");
    i.objectDisplayName = required<QString>(j, "objectDisplayName");
    i.bytes = required<qint64>(j, "bytes");
    i.deltaBytes = optional<qint64>(j, "deltaBytes");
    i.recoverability = required<KnowledgeRecoverability>(j, "recoverability");
    i.confidence = required<KnowledgeConfidence>(j, "confidence");
}

} // namespace drovenkel
