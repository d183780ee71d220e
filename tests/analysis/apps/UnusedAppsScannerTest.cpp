/*
 * Runs the application scan, the search for an application's leftover data, the collection of
 * installed bundle identifiers and the lookup of running programs against folder trees built in an
 * AppFixture. The code under test gets its folders, its directory access and its last-use index
 * handed in, so the results do not depend on what the machine has installed. Unreadable folders
 * are simulated by a ScriptedAccess that holds an error for a path, with no change to permissions
 * on disk. The diagnostic log is shared by the whole process, so a test that counts events clears
 * it before its scan.
 */
#include "analysis/apps/AppFixtures.h"
#include "analysis/apps/InstalledBundleIdentifiers.h"
#include "analysis/apps/UnusedAppsScanner.h"
#include "core/CancellationError.h"
#include "persistence/DiagnosticLogger.h"
#include "platform/DirectorySize.h"
#include "platform/FileTimes.h"
#include "platform/RunningApplications.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The order of the two search folders matters to the tests that index log events: the system
// folder reports first, the home folder second. The access pointer is borrowed from the caller and
// has to outlive the scanner. Without an indexed function, last use comes from the file access
// times.
UnusedAppsScanner unusedAppsScannerFor(const AppFixture& t, DirectoryAccess* access = nullptr,
                             std::function<std::optional<Date>(const QString&)> indexed = {})
{
    UnusedAppsScanner::Environment env;
    env.searchPaths = std::vector<QString>{t.systemApps(), t.homeApps()};
    env.homeDirectory = t.home();
    env.access = access;
    env.indexedLastUse = std::move(indexed);
    return UnusedAppsScanner(env);
}

// Compares the last part of the path alone, so of two bundles with one name in different folders
// the earlier in the list is returned. The pointer leads into the caller's vector and is null when
// nothing matches.
const AppUsageInfo* findApp(const std::vector<AppUsageInfo>& apps, const QString& fileName)
{
    for (const AppUsageInfo& a : apps)
        if (a.url.fileName() == fileName)
            return &a;
    return nullptr;
}

// Filters by component so that events logged by other code do not shift the positions the tests
// rely on. The order of the log is kept, and events from earlier scans are included unless the log
// was cleared.
std::vector<DiagnosticEvent> scannerEvents()
{
    std::vector<DiagnosticEvent> out;
    for (const DiagnosticEvent& e : DiagnosticLogger::shared().events())
        if (e.component == QLatin1String(UnusedAppsScanner::kComponent))
            out.push_back(e);
    return out;
}

} // namespace

