#include "core/StorageSnapshot.h"
#include "core/JsonCoding.h"

namespace drovenkel {

void to_json(Json& j, const StorageSnapshot& s)
{
    j = Json::object();
    j["id"] = encode(s.id);
    j["timestamp"] = encode(s.timestamp);
    j["measurements"] = encode(s.measurements);
    putOptional(j, "scanRoot", s.scanRoot);
}

void from_json(const Json& j, StorageSnapshot& s)
{
    s.id = required<QUuid>(j, "id");
    s.timestamp = required<Date>(j, "timestamp");
    s.measurements = required<std::vector<SourceMeasurement>>(j, "measurements");
    s.scanRoot = optional<QUrl>(j, "scanRoot");
}

} // namespace drovenkel
