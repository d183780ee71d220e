/*
 * Names browser engines for display and converts a browser entry to and from JSON. The two
 * conversions mirror each other key by key, so a renamed key has to change in both. Nested
 * profiles, extensions, storage figures and cleanup categories go through the conversions of their
 * own types.
 */
#include "core/BrowserEntry.h"
#include "core/JsonCoding.h"

namespace drovenkel {

QString displayName(BrowserEntry::EngineType engine)
{
    switch (engine) {
    case BrowserEntry::EngineType::webkit: return QStringLiteral("WebKit");
    case BrowserEntry::EngineType::chromium: return QStringLiteral("Chromium");
    case BrowserEntry::EngineType::gecko: return QStringLiteral("Gecko");
    // U+2014 is a long dash, shown in place of an engine name.
    case BrowserEntry::EngineType::unknown: return QString(QChar(0x2014));
    }
    return QString(QChar(0x2014));
}

void to_json(Json& j, const BrowserEntry& e)
{
    j = Json::object();
    j["name"] = encode(e.name);
    j["bundleID"] = encode(e.bundleID);
    j["cachePaths"] = encode(e.cachePaths);
    j["totalCacheSize"] = e.totalCacheSize;
    j["isInstalled"] = e.isInstalled;
    // The app's URL and version may be absent, so they are written and read with the optional
    // helpers.
    putOptional(j, "appURL", e.appURL);
    putOptional(j, "version", e.version);
    j["vendor"] = encode(e.vendor);
    j["engineType"] = encode(e.engineType);
    j["profiles"] = encode(e.profiles);
    j["extensions"] = encode(e.extensions);
    j["storageBreakdown"] = encode(e.storageBreakdown);
    j["cleanupCategories"] = encode(e.cleanupCategories);
    j["isDefaultBrowser"] = e.isDefaultBrowser;
}

void from_json(const Json& j, BrowserEntry& e)
{
    // These five fields have no fallback, unlike those from vendor onwards, which lets an entry
    // saved without the later ones still load.
    e.name = required<QString>(j, "name");
    e.bundleID = required<QString>(j, "bundleID");
    e.cachePaths = required<std::vector<QUrl>>(j, "cachePaths");
    e.totalCacheSize = required<qint64>(j, "totalCacheSize");
    e.isInstalled = required<bool>(j, "isInstalled");
    e.appURL = optional<QUrl>(j, "appURL");
    e.version = optional<QString>(j, "version");
    e.vendor = valueOr<QString>(j, "vendor", {});
    // Without a stored engine the entry counts as unknown and is displayed as the dash.
    e.engineType = valueOr(j, "engineType", BrowserEntry::EngineType::unknown);
    e.profiles = valueOr<std::vector<BrowserProfile>>(j, "profiles", {});
    e.extensions = valueOr<std::vector<BrowserExtension>>(j, "extensions", {});
    e.storageBreakdown = valueOr<BrowserStorageBreakdown>(j, "storageBreakdown", {});
    e.cleanupCategories = valueOr<std::vector<BrowserCleanupCategory>>(j, "cleanupCategories", {});
    e.isDefaultBrowser = valueOr(j, "isDefaultBrowser", false);
}

} // namespace drovenkel