TEST(UnusedAppsScanner, BundleTable)
{
    AppFixture t;
    using K = AppFixture;
    // Has both names, and the display name must win over CFBundleName.
    t.bundle(QStringLiteral("Applications/Xml.app"),
             K::info(K::key("CFBundleIdentifier", "com.example.xml") + K::key("CFBundleDisplayName", "Xml Shown")
                     + K::key("CFBundleName", "Xml Name") + K::key("CFBundleShortVersionString", "2.1")));
    // The display name is a number here, not text, so it is passed over and CFBundleName supplies
    // "Binär".
    t.bundle(QStringLiteral("Applications/Binary.app"),
             K::info(K::key("CFBundleIdentifier", "com.example.binary") + K::key("CFBundleName", "Binär")
                     + "<key>CFBundleDisplayName</key><integer>7</integer>"),
             true);
    // With no keys to read, the name comes from the folder without its suffix, and identifier and
    // version stay empty.
    t.bundle(QStringLiteral("Applications/Bare Tool.app"), {});
    // A Sparkle signing key is enough to name Sparkle as the update source; no feed address is
    // needed.
    t.bundle(QStringLiteral("Applications/Keyed.app"),
             K::info(K::key("CFBundleIdentifier", "com.example.keyed") + K::key("SUPublicEDKey", "abc")));
    // Carries a Sparkle feed and, from the write below, a store receipt. The receipt must win for
    // channel, source and origin. The version is a real number instead of text and therefore
    // counts as absent, not as "1.5".
    t.bundle(QStringLiteral("Applications/Store.app"),
             K::info(K::key("CFBundleIdentifier", "com.example.store") + K::key("SUFeedURL", "https://example.com/feed.xml")
                     + "<key>CFBundleShortVersionString</key><real>1.5</real>"));
    t.write(QStringLiteral("Applications/Store.app/Contents/_MASReceipt/receipt"), "r");
    t.bundle(QStringLiteral("Applications/Feed.app"),
             K::info(K::key("CFBundleIdentifier", "com.example.feed") + K::key("SUFeedURL", "https://example.com/a.xml")));
    t.mkdir(QStringLiteral("home/Applications"));
    // As a package manager installs it: a link whose stored text names its folder.
    t.bundle(QStringLiteral("opt/homebrew/Caskroom/tool/1.0/Tool.app"), {});
    // The bundle itself says nothing about its origin. The "Caskroom" folder in the link's target
    // is what marks it as installed by Homebrew.
    t.symlink(t.path(QStringLiteral("opt/homebrew/Caskroom/tool/1.0/Tool.app")), QStringLiteral("home/Applications/Tool.app"));

    const auto result = unusedAppsScannerFor(t).scanApps();
    EXPECT_FALSE(result.hadAccessErrors);
    EXPECT_TRUE(result.status.isAvailable());
    ASSERT_EQ(result.apps.size(), 7u);

    // One expected result for each bundle. The optional fields keep "not given" apart from an
    // empty text.
    struct Row {
        const char* file;
        const char* name;
        std::optional<QString> bundleID;
        std::optional<QString> version;
        AppInstallationChannel channel;
        AppUpdateSource source;
        AppOrigin origin;
    };
    using C = AppInstallationChannel;
    using S = AppUpdateSource;
    using O = AppOrigin;
    const Row rows[] = {
        {"Xml.app", "Xml Shown", QStringLiteral("com.example.xml"), QStringLiteral("2.1"), C::unknown, S::unknown, O::unknown},
        {"Binary.app", "Binär", QStringLiteral("com.example.binary"), std::nullopt, C::unknown, S::unknown, O::unknown},
        {"Bare Tool.app", "Bare Tool", std::nullopt, std::nullopt, C::unknown, S::unknown, O::unknown},
        {"Keyed.app", "Keyed", QStringLiteral("com.example.keyed"), std::nullopt, C::unknown, S::sparkle, O::unknown},
        {"Store.app", "Store", QStringLiteral("com.example.store"), std::nullopt, C::appStore, S::appStore, O::appStore},
        {"Feed.app", "Feed", QStringLiteral("com.example.feed"), std::nullopt, C::unknown, S::sparkle, O::unknown},
        {"Tool.app", "Tool", std::nullopt, std::nullopt, C::homebrew, S::unknown, O::homebrew},
    };
    for (const Row& r : rows) {
        const AppUsageInfo* a = findApp(result.apps, QLatin1String(r.file));
        ASSERT_NE(a, nullptr) << r.file;
        EXPECT_EQ(a->name, QString::fromUtf8(r.name)) << r.file;
        EXPECT_EQ(a->bundleID, r.bundleID) << r.file;
        EXPECT_EQ(a->version, r.version) << r.file;
        EXPECT_EQ(a->installationChannel, r.channel) << r.file;
        EXPECT_EQ(a->updateSource, r.source) << r.file;
        EXPECT_EQ(a->origin, r.origin) << r.file;
        // Both ids are derived again from the identifier and the location the scan reported. The
        // rows without an identifier check that the ids hold there too.
        EXPECT_EQ(a->id, AppInstallationID::derive(a->bundleID, a->url)) << r.file;
        EXPECT_EQ(a->logicalAppID, AppLogicalID::derive(a->bundleID, a->url)) << r.file;
    }
    // The link is listed where it stands, not where it points.
    EXPECT_EQ(findApp(result.apps, QStringLiteral("Tool.app"))->url, QUrl::fromLocalFile(t.homeApps() + QStringLiteral("/Tool.app")));
}

