#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

namespace drovenkel {

// A browser's stored data by kind, in bytes; all zero when built without values.
struct BrowserStorageBreakdown {
    qint64 httpCache = 0;
    qint64 codeCache = 0;
    qint64 gpuCache = 0;
    qint64 cookies = 0;
    qint64 localStorage = 0;
    qint64 indexedDB = 0;
    qint64 serviceWorkers = 0;
    qint64 websiteData = 0;
    qint64 sessions = 0;
    qint64 other = 0;

    // HTTP, code and GPU caches (saturating).
    qint64 cacheBytes() const;
    // All ten kinds (saturating).
    qint64 totalBytes() const;

    bool operator==(const BrowserStorageBreakdown&) const = default;
};

void to_json(Json& j, const BrowserStorageBreakdown& b);
void from_json(const Json& j, BrowserStorageBreakdown& b);

} // namespace drovenkel
