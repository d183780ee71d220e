/*
 * Writes and reads the nine basic facts of a machine as one JSON object, each fact under its
 * member's name in the form VMFactCoding gives it, so the two functions must keep the same set of
 * keys.
 */
#include "analysis/vm/VMFacts.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

namespace drovenkel {

void to_json(Json& j, const VMFacts& v)
{
    j = Json::object();
    j["displayName"] = encode(v.displayName);
    j["operatingSystem"] = encode(v.operatingSystem);
    j["operatingSystemVersion"] = encode(v.operatingSystemVersion);
    j["architecture"] = encode(v.architecture);
    j["createdAt"] = encode(v.createdAt);
    j["lastModified"] = encode(v.lastModified);
    j["lastStarted"] = encode(v.lastStarted);
    j["lastUsed"] = encode(v.lastUsed);
    j["state"] = encode(v.state);
}

// An unavailable fact still needs its key here, since it carries its reason. A decoding error
// partway leaves the members before it already overwritten, so a caller should drop v after a
// failure.
void from_json(const Json& j, VMFacts& v)
{
    v.displayName = required<VMFact<QString>>(j, "displayName");
    v.operatingSystem = required<VMFact<QString>>(j, "operatingSystem");
    v.operatingSystemVersion = required<VMFact<QString>>(j, "operatingSystemVersion");
    v.architecture = required<VMFact<QString>>(j, "architecture");
    v.createdAt = required<VMFact<Date>>(j, "createdAt");
    v.lastModified = required<VMFact<Date>>(j, "lastModified");
    v.lastStarted = required<VMFact<Date>>(j, "lastStarted");
    v.lastUsed = required<VMFact<Date>>(j, "lastUsed");
    v.state = required<VMFact<VMState>>(j, "state");
}

} // namespace drovenkel
