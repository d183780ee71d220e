/*
 * Codes a machine's package as JSON: url and format must be present on reading, while
 * configurationURL goes through the optional helpers both ways and may be left out.
 */
#include "analysis/vm/VMPackage.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

namespace drovenkel {

void to_json(Json& j, const VMPackage& v)
{
    j = Json::object();
    j["url"] = encode(v.url);
    j["format"] = encode(v.format);
    putOptional(j, "configurationURL", v.configurationURL);
}

void from_json(const Json& j, VMPackage& v)
{
    v.url = required<QUrl>(j, "url");
    v.format = required<VMPackageFormat>(j, "format");
    v.configurationURL = optional<QUrl>(j, "configurationURL");
}

} // namespace drovenkel
