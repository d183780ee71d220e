/*
 * Covers a watched folder's schedule, scope identifier, vocabulary and storage in the preferences.
 * The due test combines the interval with the last scan date; the scope identifier comes from the
 * volume identity or, without one, from the last known path. Storage writes the list as a JSON
 * array under one key, and loading is all or nothing: one unreadable entry yields an empty list.
 */
#include "core/ObservedFolder.h"
#include "core/StablePathFingerprint.h"
#include "platform/SettingsStore.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// Leaves bookmark, path and volume identity unset, so each test adds just the fields it is about.
ObservedFolder folder(FolderScanInterval interval, std::optional<Date> lastScan)
{
    ObservedFolder f;
    f.id = newUuid();
    f.displayName = QStringLiteral("Projekte");
    f.scanInterval = interval;
    f.lastScanDate = lastScan;
    return f;
}

} // namespace

TEST(ObservedFolder, DueTest)
{
    const Date now(800000000);
    struct Case { const char* name; FolderScanInterval interval; std::optional<Date> last; bool due; };
    // The limit is inclusive: a week is 7 * 86400 = 604800 seconds, so that age is due and 604799
    // is not. A last scan in the future has a negative age and is not due. Manual folders are not
    // due even when never scanned.
    const Case cases[] = {
        {"manual, never scanned", FolderScanInterval::manual, std::nullopt, false},
        {"manual, scanned long ago", FolderScanInterval::manual, Date(0), false},
        {"daily, never scanned", FolderScanInterval::daily, std::nullopt, true},
        {"weekly, exactly one week ago", FolderScanInterval::weekly, now.addingSeconds(-604800), true},
        {"weekly, one second short of a week", FolderScanInterval::weekly, now.addingSeconds(-604799), false},
        {"biweekly, three weeks ago", FolderScanInterval::biweekly, now.addingSeconds(-3 * 604800), true},
        {"daily, last scan in the future", FolderScanInterval::daily, now.addingSeconds(3600), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folder(c.interval, c.last).isDue(now), c.due) << c.name;

    ObservedFolder denied = folder(FolderScanInterval::daily, std::nullopt);
    denied.accessState = FolderAccessState::denied;
    EXPECT_TRUE(denied.isDue(now)); // the access state is not consulted
}

TEST(ObservedFolder, ScopeIdentifier)
{
    ObservedFolder f = folder(FolderScanInterval::manual, std::nullopt);
    EXPECT_EQ(f.scopeID(), QStringLiteral("unknown"));
    // With no volume identity, the path alone decides, through its fingerprint.
    f.lastKnownPath = QStringLiteral("/home/anna/Projekte");
    EXPECT_EQ(f.scopeID(), stablePathFingerprint(QUrl::fromLocalFile(QStringLiteral("/home/anna/Projekte"))));
    // A volume UUID takes precedence over the path, which is still set.
    f.volumeIdentity = VolumeIdentity(QStringLiteral("1234-ABCD"), std::nullopt, std::nullopt, true);
    EXPECT_EQ(f.scopeID(), QStringLiteral("1234-ABCD"));
    // A volume identity that is present but empty does not fall back to the path, so the result is
    // "unknown" again.
    f.volumeIdentity = VolumeIdentity(); // a volume without UUID or mount point
    EXPECT_EQ(f.scopeID(), QStringLiteral("unknown"));
}

TEST(ObservedFolder, VocabularyAndKeys)
{
    // Manual has no interval at all rather than a zero one, which would make it due at once.
    EXPECT_EQ(timeInterval(FolderScanInterval::manual), std::nullopt);
    EXPECT_EQ(timeInterval(FolderScanInterval::biweekly), 1209600.0);
    EXPECT_EQ(localizationKey(FolderAccessState::unmounted), QStringLiteral("folder.access.unmounted"));
    EXPECT_EQ(localizationKey(FolderScanInterval::daily), QStringLiteral("folder.interval.daily"));
    struct Case { FolderAccessState state; bool accessible; bool reauthorize; };
    // The two predicates are not opposites: unmounted and unknown folders are neither accessible
    // nor in need of a new authorization.
    const Case cases[] = {
        {FolderAccessState::valid, true, false}, {FolderAccessState::stale, false, true},
        {FolderAccessState::unmounted, false, false}, {FolderAccessState::denied, false, true},
        {FolderAccessState::unknown, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isAccessible(c.state), c.accessible) << rawValue(c.state).toStdString();
        EXPECT_EQ(needsReauthorization(c.state), c.reauthorize) << rawValue(c.state).toStdString();
    }
    EXPECT_FALSE(enumFromRaw<FolderAccessState>(QStringLiteral("Valid")));
}

TEST(ObservedFolder, PreferenceListRoundTripAndMinimalEntries)
{
    SettingsStore store{QString()};
    const QString key = QString::fromLatin1(kObservedFoldersKey);
    EXPECT_TRUE(loadObservedFolders(store).empty());

    // The fraction .75 is exact in binary, so the date can be compared for equality after the
    // round trip.
    ObservedFolder full = folder(FolderScanInterval::weekly, Date(700000000.75));
    // The explicit length is needed because the data starts with a zero byte, at which a plain C
    // string would end; 4 bytes plus the 9 of " bookmark" make 13.
    full.bookmarkData = QByteArray("\x00\x01\xfe\xff bookmark", 13);
    full.lastKnownPath = QStringLiteral("/media/anna/Daten/Fotos");
    full.volumeIdentity = VolumeIdentity(std::nullopt, QStringLiteral("Daten"), QUrl(QStringLiteral("smb://nas/daten")), true);
    full.accessState = FolderAccessState::stale;
    const ObservedFolder minimal = folder(FolderScanInterval::manual, std::nullopt);
    storeObservedFolders(store, {full, minimal});
    EXPECT_EQ(loadObservedFolders(store), (std::vector<ObservedFolder>{full, minimal}));

    const Json stored = Json::parse(store.dataValue(key)->toStdString());
    ASSERT_TRUE(stored.is_array());
    // Dates in this record are stored as numbers, not as the ISO text that encode gives by
    // default.
    EXPECT_EQ(stored[0]["lastScanDate"], Json(700000000.75));
    EXPECT_EQ(stored[0]["bookmarkData"], Json(full.bookmarkData->toBase64().toStdString()));
    EXPECT_EQ(stored[0]["id"], Json(uuidText(full.id).toStdString()));
    // Unset optional fields are left out rather than written as null.
    EXPECT_EQ(stored[1].size(), 4u); // id, displayName, scanInterval, accessState

    // Reading is more lenient than writing: explicit nulls count as absent, and an unknown key is
    // ignored.
    store.setData(key, QByteArray(R"([{"id": "6F1C1D8E-2E4B-4C7A-9D2B-1F0E3A5B7C9D", "displayName": "X",
        "scanInterval": "daily", "accessState": "valid", "bookmarkData": null, "lastKnownPath": null,
        "volumeIdentity": null, "lastScanDate": null, "extra": true}])"));
    const auto read = loadObservedFolders(store);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_FALSE(read[0].bookmarkData || read[0].lastKnownPath || read[0].volumeIdentity || read[0].lastScanDate);
}