// Three bundles get their last use from three places: the index, the program file inside the
// bundle, and the bundle folder when there is no program.
TEST(UnusedAppsScanner, LastUseSizeAndCreation)
{
    AppFixture t;
    t.bundle(QStringLiteral("Applications/Used.app"), {});
    t.write(QStringLiteral("Applications/Used.app/Contents/MacOS/used"), QByteArray(50000, 'x'));
    t.write(QStringLiteral("Applications/Used.app/Contents/Resources/big"), QByteArray(200000, 'y'));
    // A second name for the same stored data. Adding up the files by name would count the 200000
    // bytes twice.
    t.hardlink(QStringLiteral("Applications/Used.app/Contents/Resources/big"),
               QStringLiteral("Applications/Used.app/Contents/Resources/big-again"));
    // The time is set on the program file, not on the bundle, and this is the value the scan has
    // to report for "Used".
    t.setAccessed(QStringLiteral("Applications/Used.app/Contents/MacOS/used"), 1700000000);
    t.bundle(QStringLiteral("Applications/Empty.app"), {});
    t.setAccessed(QStringLiteral("Applications/Empty.app"), 1600000000);
    t.bundle(QStringLiteral("Applications/Indexed.app"), {});

    // Answers for one bundle and returns nothing for the others, which sends those to the file
    // access times. An index entry therefore takes the place of the file's own time and does not
    // merely add to it.
    const auto indexed = [](const QString& path) -> std::optional<Date> {
        if (path.endsWith(QLatin1String("Indexed.app")))
            return Date::fromSecondsSince1970(1500000000);
        return std::nullopt;
    };
    const auto result = unusedAppsScannerFor(t, nullptr, indexed).scanApps();
    ASSERT_EQ(result.apps.size(), 3u);
    // Oldest use first.
    EXPECT_EQ(result.apps[0].name, QStringLiteral("Indexed"));
    EXPECT_EQ(result.apps[0].dateSource, AppUsageInfo::DateSource::spotlight);
    EXPECT_EQ(result.apps[1].name, QStringLiteral("Empty"));
    EXPECT_EQ(result.apps[1].dateSource, AppUsageInfo::DateSource::fileAccess);
    EXPECT_EQ(result.apps[1].lastUsedDate, Date::fromSecondsSince1970(1600000000));
    EXPECT_EQ(result.apps[2].name, QStringLiteral("Used"));
    EXPECT_EQ(result.apps[2].lastUsedDate, Date::fromSecondsSince1970(1700000000));

    // The whole bundle, a file with two links once.
    EXPECT_EQ(result.apps[2].size, measureDirectory(t.path(QStringLiteral("Applications/Used.app"))));
    // Compared with the space taken on disk, since that depends on the file system and need not
    // equal the 50000 and 200000 bytes written. "big-again" is missing from the sum on purpose:
    // its blocks are already counted under "big".
    EXPECT_EQ(result.apps[2].size, t.allocated(QStringLiteral("Applications/Used.app/Contents/MacOS/used"))
                                       + t.allocated(QStringLiteral("Applications/Used.app/Contents/Resources/big")));
    // Birth times exist where the file system keeps them.
    if (const auto times = FileTimes::read(t.path(QStringLiteral("Applications/Used.app")));
        times && times->created) {
        EXPECT_EQ(result.apps[2].copiedOrCreatedAt, times->created);
    }
}

// Six bundles are created and three are listed. "Upper.APP" falls out because the suffix is
// compared with regard to case, ".Hidden.app" because of its leading dot, and "Inner.app" because
// the search does not enter a bundle it has found.
TEST(UnusedAppsScanner, ListingRules)
{
    AppFixture t;
    t.bundle(QStringLiteral("Applications/Tool.app"), {});
    t.bundle(QStringLiteral("Applications/Upper.APP"), {});
    t.bundle(QStringLiteral("Applications/.Hidden.app"), {});
    t.bundle(QStringLiteral("Applications/Utilities/Helper.app"), {});
    // Two folders deep, to show that the search goes further than one level.
    t.bundle(QStringLiteral("Applications/Vendor/Suite/Editor.app"), {});
    t.bundle(QStringLiteral("Applications/Tool.app/Contents/Library/Inner.app"), {});
    // Earlier tests in this process may have logged under the same component; their events would
    // shift the indexes used below.
    DiagnosticLogger::shared().clear();

    const auto result = unusedAppsScannerFor(t).scanApps();
    QStringList names;
    for (const AppUsageInfo& a : result.apps)
        names << a.url.fileName();
    // The scan orders by last use, which this test does not set, so the names are sorted before
    // the comparison.
    names.sort();
    // Applications in subfolders count as installed; nothing inside a bundle or hidden does.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Editor.app"), QStringLiteral("Helper.app"), QStringLiteral("Tool.app")}));
    EXPECT_FALSE(result.hadAccessErrors);

    // The home folder's "Applications" does not exist: it only says so.
    const auto events = scannerEvents();
    // One event for each search folder and no closing warning, because applications were found.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].context.value(QStringLiteral("existiert")), QStringLiteral("ja"));
    // Entries are those directly in the folder: Tool.app, Upper.APP, Utilities and Vendor, with
    // the hidden one left out. The number of applications includes the nested ones, which is why
    // it is 3 and not 1.
    EXPECT_EQ(events[0].context.value(QStringLiteral("eintraege")), QStringLiteral("4"));
    EXPECT_EQ(events[0].context.value(QStringLiteral("apps")), QStringLiteral("3"));
    EXPECT_EQ(events[1].message, QStringLiteral("Apps-Scan Pfad"));
    // The whole map is compared, so an added or renamed key fails here. The folder is logged by
    // its last part instead of its full path, and the dash stands for "no error".
    EXPECT_EQ(events[1].context,
              (QMap<QString, QString>{{QStringLiteral("ordner"), QStringLiteral("Applications")},
                                      {QStringLiteral("existiert"), QStringLiteral("nein")},
                                      {QStringLiteral("eintraege"), QStringLiteral("0")},
                                      {QStringLiteral("apps"), QStringLiteral("0")},
                                      {QStringLiteral("fehler"), QStringLiteral("\u2014")}}));
}

