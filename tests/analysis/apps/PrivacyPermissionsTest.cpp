/*
 * Tests how permission databases are read and merged, how an app bundle's declarations turn into a
 * security profile, and whether the texts for these results exist in German and English. The tests
 * write real SQLite files and app bundles into a fixture and hand the database paths to the
 * reader. Reading gives one state per database and a list of entries per bundle ID; a profile then
 * combines such entries with the categories its own bundle declares. A source that can't be read
 * has to show up as a state or status, never as a permission.
 */
#include "AccessTimes.h"
#include "analysis/apps/AppFixtures.h"
#include "analysis/apps/AppSecurityProfiles.h"
#include "analysis/apps/PrivacyPermissions.h"
#include "core/LaunchItem.h"
#include "core/LoginItem.h"
#include "core/SystemExtensionItem.h"
#include "l10n/L10n.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

using C = AppPrivacyCategory;
using S = AppPermissionStatus;
using T = TCCSourceState;

// One row for the access table. A client type of 0 stands for a client named by bundle ID, which
// is what nearly all the tests need.
struct Row {
    const char* service;
    const char* client;
    int auth;
    int clientType = 0;
};

// A permission database as the system lays it out (only the columns read), or with `columns`.
QString makeDatabase(const AppFixture& t, const char* name, const std::vector<Row>& rows,
                     const char* columns = "service TEXT, client TEXT, client_type INTEGER, auth_value INTEGER, "
                                           "auth_reason INTEGER")
{
    const QString path = t.path(QString::fromLatin1(name));
    sqlite3* db = nullptr;
    // This function returns a value, so it has to use EXPECT: the ASSERT macros work only in
    // functions that return void.
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, (std::string("CREATE TABLE access (") + columns + ")").c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const Row& r : rows) {
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO access (service, client, client_type, auth_value) VALUES (?, ?, ?, ?)", -1,
                           &insert, nullptr);
        if (!insert)
            break; // a table without the columns takes no rows
        // SQLITE_STATIC tells SQLite that the text stays valid, so it takes no copy. That holds
        // here because the rows outlive the statement, which is finalized before the next row.
        sqlite3_bind_text(insert, 1, r.service, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, r.client, -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 3, r.clientType);
        sqlite3_bind_int(insert, 4, r.auth);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
    // The connection is closed before the path is handed out, so a test starts with no lock or
    // open handle left on the file.
    sqlite3_close(db);
    return path;
}

// Looks the app up without inserting it; an app without entries gives an empty list that can be
// compared directly.
std::vector<AppPermissionEntry> of(const TCCScanReport& report, const char* id)
{
    const auto it = report.permissionsByBundleID.find(QString::fromLatin1(id));
    return it == report.permissionsByBundleID.end() ? std::vector<AppPermissionEntry>{} : it->second;
}

} // namespace

