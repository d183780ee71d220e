/*
 * Sums a browser's stored bytes by kind and converts the ten figures to and from JSON. The sums
 * are computed from the fields on each call and are not written out, so they can't disagree with
 * the stored figures. A new kind needs a field, a place in the total and a line in both JSON
 * functions.
 */
#include "core/BrowserStorageBreakdown.h"

#include "core/SaturatingMath.h"
#include "core/JsonCoding.h"

namespace drovenkel {

qint64 BrowserStorageBreakdown::cacheBytes() const
{
    return saturatingAdd(saturatingAdd(httpCache, codeCache), gpuCache);
}

// Adds one kind at a time so that each step saturates: cookies 10 and sessions 5 with the rest
// zero give 15.
qint64 BrowserStorageBreakdown::totalBytes() const
{
    qint64 sum = 0;
    for (qint64 v : {httpCache, codeCache, gpuCache, cookies, localStorage, indexedDB, serviceWorkers, websiteData,
                     sessions, other})
        sum = saturatingAdd(sum, v);
    return sum;
}

void to_json(Json& j, const BrowserStorageBreakdown& b)
{
    j = Json::object();
    j["httpCache"] = b.httpCache;
    j["codeCache"] = b.codeCache;
    j["gpuCache"] = b.gpuCache;
    j["cookies"] = b.cookies;
    j["localStorage"] = b.localStorage;
    j["indexedDB"] = b.indexedDB;
    j["serviceWorkers"] = b.serviceWorkers;
    j["websiteData"] = b.websiteData;
    j["sessions"] = b.sessions;
    j["other"] = b.other;
}

void from_json(const Json& j, BrowserStorageBreakdown& b)
{
    b.httpCache = required<qint64>(j, "httpCache");
    b.codeCache = required<qint64>(j, "codeCache");
    b.gpuCache = required<qint64>(j, "gpuCache");
    b.cookies = required<qint64>(j, "cookies");
    b.localStorage = required<qint64>(j, "localStorage");
    b.indexedDB = required<qint64>(j, "indexedDB");
    b.serviceWorkers = required<qint64>(j, "serviceWorkers");
    b.websiteData = required<qint64>(j, "websiteData");
    b.sessions = required<qint64>(j, "sessions");
    b.other = required<qint64>(j, "other");
}

} // namespace drovenkel