// Three situations that all leave gaps in the list but must be told apart: folders that do not
// exist, folders that exist and are empty, and folders that refuse to be read. A fixture of its
// own for each block keeps their trees separate.
TEST(UnusedAppsScanner, FoldersThatAreMissingEmptyOrUnreadable)
{
    {
        // This system: neither folder exists. Not "no applications" but "not here".
        AppFixture t;
        const auto result = unusedAppsScannerFor(t).scanApps();
        EXPECT_TRUE(result.apps.empty());
        EXPECT_FALSE(result.hadAccessErrors);
        EXPECT_EQ(result.status.kind, SourceStatus::Kind::notOnThisSystem);
        EXPECT_EQ(result.status.reasonKey, QStringLiteral("source.reason.applicationFoldersMissing"));
    }
    {
        AppFixture t;
        t.mkdir(QStringLiteral("Applications"));
        t.mkdir(QStringLiteral("home/Applications"));
        DiagnosticLogger::shared().clear();
        const auto result = unusedAppsScannerFor(t).scanApps();
        EXPECT_TRUE(result.apps.empty());
        EXPECT_TRUE(result.status.isAvailable());
        const auto events = scannerEvents();
        // Two events for the folders and a third, the warning that nothing was found in either.
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[2].level, DiagnosticLevel::warning);
        // Both folders show up under the same word, since the last part of each path is what gets
        // logged.
        EXPECT_EQ(events[2].context.value(QStringLiteral("pfade")), QStringLiteral("Applications, Applications"));
    }
    {
        AppFixture t;
        t.bundle(QStringLiteral("Applications/Tool.app"), {});
        t.bundle(QStringLiteral("home/Applications/Mine.app"), {});
        t.bundle(QStringLiteral("home/Applications/Locked/Hidden.app"), {});
        ScriptedAccess access;
        // Failures are looked up by the encoded path, so the key has to be built with encodeName
        // like a real file name.
        access.fallbackFailures[QFile::encodeName(t.systemApps()).toStdString()] = EACCES;
        // A subfolder that cannot be opened must not hide its neighbours: "Mine" is still found
        // beside it.
        access.fallbackFailures[QFile::encodeName(t.path(QStringLiteral("home/Applications/Locked"))).toStdString()] = EACCES;
        const auto result = unusedAppsScannerFor(t, &access).scanApps();
        ASSERT_EQ(result.apps.size(), 1u);
        EXPECT_EQ(result.apps[0].name, QStringLiteral("Mine"));
        // One readable search folder keeps the source available, while this flag tells the caller
        // that the list may be short.
        EXPECT_TRUE(result.hadAccessErrors);
        EXPECT_TRUE(result.status.isAvailable());

        // Adds to the two failures already entered. Now neither search folder can be read, and the
        // status turns from available to denied.
        access.fallbackFailures[QFile::encodeName(t.homeApps()).toStdString()] = EACCES;
        const auto none = unusedAppsScannerFor(t, &access).scanApps();
        EXPECT_TRUE(none.apps.empty());
        EXPECT_EQ(none.status.kind, SourceStatus::Kind::accessDenied);
    }
}

