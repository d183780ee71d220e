/*
 * Converts one scanner observation to and from a JSON object. Both directions use the same keys,
 * so a renamed or added field has to change in both functions.
 */
#include "core/ScanObservation.h"
#include "core/JsonCoding.h"

namespace drovenkel {

void to_json(Json& j, const ScanObservation& o)
{
    j = Json::object();
    j["id"] = encode(o.id);
    j["scannerID"] = encode(o.scannerID);
    // No date coding is named here, so writing and reading must run under the same one.
    j["measuredAt"] = encode(o.measuredAt);
    j["scopeID"] = encode(o.scopeID);
    j["kind"] = encode(o.kind);
    j["bytes"] = o.bytes;
    j["attributes"] = encode(o.attributes);
    j["quality"] = encode(o.quality);
}

void from_json(const Json& j, ScanObservation& o)
{
    o.id = required<QUuid>(j, "id");
    o.scannerID = required<QString>(j, "scannerID");
    o.measuredAt = required<Date>(j, "measuredAt");
    o.scopeID = required<QString>(j, "scopeID");
    o.kind = required<ObservationKind>(j, "kind");
    o.bytes = required<qint64>(j, "bytes");
    o.attributes = required<QMap<QString, QString>>(j, "attributes");
    o.quality = required<ObservationQuality>(j, "quality");
}

} // namespace drovenkel