TEST(PrivacyPermissions, ReadsAndMergesBothDatabases)
{
    AppFixture t;
    // An auth value of 2 reads as granted, 0 as denied and 3 as restricted, while 4 and -1 end as
    // unavailable. Several services may share one category: Documents and Desktop both fold into
    // fileAccess, where the grant wins over the denial. The unlisted service, the path client and
    // the app that is not asked for must leave no entry.
    const QString user = makeDatabase(t, "user.db",
                                      {{"kTCCServiceSystemPolicyDocumentsFolder", "com.a", 2},
                                       {"kTCCServiceSystemPolicyDesktopFolder", "com.a", 0}, // granted stays
                                       {"kTCCServiceCamera", "com.a", 0},
                                       {"kTCCServiceAddressBook", "com.a", 1},
                                       {"kTCCServiceCalendar", "com.a", 4},
                                       {"kTCCServiceLocalNetwork", "com.a", -1},
                                       {"kTCCServiceLocation", "com.a", 3},
                                       {"kTCCServiceMicrophone", "com.b", 2},
                                       {"kTCCServiceUnknown", "com.a", 2},
                                       {"kTCCServiceScreenCapture", "com.a", 2, 1}, // a path client
                                       {"kTCCServiceCamera", "com.notrequested", 2}});
    // Merging goes by the strength of the status, not by the order of the databases: the grant
    // here lifts the camera from denied, while the denial here leaves the microphone of com.b
    // granted. AddressBook in the first file and Contacts in this one meet in a single category,
    // where denied remains.
    const QString system = makeDatabase(t, "system.db",
                                        {{"kTCCServiceCamera", "com.a", 2},
                                         {"kTCCServiceMicrophone", "com.b", 0},
                                         {"kTCCServiceContacts", "com.a", 0}});
    // com.a is asked for twice and must still get a single list without repeated entries. The
    // absent path keeps its place in the states, so they match the paths by index.
    const auto report = readTCCPermissions({QStringLiteral("com.a"), QStringLiteral("com.b"), QStringLiteral("com.a")},
                                           std::vector<QString>{t.path(QStringLiteral("absent.db")), user, system});
    EXPECT_EQ(report.sourceStates, (std::vector<T>{T::missing, T::available, T::available}));
    EXPECT_TRUE(report.anyAvailable());
    // By raw value: calendars before camera, localNetwork before location.
    EXPECT_EQ(of(report, "com.a"), (std::vector<AppPermissionEntry>{{C::calendars, S::unavailable},
                                                                     {C::camera, S::granted},
                                                                     {C::contacts, S::denied},
                                                                     {C::fileAccess, S::granted},
                                                                     {C::localNetwork, S::unavailable},
                                                                     {C::location, S::restricted}}));
    EXPECT_EQ(of(report, "com.b"), (std::vector<AppPermissionEntry>{{C::microphone, S::granted}}));
    EXPECT_EQ(report.permissionsByBundleID.count(QStringLiteral("com.notrequested")), 0u);

    // Without an app to look up, no database is reported on, although a readable one is passed.
    const auto none = readTCCPermissions({}, std::vector<QString>{user});
    EXPECT_TRUE(none.sourceStates.empty());
    EXPECT_TRUE(none.permissionsByBundleID.empty());
}

TEST(PrivacyPermissions, UnusableDatabasesOnlySetTheirState)
{
    AppFixture t;
    // Without a client_type column a bundle ID can't be told from a path, so this layout counts as
    // unsupported even though the other columns are there.
    const QString noClientType = makeDatabase(t, "old.db", {}, "service TEXT, client TEXT, auth_value INTEGER");
    t.write(QStringLiteral("garbage.db"), QByteArray(4096, 'g'));
    const QString locked = makeDatabase(t, "locked.db", {{"kTCCServiceCamera", "com.a", 2}});
    t.mkdir(QStringLiteral("folder.db"));

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(locked.toUtf8().constData(), &holder), SQLITE_OK);
    // In SQLite's default journal mode an exclusive transaction keeps other connections from
    // reading. The file holds a valid grant, so any entry for com.a in the report would show that
    // the lock had been bypassed.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QElapsedTimer timer;
    timer.start();
    const auto report = readTCCPermissions({QStringLiteral("com.a")},
                                           std::vector<QString>{noClientType, t.path(QStringLiteral("garbage.db")),
                                                                locked, t.path(QStringLiteral("folder.db"))});
    const qint64 ms = timer.elapsed();
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    // The indexing below needs all four states, hence ASSERT. For the locked file and the folder
    // the exact state is left open; they just must not pass as available.
    ASSERT_EQ(report.sourceStates.size(), 4u);
    EXPECT_EQ(report.sourceStates[0], T::unsupportedSchema);
    EXPECT_EQ(report.sourceStates[1], T::unsupportedSchema); // SQLite finds out on the first read
    EXPECT_NE(report.sourceStates[2], T::available);
    EXPECT_NE(report.sourceStates[3], T::available);
    EXPECT_FALSE(report.anyAvailable());
    EXPECT_TRUE(report.permissionsByBundleID.empty());
    // The lock costs the busy time-out, not a hang.
    EXPECT_LT(ms, 5000);
}