TEST(UnusedAppsScanner, OrderByLastUse)
{
    // Leaves the date unset when none is passed, which differs from a date of zero.
    const auto app = [](const char* name, std::optional<double> used) {
        AppUsageInfo::Init init;
        init.url = QUrl::fromLocalFile(QStringLiteral("/Applications/") + QLatin1String(name) + QStringLiteral(".app"));
        init.name = QLatin1String(name);
        if (used)
            init.lastUsedDate = Date::fromSecondsSince1970(*used);
        return AppUsageInfo(init);
    };
    std::vector<AppUsageInfo> apps{app("late", 300), app("beta", std::nullopt), app("early", 100),
                                   app("Alpha", std::nullopt), app("tie", 100)};
    // A comparison for sorting has to be a strict order, including the entries without a date;
    // otherwise the sort has no defined result.
    std::stable_sort(apps.begin(), apps.end(), UnusedAppsScanner::compareByLastUse);
    QStringList order;
    for (const auto& a : apps)
        order << a.name;
    // The entries without a date come first, by name, so "Alpha" moves ahead of "beta". The rest
    // follow from the oldest use to the latest: 100, 100, 300. For the two at 100, both the name
    // and the stable sort put "early" first.
    EXPECT_EQ(order, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("early"),
                                  QStringLiteral("tie"), QStringLiteral("late")}));
}

TEST(UnusedAppsScanner, DefaultsAndCancellation)
{
    UnusedAppsScanner::Environment env;
    env.homeDirectory = QStringLiteral("/home/someone");
    // With no search paths given, the system folder and the one in the given home folder are used,
    // in this order.
    EXPECT_EQ(UnusedAppsScanner(env).searchPaths(),
              (std::vector<QString>{QStringLiteral("/Applications"), QStringLiteral("/home/someone/Applications")}));

    AppFixture t;
    t.bundle(QStringLiteral("Applications/Tool.app"), {});
    std::stop_source stop;
    // The stop is requested before the scan begins, so the scan must notice it by itself and throw
    // rather than return a partial list.
    stop.request_stop();
    EXPECT_THROW(unusedAppsScannerFor(t).scanApps(stop.get_token()), CancellationError);
}

