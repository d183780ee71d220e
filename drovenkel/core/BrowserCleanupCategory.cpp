/*
 * Saves a cleanup category as JSON and reads it back; identities and fromSavedResults are not part
 * of that form.
 */
#include "core/BrowserCleanupCategory.h"
#include "core/JsonCoding.h"

namespace drovenkel {

void to_json(Json& j, const BrowserCleanupCategory& c)
{
    j = Json::object();
    j["key"] = encode(c.key);
    j["localizationKey"] = encode(c.localizationKey);
    j["paths"] = encode(c.paths);
    j["estimatedSize"] = c.estimatedSize;
    j["isSafe"] = c.isSafe;
    // Written only when true; the reader takes a missing key as false.
    if (c.heldWhileRunning)
        j["heldWhileRunning"] = true;
}

void from_json(const Json& j, BrowserCleanupCategory& c)
{
    c.key = required<QString>(j, "key");
    c.localizationKey = required<QString>(j, "localizationKey");
    c.paths = required<std::vector<QUrl>>(j, "paths");
    c.estimatedSize = required<qint64>(j, "estimatedSize");
    c.isSafe = required<bool>(j, "isSafe");
    // Results saved without this key still load.
    c.heldWhileRunning = valueOr<bool>(j, "heldWhileRunning", false);
}

} // namespace drovenkel
