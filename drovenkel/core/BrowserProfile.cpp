/*
 * Stores a browser profile as a JSON object and reads it back, with key names that must stay equal
 * in both functions.
 */
#include "core/BrowserProfile.h"
#include "core/JsonCoding.h"

namespace drovenkel {

void to_json(Json& j, const BrowserProfile& p)
{
    j = Json::object();
    j["directoryName"] = encode(p.directoryName);
    j["displayName"] = encode(p.displayName);
    j["profileDir"] = encode(p.profileDir);
    j["totalSize"] = p.totalSize;
    // The last use is the one value a profile may lack, so it takes the optional form here and in
    // the reader.
    putOptional(j, "lastUsedDate", p.lastUsedDate);
    j["extensionCount"] = p.extensionCount;
}

void from_json(const Json& j, BrowserProfile& p)
{
    p.directoryName = required<QString>(j, "directoryName");
    p.displayName = required<QString>(j, "displayName");
    p.profileDir = required<QUrl>(j, "profileDir");
    p.totalSize = required<qint64>(j, "totalSize");
    p.lastUsedDate = optional<Date>(j, "lastUsedDate");
    p.extensionCount = required<qint64>(j, "extensionCount");
}

} // namespace drovenkel
