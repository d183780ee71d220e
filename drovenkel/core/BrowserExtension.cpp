/*
 * Turns an extension record into a JSON object and back, using the same seven key names in both
 * directions, so a key renamed in one function must be renamed in the other.
 */
#include "core/BrowserExtension.h"
#include "core/JsonCoding.h"

namespace drovenkel {

void to_json(Json& j, const BrowserExtension& e)
{
    j = Json::object();
    j["extensionID"] = encode(e.extensionID);
    j["name"] = encode(e.name);
    j["version"] = encode(e.version);
    putOptional(j, "developer", e.developer);
    j["installSize"] = e.installSize;
    j["extensionDir"] = encode(e.extensionDir);
    j["isFromStore"] = e.isFromStore;
}

// Fields are assigned one after another into the caller's object, so a read that throws part-way
// leaves earlier fields already replaced.
void from_json(const Json& j, BrowserExtension& e)
{
    e.extensionID = required<QString>(j, "extensionID");
    e.name = required<QString>(j, "name");
    e.version = required<QString>(j, "version");
    e.developer = optional<QString>(j, "developer");
    e.installSize = required<qint64>(j, "installSize");
    e.extensionDir = required<QUrl>(j, "extensionDir");
    e.isFromStore = required<bool>(j, "isFromStore");
}

} // namespace drovenkel
