/*
 * Converts a diagnostics log line to and from a JSON object. All six fields are written every time
 * and read as required, so both functions must change together when a field is added.
 */
#include "core/DiagnosticEvent.h"
#include "core/JsonCoding.h"

namespace drovenkel {

void to_json(Json& j, const DiagnosticEvent& e)
{
    j = Json::object();
    j["id"] = encode(e.id);
    j["timestamp"] = encode(e.timestamp);
    j["level"] = encode(e.level);
    j["component"] = encode(e.component);
    j["message"] = encode(e.message);
    // The context is a text-to-text map, and the reader asks for that same type.
    j["context"] = encode(e.context);
}

void from_json(const Json& j, DiagnosticEvent& e)
{
    e.id = required<QUuid>(j, "id");
    e.timestamp = required<Date>(j, "timestamp");
    e.level = required<DiagnosticLevel>(j, "level");
    e.component = required<QString>(j, "component");
    e.message = required<QString>(j, "message");
    e.context = required<QMap<QString, QString>>(j, "context");
}

} // namespace drovenkel
