/*
 * Converts a growth record to and from a JSON object, field by field; both directions use the same
 * key names, so a key renamed in one function must be renamed in the other.
 */
#include "history/GrowthRecord.h"
#include "core/JsonCoding.h"

namespace drovenkel {

void to_json(Json& j, const GrowthRecord& r)
{
    // Replaces whatever j held before, so no older keys survive in the result.
    j = Json::object();
    j["id"] = encode(r.id);
    j["objectID"] = encode(r.objectID);
    j["objectDisplayName"] = encode(r.objectDisplayName);
    j["bytesStart"] = r.bytesStart;
    j["bytesEnd"] = r.bytesEnd;
    j["deltaBytes"] = r.deltaBytes;
    j["deltaRelative"] = r.deltaRelative;
    j["period"] = r.period;
    j["coverageConfidence"] = encode(r.coverageConfidence);
    j["ruleID"] = encode(r.ruleID);
    j["recoverability"] = encode(r.recoverability);
    j["knowledgeConfidence"] = encode(r.knowledgeConfidence);
}

void from_json(const Json& j, GrowthRecord& r)
{
    r.id = required<QUuid>(j, "id");
    r.objectID = required<QString>(j, "objectID");
    r.objectDisplayName = required<QString>(j, "objectDisplayName");
    r.bytesStart = required<qint64>(j, "bytesStart");
    r.bytesEnd = required<qint64>(j, "bytesEnd");
    // Both deltas are read from their own keys, not recomputed from bytesStart and bytesEnd.
    r.deltaBytes = required<qint64>(j, "deltaBytes");
    r.deltaRelative = required<double>(j, "deltaRelative");
    r.period = required<double>(j, "period");
    r.coverageConfidence = required<CoverageConfidence>(j, "coverageConfidence");
    r.ruleID = required<QString>(j, "ruleID");
    r.recoverability = required<KnowledgeRecoverability>(j, "recoverability");
    r.knowledgeConfidence = required<KnowledgeConfidence>(j, "knowledgeConfidence");
}

} // namespace drovenkel
