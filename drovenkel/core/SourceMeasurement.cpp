#include "core/SourceMeasurement.h"
#include "core/JsonCoding.h"

namespace drovenkel {

void to_json(Json& j, const SourceMeasurement& m)
{
    j = Json::object();
    j["sourceID"] = encode(m.sourceID);
    j["totalSize"] = m.totalSize;
}

void from_json(const Json& j, SourceMeasurement& m)
{
    m.sourceID = required<QString>(j, "sourceID");
    m.totalSize = required<qint64>(j, "totalSize");
}

} // namespace drovenkel
