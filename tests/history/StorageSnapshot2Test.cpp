/*
 * Checks the JSON form of a storage snapshot and the helpers that build and query one. A fixture
 * with its optional fields unset is encoded, decoded again, and then damaged one key or value at a
 * time to show what the decoder refuses. The remaining cases cover lookup by object id, the
 * clamped byte sum, and the way creation turns a root URL into a scope id.
 */
#include "core/StablePathFingerprint.h"
#include "history/StorageSnapshot2.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;

namespace {

// The aggregates add up to totalBytes (700 + 300 = 1000), and the optional fields stay unset,
// which the absent-key checks depend on. The id is new on each call, so a test must keep the
// sample it encoded to compare ids later.
StorageSnapshot2 sample()
{
    StorageSnapshot2 s;
    s.id = newUuid();
    s.timestamp = Date::fromSecondsSince1970(1700000000);
    s.appVersion = QStringLiteral("1.16.11");
    s.packID = QStringLiteral("drovenkel.core");
    s.packVersion = QStringLiteral("1.0.0");
    s.scopeID = QStringLiteral("1a47e90b");
    s.objectAggregates = {{QStringLiteral("xcode.derived-data"), 700, KnowledgeRecoverability::regenerates},
                          {QStringLiteral("npm.cache"), 300, KnowledgeRecoverability::redownloadable}};
    s.totalBytes = 1000;
    return s;
}

} // namespace

TEST(StorageSnapshot2, JsonRoundTripWritesNoNullsForAbsentFields)
{
    const StorageSnapshot2 s = sample();
    const Json j = encode(s);
    // contains() is also true for a key that holds null, so an encoder that wrote null for an
    // unset optional would fail here.
    for (const char* key : {"scanRoot", "coverage", "diskAvailable", "diskCapacity"})
        EXPECT_FALSE(j.contains(key)) << key;
    // 1700000000 seconds after 1970 is written as a UTC string in whole seconds, not as a number.
    EXPECT_EQ(j["timestamp"], Json("2023-11-14T22:13:20Z"));
    EXPECT_EQ(j["objectAggregates"][0]["objectID"], Json("xcode.derived-data"));
    EXPECT_EQ(j["objectAggregates"][0]["recoverability"], Json("regenerates"));

    const auto back = decode<StorageSnapshot2>(j);
    EXPECT_EQ(back.id, s.id);
    EXPECT_EQ(back.schemaVersion, 2);
    EXPECT_EQ(back.timestamp, s.timestamp);
    EXPECT_EQ(back.objectAggregates, s.objectAggregates);
    EXPECT_FALSE(back.scanRoot);
    EXPECT_FALSE(back.diskCapacity);

    // The second pass fills the optionals. 9'000'000'000'000 does not fit in 32 bits, so a
    // narrowed capacity would show, and the folder name contains a space that the URL has to carry
    // through.
    StorageSnapshot2 withDisk = s;
    withDisk.diskAvailable = 5;
    withDisk.diskCapacity = 9'000'000'000'000;
    withDisk.scanRoot = QUrl::fromLocalFile(QStringLiteral("/home/a/Mein Ordner"));
    withDisk.coverage = ScanCoverage(s.scopeID, s.timestamp, 1000, 3, 1, ScannerScope::appStore,
                                     VolumeIdentity(std::nullopt, QStringLiteral("Data"), std::nullopt, true));
    const auto back2 = decode<StorageSnapshot2>(encode(withDisk));
    EXPECT_EQ(back2.coverage, withDisk.coverage);
    EXPECT_EQ(back2.diskAvailable, 5);
    EXPECT_EQ(back2.diskCapacity, 9'000'000'000'000);
    EXPECT_EQ(back2.scanRoot, withDisk.scanRoot);
}

TEST(StorageSnapshot2, DecodingRequiresEveryMandatoryKeyAndIgnoresUnknownOnes)
{
    const Json good = encode(sample());
    for (const char* key : {"id", "schemaVersion", "timestamp", "appVersion", "packID", "packVersion", "scopeID",
                            "totalBytes", "objectAggregates"}) {
        // A fresh copy per round keeps just one key missing, so a throw can be pinned to that key.
        Json bad = good;
        bad.erase(key);
        EXPECT_THROW(decode<StorageSnapshot2>(bad), DecodingError) << key;
    }
    for (const char* key : {"objectID", "bytes", "recoverability"}) {
        Json bad = good;
        bad["objectAggregates"][0].erase(key);
        EXPECT_THROW(decode<StorageSnapshot2>(bad), DecodingError) << key;
    }
    Json wrongType = good;
    wrongType["totalBytes"] = "1000";
    EXPECT_THROW(decode<StorageSnapshot2>(wrongType), DecodingError);
    Json badRecoverability = good;
    // Raw enum values match by exact case: "regenerates" decodes, "Regenerates" does not.
    badRecoverability["objectAggregates"][1]["recoverability"] = "Regenerates";
    EXPECT_THROW(decode<StorageSnapshot2>(badRecoverability), DecodingError);
    Json fractionalDate = good;
    fractionalDate["timestamp"] = 722000000.5;
    EXPECT_THROW(decode<StorageSnapshot2>(fractionalDate), DecodingError);

    Json extra = good;
    extra["futureField"] = Json::array({1, 2});
    EXPECT_NO_THROW(decode<StorageSnapshot2>(extra));
}

TEST(StorageSnapshot2, AggregateLookupAndSaturatingTotal)
{
    StorageSnapshot2 s = sample();
    // The repeated id splits lookup from sum: the lookup stops at the entry with 300, while the
    // total counts both, 700 + 300 + 1 = 1001.
    s.objectAggregates.push_back({QStringLiteral("npm.cache"), 1});
    EXPECT_EQ(s.aggregate(QStringLiteral("npm.cache"))->bytes, 300); // the first one wins
    EXPECT_FALSE(s.aggregate(QStringLiteral("missing")));

    EXPECT_EQ(StorageSnapshot2::totalOf({}), 0);
    EXPECT_EQ(StorageSnapshot2::totalOf(s.objectAggregates), 1001);
    const qint64 max = std::numeric_limits<qint64>::max();
    EXPECT_EQ(StorageSnapshot2::totalOf({{QStringLiteral("a"), max - 1}, {QStringLiteral("b"), 5}}), max);
}

TEST(StorageSnapshot2, CreationKeepsOnlyTheFingerprintOfTheRoot)
{
    const auto s = StorageSnapshot2::make(newUuid(), Date(800000000), QStringLiteral("1.16.11"), QStringLiteral("p"),
                                          QStringLiteral("1"), QUrl::fromLocalFile(QStringLiteral("/Users/anna/")), 0, {},
                                          std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(s.schemaVersion, 2);
    // The root passed in ends in a slash and this one does not, yet both must give the same scope
    // id.
    EXPECT_EQ(s.scopeID, stablePathFingerprint(QUrl::fromLocalFile(QStringLiteral("/Users/anna"))));
    EXPECT_FALSE(s.scanRoot);
    EXPECT_FALSE(encode(s).contains("scanRoot"));

    const auto noRoot = StorageSnapshot2::make(newUuid(), Date(0), {}, {}, {}, std::nullopt, 0, {}, std::nullopt,
                                               std::nullopt, std::nullopt);
    // With no root there is no path to fingerprint, so a fixed word takes its place.
    EXPECT_EQ(noRoot.scopeID, QStringLiteral("unknown"));
}