TEST(AppDataFootprint, NameMatchingTable)
{
    const std::optional<QString> b = QStringLiteral("com.example.tool");
    const QString a = QStringLiteral("My Tool");
    using Q = AppDataAssociationQuality;
    // An empty quality means that the entry does not belong to the application.
    struct Case {
        const char* entry;
        std::optional<QString> bundleID;
        std::optional<Q> quality;
    };
    // Identifiers are compared part by part at the dots and without regard to case. "com.example"
    // is a leading piece of the identifier and "com.example.tool.savedState" extends it, so both
    // match, while "com.example.toolkit" does not because no dot follows "tool". For names, case,
    // spaces and hyphens are ignored: "MyTool" and "My-Tool" equal "My Tool". An underscore is not
    // ignored. An exact or prefix match needs an identifier; the name works without one.
    const Case cases[] = {
        {"com.example.tool", b, Q::exactBundleIdentifier},
        {"COM.Example.Tool", b, Q::exactBundleIdentifier},
        {"com.example.tool.savedState", b, Q::bundleIdentifierPrefix},
        {"com.example", b, Q::bundleIdentifierPrefix},
        {"com", b, Q::bundleIdentifierPrefix},
        {"com.example.toolkit", b, std::nullopt},
        {"my tool", b, Q::derivedName},
        {"MyTool", b, Q::derivedName},
        {"My-Tool", b, Q::derivedName},
        {"My_Tool", b, std::nullopt},
        {"my tool", std::nullopt, Q::derivedName},
        {"com.example.tool", std::nullopt, std::nullopt},
        // An empty identifier is none; otherwise every hidden entry would match.
        {".DS_Store", QString(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnusedAppsScanner::matchAppDataName(QString::fromUtf8(c.entry), c.bundleID, a), c.quality) << c.entry;
    // A vendor prefix is shorter than the identifier, so other applications of the same vendor may
    // share it. The saved state entry is longer and belongs to this application alone, even though
    // both have the same association quality.
    EXPECT_TRUE(UnusedAppsScanner::isVendorPrefix(QStringLiteral("com.example"), b));
    EXPECT_TRUE(UnusedAppsScanner::isVendorPrefix(QStringLiteral("COM"), b));
    EXPECT_FALSE(UnusedAppsScanner::isVendorPrefix(QStringLiteral("com.example.tool.savedState"), b));
}

// Eight entries are created and four are reported. The identifier "com.example.toolkit" and the
// name "My_Tool" do not match; the empty Logs folder and the preferences file match by name but
// are no folders with content.
TEST(AppDataFootprint, FindsMeasuresAndOrdersTheLibraryEntries)
{
    AppFixture t;
    t.write(QStringLiteral("home/Library/Containers/com.example.tool/Data/big"), QByteArray(300000, 'c'));
    t.write(QStringLiteral("home/Library/Saved Application State/com.example.tool.savedState/window"), QByteArray(10000, 's'));
    t.write(QStringLiteral("home/Library/Application Support/com.example/shared"), QByteArray(10000, 'v'));
    t.write(QStringLiteral("home/Library/Application Support/com.example.toolkit/other"), QByteArray(10000, 'o'));
    t.write(QStringLiteral("home/Library/Caches/My Tool/cache"), QByteArray(50000, 'm'));
    t.write(QStringLiteral("home/Library/Caches/My_Tool/cache"), QByteArray(50000, 'm'));
    t.mkdir(QStringLiteral("home/Library/Logs/MyTool"));
    t.write(QStringLiteral("home/Library/Preferences/com.example.tool.plist"), QByteArray(4000, 'p'));

    // The bundle is not created on disk. Its name and identifier are enough to find the data, so
    // data of an application that is already gone can be looked up as well.
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(t.path(QStringLiteral("Applications/My Tool.app")));
    init.name = QStringLiteral("My Tool");
    init.bundleID = QStringLiteral("com.example.tool");
    const AppUsageInfo app(init);

    const auto footprint = unusedAppsScannerFor(t).appDataFootprint(app, t.home());
    EXPECT_TRUE(footprint.status.isAvailable());
    QStringList seen;
    for (const auto& l : footprint.locations)
        seen << l.libraryCategory + QLatin1Char('/') + l.path.fileName();
    // Largest first, equal sizes by path; empty folders and plain files are left out.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Library/Containers/com.example.tool"),
                                 QStringLiteral("Library/Caches/My Tool"),
                                 QStringLiteral("Library/Application Support/com.example"),
                                 QStringLiteral("Library/Saved Application State/com.example.tool.savedState")}));
    const auto& exact = footprint.locations[0];
    EXPECT_EQ(exact.associationQuality, AppDataAssociationQuality::exactBundleIdentifier);
    EXPECT_EQ(exact.size, t.allocated(QStringLiteral("home/Library/Containers/com.example.tool/Data/big")));
    // An exact identifier ties the folder to this one application, so it may be selected in
    // advance.
    EXPECT_TRUE(exact.isPreselectable());
    EXPECT_EQ(exact.id, AppDataLocation::deriveID(exact.path));
    const auto& vendor = footprint.locations[2];
    EXPECT_EQ(vendor.associationQuality, AppDataAssociationQuality::bundleIdentifierPrefix);
    EXPECT_TRUE(vendor.isVendorWide);
    // The folder "com.example" may hold data of other applications by the same vendor, so it must
    // not be selected without the user's choice.
    EXPECT_FALSE(vendor.isPreselectable());
    // Its match is a prefix match like the one above, yet it is not vendor-wide. The quality alone
    // does not settle that question.
    EXPECT_FALSE(footprint.locations[3].isVendorWide);

    // Without a library the source is not there, rather than empty.
    const auto none = unusedAppsScannerFor(t).appDataFootprint(app, t.path(QStringLiteral("elsewhere")));
    EXPECT_TRUE(none.locations.empty());
    EXPECT_EQ(none.status.kind, SourceStatus::Kind::notOnThisSystem);
}

