/*
 * Checks how a BrowserEntry is read from sparse JSON and written back, how its storage breakdown
 * adds up, and how engine types are shown and parsed.
 */
#include "core/BrowserEntry.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

#include <limits>

using namespace drovenkel;

TEST(BrowserEntry, OlderObjectsLoadWithDefaults)
{
    // engineType and profiles are present but null, while other fields are absent; both forms must
    // end in the default. A field added later needs a default too, or objects stored before it
    // stop loading.
    const Json minimal = Json::parse(R"({"name": "B", "bundleID": "org.b", "cachePaths": [], "totalCacheSize": 0,
                                         "isInstalled": false, "engineType": null, "profiles": null})");
    const auto e = decode<BrowserEntry>(minimal);
    EXPECT_FALSE(e.appURL);
    EXPECT_FALSE(e.version);
    EXPECT_TRUE(e.vendor.isEmpty());
    EXPECT_EQ(e.engineType, BrowserEntry::EngineType::unknown);
    EXPECT_TRUE(e.profiles.empty());
    EXPECT_TRUE(e.extensions.empty());
    EXPECT_TRUE(e.cleanupCategories.empty());
    EXPECT_EQ(e.storageBreakdown, BrowserStorageBreakdown{});
    EXPECT_FALSE(e.isDefaultBrowser);
    EXPECT_EQ(e.id(), QStringLiteral("org.b"));

    // Defaults are written out, so the null engineType comes back as text. The unset optionals
    // appURL and version are left out rather than written as null.
    const Json again = encode(e);
    for (const char* key : {"name", "bundleID", "cachePaths", "totalCacheSize", "isInstalled", "vendor", "engineType",
                            "profiles", "extensions", "storageBreakdown", "cleanupCategories", "isDefaultBrowser"})
        EXPECT_TRUE(again.contains(key)) << key;
    EXPECT_FALSE(again.contains("appURL"));
    EXPECT_FALSE(again.contains("version"));
    EXPECT_EQ(again["engineType"], Json("unknown"));
}

TEST(BrowserEntry, BreakdownSumsAndEquality)
{
    BrowserStorageBreakdown b;
    b.httpCache = 10;
    b.codeCache = 20;
    b.gpuCache = 30;
    b.cookies = 40;
    // Cookies count towards the total but not the cache: 10 + 20 + 30 is 60, and 40 more makes
    // 100.
    EXPECT_EQ(b.cacheBytes(), 60);
    EXPECT_EQ(b.totalBytes(), 100);

    BrowserStorageBreakdown c = b;
    EXPECT_EQ(b, c);
    c.other = 1;
    EXPECT_NE(b, c);

    // Counts come from disk; the sums clamp rather than wrap.
    c.other = std::numeric_limits<qint64>::max();
    // The other fields already hold 100, so plain signed addition would overflow, which is
    // undefined behaviour.
    EXPECT_EQ(c.totalBytes(), std::numeric_limits<qint64>::max());
}

TEST(BrowserEntry, EngineDisplayNames)
{
    EXPECT_EQ(displayName(BrowserEntry::EngineType::webkit), QStringLiteral("WebKit"));
    EXPECT_EQ(displayName(BrowserEntry::EngineType::gecko), QStringLiteral("Gecko"));
    EXPECT_EQ(displayName(BrowserEntry::EngineType::unknown), QString(QChar(0x2014)));
    EXPECT_EQ(enumFromRaw<BrowserEntry::EngineType>(QStringLiteral("chromium")), BrowserEntry::EngineType::chromium);
    EXPECT_FALSE(enumFromRaw<BrowserEntry::EngineType>(QStringLiteral("Chromium")));
}