TEST(AppSecurityProfiles, DeclaredCategoriesHelpersAndMerge)
{
    AppFixture t;
    using K = AppFixture;
    // A usage key counts by being present, whatever its value: the location text is empty and the
    // camera value is an integer, yet both categories are declared.
    const QString a = t.bundle(QStringLiteral("Applications/A.app"),
                               K::info(K::key("CFBundleIdentifier", "com.a") + K::key("NSLocationAlwaysUsageDescription", "")
                                       + "<key>NSCameraUsageDescription</key><integer>1</integer>"
                                         "<key>SMPrivilegedExecutables</key><dict>"
                                       + K::key("com.a.helper", "anchor apple") + "</dict>"));
    const QString empty = t.bundle(QStringLiteral("Applications/Empty.app"),
                                   K::info("<key>SMPrivilegedExecutables</key><dict/>"));
    // The helper's value is an integer where A.app has a requirement string, so this dictionary
    // declares no more than the empty one does.
    const QString mixed = t.bundle(QStringLiteral("Applications/Mixed.app"),
                                   K::info("<key>SMPrivilegedExecutables</key><dict><key>x</key><integer>1</integer></dict>"));
    const QString bare = t.bundle(QStringLiteral("Applications/Bare.app"), {});
    const auto url = [](const QString& p) { return QUrl::fromLocalFile(p); };

    // The plist names location first, but the result lists camera first, so the order does not
    // come from the file.
    EXPECT_EQ(AppSecurityProfiles::declaredPrivacyCategories(url(a)), (std::vector<C>{C::camera, C::location}));
    EXPECT_TRUE(AppSecurityProfiles::declaredPrivacyCategories(url(bare)).empty());
    EXPECT_TRUE(AppSecurityProfiles::declaresPrivilegedHelpers(url(a)));
    EXPECT_FALSE(AppSecurityProfiles::declaresPrivilegedHelpers(url(empty)));
    EXPECT_FALSE(AppSecurityProfiles::declaresPrivilegedHelpers(url(mixed)));
    EXPECT_FALSE(AppSecurityProfiles::declaresPrivilegedHelpers(url(bare)));

    // A recorded decision replaces the declaration, so camera becomes denied, while microphone,
    // which has no record, stays declared. The second call shows that a recorded permission is
    // kept even when the app declares nothing.
    EXPECT_EQ(AppSecurityProfiles::mergePermissions({C::camera, C::microphone}, {{C::camera, S::denied}}),
              (std::vector<AppPermissionEntry>{{C::camera, S::denied}, {C::microphone, S::declared}}));
    EXPECT_EQ(AppSecurityProfiles::mergePermissions({}, {{C::screenRecording, S::granted}}),
              (std::vector<AppPermissionEntry>{{C::screenRecording, S::granted}}));
}

TEST(AppSecurityProfiles, TwoCopiesKeepTheirOwnDeclarationsAndNothingReadsAsAllClear)
{
    AppFixture t;
    using K = AppFixture;
    // Both copies share the ID com.tool but declare different categories. Declarations looked up
    // by bundle ID would give both profiles the same list, so they have to be read from each app's
    // own URL.
    const QString older = t.bundle(QStringLiteral("Applications/Tool.app"),
                                   K::info(K::key("CFBundleIdentifier", "com.tool") + K::key("NSCameraUsageDescription", "x")));
    const QString newer = t.bundle(QStringLiteral("home/Applications/Tool.app"),
                                   K::info(K::key("CFBundleIdentifier", "com.tool") + K::key("NSMicrophoneUsageDescription", "x")));
    std::vector<AppUsageInfo> apps;
    for (const QString& p : {older, newer}) {
        AppUsageInfo::Init init;
        init.url = QUrl::fromLocalFile(p);
        init.name = QStringLiteral("Tool");
        init.bundleID = QStringLiteral("com.tool");
        apps.emplace_back(init);
    }
    // The only database path does not exist, so no recorded decision can mix with the
    // declarations, and the profiles follow the order of the apps.
    const auto report = AppSecurityProfiles::build(apps, true, std::vector<QString>{t.path(QStringLiteral("none.db"))});
    ASSERT_EQ(report.profiles.size(), 2u);
    EXPECT_EQ(report.profiles[0].permissions, (std::vector<AppPermissionEntry>{{C::camera, S::declared}}));
    EXPECT_EQ(report.profiles[1].permissions, (std::vector<AppPermissionEntry>{{C::microphone, S::declared}}));
    for (const auto& p : report.profiles) {
        // isSigned() is false here although no signature was checked, so false alone does not mean
        // unsigned; the state has to be looked at as well.
        EXPECT_EQ(p.signatureState, EvidenceState::unavailable);
        EXPECT_EQ(p.sandboxState, EvidenceState::unavailable);
        EXPECT_FALSE(p.isSigned());
    }
    EXPECT_EQ(report.permissions.sourceStates, (std::vector<T>{T::missing}));
    EXPECT_EQ(report.permissionsStatus.kind, SourceStatus::Kind::notOnThisSystem);
    EXPECT_EQ(report.codeSigningStatus.kind, SourceStatus::Kind::notOnThisSystem);

    // With false the report holds one inaccessible source, where the absent file above gave
    // missing; a caller can tell the two cases apart.
    const auto store = AppSecurityProfiles::build(apps, false);
    EXPECT_EQ(store.permissions.sourceStates, (std::vector<T>{T::inaccessible}));
    EXPECT_FALSE(store.permissionsStatus.isAvailable());
}