TEST(AppDataFootprint, OneItemReachedTwiceIsReturnedOnce)
{
    using Q = AppDataAssociationQuality;
    // Takes the id as given instead of deriving it, so two paths can share one without a real
    // folder behind them.
    const auto loc = [](const char* id, const char* path, qint64 size, Q q) {
        return AppDataLocation(QString::fromLatin1(id), QStringLiteral("Library/Caches"),
                               QUrl::fromLocalFile(QLatin1String(path)), size, q);
    };
    // For "a" the derived name of size 10 gives way to the prefix match of size 1, and the later
    // derived name of size 99 cannot take the place back. For "b" the quality is equal, so 6
    // replaces 5.
    const auto merged = UnusedAppsScanner::mergeFootprintDuplicates({
        loc("a", "/a/name", 10, Q::derivedName),
        loc("b", "/b", 5, Q::derivedName),
        loc("a", "/a/prefix", 1, Q::bundleIdentifierPrefix), // surer wins over larger
        loc("b", "/b-larger", 6, Q::derivedName),            // equal: larger wins
        loc("a", "/a/name-larger", 99, Q::derivedName),
    });
    ASSERT_EQ(merged.size(), 2u);
    // The entry of size 1 stands before the one of size 6, so merging does not sort by size; "a"
    // was also the first to appear in the input.
    EXPECT_EQ(merged[0].path.path(), QStringLiteral("/a/prefix"));
    EXPECT_EQ(merged[1].path.path(), QStringLiteral("/b-larger"));

    // Two paths to one folder share the identity.
    AppFixture t;
    t.mkdir(QStringLiteral("data"));
    t.symlink(t.path(QStringLiteral("data")), QStringLiteral("alias"));
    // The link is followed before the identity is built. Without that, one folder reached by two
    // paths would be listed and counted twice.
    EXPECT_EQ(AppDataLocation::deriveID(QUrl::fromLocalFile(t.path(QStringLiteral("data")))),
              AppDataLocation::deriveID(QUrl::fromLocalFile(t.path(QStringLiteral("alias")))));
    // The identity is a text of fixed length and not the path itself, so it cannot be turned back
    // into a location.
    EXPECT_EQ(AppDataLocation::deriveID(QUrl::fromLocalFile(t.path(QStringLiteral("data")))).size(), 64);
}

// Identifiers come from two sources that complement each other: bundles in the given folders and
// in their subfolders, and bundles of programs that are running from elsewhere.
TEST(InstalledBundleIdentifiers, FoldersSubfoldersAndRunningApplications)
{
    AppFixture t;
    using K = AppFixture;
    t.bundle(QStringLiteral("Applications/Tool.app"), K::info(K::key("CFBundleIdentifier", "com.example.tool")));
    // Entries are opened whatever their name.
    t.bundle(QStringLiteral("Applications/Odd"), K::info(K::key("CFBundleIdentifier", "com.example.odd")));
    t.bundle(QStringLiteral("Applications/Utilities/Helper.app"), K::info(K::key("CFBundleIdentifier", "com.example.helper")));
    // Has a name but no identifier, so it adds nothing to the set, not even an empty entry.
    t.bundle(QStringLiteral("Applications/NoID.app"), K::info(K::key("CFBundleName", "x")));
    t.bundle(QStringLiteral("home/Applications/Locked.app"), K::info(K::key("CFBundleIdentifier", "com.example.locked")));
    // Lies outside both folders, so the running programs are the one way to find it.
    t.bundle(QStringLiteral("elsewhere/Running.app"), K::info(K::key("CFBundleIdentifier", "com.example.running")));
    ScriptedAccess access;
    access.fallbackFailures[QFile::encodeName(t.homeApps()).toStdString()] = EACCES;

    InstalledBundleIdentifiers::Environment env;
    env.folders = std::vector<QString>{t.systemApps(), t.homeApps()};
    env.access = &access;
    // Supplies the bundle paths in place of the machine's own processes. It refers to the fixture
    // by reference, so it must not be called after the fixture is gone.
    env.runningBundles = [&] { return QStringList{t.path(QStringLiteral("elsewhere/Running.app"))}; };
    const auto collected = InstalledBundleIdentifiers::collect(env);
    EXPECT_EQ(collected.ids,
              (QSet<QString>{QStringLiteral("com.example.tool"), QStringLiteral("com.example.odd"),
                             QStringLiteral("com.example.helper"), QStringLiteral("com.example.running")}));
    // The locked folder may hide installed applications: the set says it is not complete.
    EXPECT_EQ(collected.status.kind, SourceStatus::Kind::accessDenied);
    // The detail names the folder that could not be read, so a caller can say where identifiers
    // may be missing.
    EXPECT_EQ(collected.status.detail, t.homeApps());

    // With the scripted failure gone, both folders can be read and the set counts as complete.
    env.access = nullptr;
    EXPECT_TRUE(InstalledBundleIdentifiers::collect(env).status.isAvailable());
    env.folders = std::vector<QString>{t.path(QStringLiteral("none")), t.path(QStringLiteral("neither"))};
    // The running program is still handed in here, but the status speaks of the folders, and
    // neither exists.
    EXPECT_EQ(InstalledBundleIdentifiers::collect(env).status.kind, SourceStatus::Kind::notOnThisSystem);
}