TEST(ObservedFolder, OneBadEntryMakesTheWholeListUnreadable)
{
    const char* good = R"({"id": "6F1C1D8E-2E4B-4C7A-9D2B-1F0E3A5B7C9D", "displayName": "A", "scanInterval": "daily", "accessState": "valid"})";
    // Each entry breaks one rule: enum case, unknown interval, bad UUID, missing name, characters
    // outside base64, base64 of three characters without padding, a text as date, and an entry
    // that is no object.
    const char* bad[] = {
        R"({"id": "6F1C1D8E-2E4B-4C7A-9D2B-1F0E3A5B7C9D", "displayName": "B", "scanInterval": "daily", "accessState": "Valid"})",
        R"({"id": "6F1C1D8E-2E4B-4C7A-9D2B-1F0E3A5B7C9D", "displayName": "B", "scanInterval": "hourly", "accessState": "valid"})",
        R"({"id": "not-a-uuid", "displayName": "B", "scanInterval": "daily", "accessState": "valid"})",
        R"({"id": "6F1C1D8E-2E4B-4C7A-9D2B-1F0E3A5B7C9D", "scanInterval": "daily", "accessState": "valid"})",
        R"({"id": "6F1C1D8E-2E4B-4C7A-9D2B-1F0E3A5B7C9D", "displayName": "B", "scanInterval": "daily", "accessState": "valid", "bookmarkData": "***"})",
        R"({"id": "6F1C1D8E-2E4B-4C7A-9D2B-1F0E3A5B7C9D", "displayName": "B", "scanInterval": "daily", "accessState": "valid", "bookmarkData": "QUJ"})",
        R"({"id": "6F1C1D8E-2E4B-4C7A-9D2B-1F0E3A5B7C9D", "displayName": "B", "scanInterval": "daily", "accessState": "valid", "lastScanDate": "yesterday"})",
        R"("just a string")",
    };
    SettingsStore store{QString()};
    const QString key = QString::fromLatin1(kObservedFoldersKey);
    for (const char* entry : bad) {
        // The good entry comes first, so a loader that kept what it had read so far would return
        // one folder and fail.
        store.setData(key, QByteArray("[") + good + "," + entry + "]");
        EXPECT_TRUE(loadObservedFolders(store).empty()) << entry;
    }
    // The same good entry loads on its own, which shows that the bad neighbour emptied the list.
    store.setData(key, QByteArray("[") + good + "]");
    EXPECT_EQ(loadObservedFolders(store).size(), 1u);
    store.setString(key, QStringLiteral("[]")); // right text, wrong preference type
    EXPECT_TRUE(loadObservedFolders(store).empty());
}