// Every category, place and source the screens label has its text in both languages, as do
// the reasons that explain what could not be checked.
TEST(PrivacyTexts, EveryLabelAndReasonIsWrittenInBothLanguages)
{
    QStringList keys;
    // Privacy categories need the "appperm." prefix in front of their raw value, while the raw
    // values of the three enums after them are already complete text keys.
    for (const AppPrivacyCategory c : allPrivacyCategories)
        keys << QStringLiteral("appperm.") + rawValue(c);
    for (const auto& c : EnumTable<LaunchItem::Scope>::cases)
        keys << QString::fromLatin1(c.raw);
    for (const auto& c : EnumTable<LoginItem::Source>::cases)
        keys << QString::fromLatin1(c.raw);
    for (const auto& c : EnumTable<SystemExtensionItem::Category>::cases)
        keys << QString::fromLatin1(c.raw);
    for (const char* reason : {"permissionsUnknowable", "permissionsStoreBuild", "codeSigningUncheckable"})
        keys << QStringLiteral("source.reason.") + QLatin1String(reason);
    // The terms follow the order in which the keys were gathered, 28 in all. A new enum case fails
    // here until the sum is adjusted, and an empty table can't let the loop below pass without
    // checking anything.
    ASSERT_EQ(keys.size(), 14 + 4 + 3 + 4 + 3);
    for (const char* language : {"de", "en"}) {
        const L10nBundle bundle = L10n::bundle(QLocale(QLatin1String(language)));
        // A lookup that gives back the key itself is taken as a missing text.
        for (const QString& key : keys)
            EXPECT_NE(L10n::string(key, bundle), key) << language << " " << key.toStdString();
    }
    // Differing from its key does not show that a text is in the right language, so one German
    // label is compared word for word.
    EXPECT_EQ(L10n::string(QStringLiteral("appperm.screenRecording"), L10n::bundle(QLocale(QStringLiteral("de")))),
              QStringLiteral("Bildschirmaufnahme"));
}

// Reading a permission database leaves its access time as it was (SQLite opens it through the
// helper that keeps it), and a database in write-ahead mode reads as any other.
TEST(PrivacyPermissions, ReadingKeepsTheDatabasesAccessTime)
{
    AppFixture t;
    // Where plain reading leaves access times alone, the last check would pass whatever the reader
    // did, so the test is skipped there.
    if (!plainReadMovesAccessTime(t.root()))
        GTEST_SKIP() << "this file system does not update access times on reading (mounted noatime?)";
    const QString plain = makeDatabase(t, "plain.db", {{"kTCCServiceCamera", "com.a", 2}});
    const QString wal = t.path(QStringLiteral("wal.db"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(wal.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; CREATE TABLE access (service TEXT, client TEXT, client_type INTEGER, "
                           "auth_value INTEGER); INSERT INTO access VALUES ('kTCCServiceMicrophone', 'com.a', 0, 2);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closing the last connection normally moves the log back into the main file, but write-ahead
    // mode is recorded in the database and still applies when the reader opens it.
    sqlite3_close(db);
    // The dates are set after the last write and right before the read, because creating the
    // databases touches their times as well.
    for (const QString& p : {plain, wal})
        ASSERT_TRUE(dateInto2023(p));

    const auto report = readTCCPermissions({QStringLiteral("com.a")}, std::vector<QString>{plain, wal});
    // Shows that both files were really read; an unchanged access time would prove nothing
    // otherwise.
    EXPECT_EQ(report.sourceStates, (std::vector<T>{T::available, T::available}));
    EXPECT_EQ(of(report, "com.a"), (std::vector<AppPermissionEntry>{{C::camera, S::granted}, {C::microphone, S::granted}}));
    for (const QString& p : {plain, wal})
        EXPECT_EQ(accessTime(p), kAccessed2023) << p.toStdString();
}