// Builds a small copy of the process folder. Entries whose names are numbers count as processes,
// so "self" is left out and its program does not appear. Process 300 has no "exe" link and is
// skipped without an error.
TEST(RunningApplications, ProgramsInsideBundles)
{
    AppFixture t;
    t.mkdir(QStringLiteral("proc/100"));
    t.mkdir(QStringLiteral("proc/200"));
    t.mkdir(QStringLiteral("proc/self"));
    t.mkdir(QStringLiteral("proc/300"));
    // The programs the links name are not created here. The result rests on the text of the link,
    // which is cut after ".app" to get the bundle.
    t.symlink(QStringLiteral("/opt/Tool.app/Contents/MacOS/tool"), QStringLiteral("proc/100/exe"));
    t.symlink(QStringLiteral("/usr/bin/bash"), QStringLiteral("proc/200/exe"));
    t.symlink(QStringLiteral("/opt/Other.app/Contents/MacOS/other"), QStringLiteral("proc/self/exe"));
    // The shell in process 200 lies in no bundle, so it is absent here and shows up just in the
    // list of programs below.
    EXPECT_EQ(RunningApplications::bundlePaths(t.path(QStringLiteral("proc"))),
              QStringList{QStringLiteral("/opt/Tool.app")});
    QStringList programs = RunningApplications::programPaths(t.path(QStringLiteral("proc")));
    // Sorted first, so the check does not depend on the order in which the process folder is
    // listed.
    programs.sort();
    EXPECT_EQ(programs, (QStringList{QStringLiteral("/opt/Tool.app/Contents/MacOS/tool"), QStringLiteral("/usr/bin/bash")}));
}

// A flatpak is running when one of its processes carries its sandbox's information file.
TEST(RunningApplications, FlatpaksByTheirSandboxInformation)
{
    AppFixture t;
    t.write(QStringLiteral("proc/100/root/.flatpak-info"),
            "[Application]\nname=com.brave.Browser\nruntime=runtime/org.freedesktop.Platform/x86_64/24.08\n\n"
            "[Instance]\ninstance-id=123\n");
    // A second process of the same application, which must still be reported once.
    t.write(QStringLiteral("proc/101/root/.flatpak-info"), "[Application]\nname=com.brave.Browser\n");
    // The name stands in the wrong section. A reader that took the first "name=" line it met would
    // report "not.an.app".
    t.write(QStringLiteral("proc/200/root/.flatpak-info"), "[Instance]\nname=not.an.app\n[Application]\n");
    t.mkdir(QStringLiteral("proc/300/root"));
    t.write(QStringLiteral("proc/self/root/.flatpak-info"), "[Application]\nname=org.mozilla.firefox\n");
    EXPECT_EQ(RunningApplications::flatpakApplications(t.path(QStringLiteral("proc"))),
              QStringList{QStringLiteral("com.brave.Browser")});
    // Line ends with a carriage return and blanks around the equals sign must not end up in the
    // name.
    EXPECT_EQ(RunningApplications::flatpakApplicationName("[Application]\r\nname = x\r\n"), QStringLiteral("x"));
    // "namespace" begins with the key but is a different one, so the whole key has to match. Qt
    // treats a null and an empty string as equal, so either would pass.
    EXPECT_EQ(RunningApplications::flatpakApplicationName("[Application]\nruntime=a\nnamespace=b\n"), QString());
    EXPECT_EQ(RunningApplications::flatpakApplicationName(" [Application] \n name=org.gnome.Epiphany \n"),
              QStringLiteral("org.gnome.Epiphany"));
}

// A link to an application counts like the application; a link whose target is gone does not.
TEST(UnusedAppsScanner, ALinkToAGoneApplicationIsNoApplication)
{
    AppFixture t;
    t.bundle(QStringLiteral("Cellar/tool/1.0/Tool.app"), {});
    t.mkdir(QStringLiteral("Applications"));
    // Asserted, because without the link the expected list below could not come about and the
    // failure would point to the scanner.
    ASSERT_TRUE(QFile::link(t.path(QStringLiteral("Cellar/tool/1.0/Tool.app")), t.path(QStringLiteral("Applications/Tool.app"))));
    // The target is not created. The entry still has a fitting name in the folder, so the scan has
    // to look behind the link instead of trusting the suffix.
    ASSERT_TRUE(QFile::link(t.path(QStringLiteral("Cellar/gone/2.0/Gone.app")), t.path(QStringLiteral("Applications/Gone.app"))));
    QStringList names;
    for (const AppUsageInfo& a : unusedAppsScannerFor(t).scanApps().apps)
        names << a.url.fileName();
    EXPECT_EQ(names, QStringList{QStringLiteral("Tool.app")});
}
