#include "analysis/cleanup/BrowserScanner.h"
#include "platform/PlistFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

class BrowserScannerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& rel) const { return m_dir.path() + '/' + rel; }
    QString home(const QString& rel) const { return path(QStringLiteral("home/") + rel); }
    void write(const QString& rel, const QByteArray& content)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(rel)).path()));
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    void bytes(const QString& rel, qint64 n) { write(rel, QByteArray(n, 'x')); }
    void homeBytes(const QString& rel, qint64 n) { bytes(QStringLiteral("home/") + rel, n); }
    void homeWrite(const QString& rel, const QByteArray& content) { write(QStringLiteral("home/") + rel, content); }
    void mkdir(const QString& rel) { ASSERT_TRUE(QDir().mkpath(path(rel))); }
    void homeDir(const QString& rel) { mkdir(QStringLiteral("home/") + rel); }
    void app(const QString& absolute, const QByteArray& plistBody = {})
    {
        if (plistBody.isEmpty())
            mkdir(QStringLiteral("root") + absolute);
        else
            write(QStringLiteral("root") + absolute + QStringLiteral("/Contents/Info.plist"), drovenkel::testing::xmlPlist(plistBody));
    }

    BrowserScanner::Environment environment() const
    {
        BrowserScanner::Environment env;
        env.root = path(QStringLiteral("root"));
        env.home = path(QStringLiteral("home"));
        if (m_linux) {
            env.configHome = path(QStringLiteral("config"));
            env.cacheHome = path(QStringLiteral("cache"));
            env.dataHome = path(QStringLiteral("data"));
        }
        env.defaultBrowserBundleID = m_default;
        env.isRunning = m_running;
        return env;
    }
    BrowserScanner scanner() const { return BrowserScanner(environment()); }
    const BrowserScanner::BrowserDef& row(const char* name) const
    {
        for (const auto& r : BrowserScanner::browserTable())
            if (r.name == QLatin1String(name))
                return r;
        throw std::runtime_error(name);
    }
    std::optional<BrowserEntry> scanRow(const char* name) const { return scanner().scanBrowser(row(name), std::nullopt); }

    QTemporaryDir m_dir;
    bool m_linux = false; // whether the configuration and caches folders of this platform are set
    std::function<std::optional<QString>()> m_default;
    std::function<bool(const BrowserEntry&)> m_running;
};

const BrowserCleanupCategory* category(const BrowserEntry& e, const char* key)
{
    for (const auto& c : e.cleanupCategories)
        if (c.key == QLatin1String(key))
            return &c;
    return nullptr;
}

QStringList keys(const BrowserEntry& e)
{
    QStringList k;
    for (const auto& c : e.cleanupCategories)
        k << c.key;
    return k;
}

QStringList localPaths(const std::vector<QUrl>& urls)
{
    QStringList p;
    for (const auto& u : urls)
        p << u.toLocalFile();
    return p;
}

QStringList names(const std::vector<BrowserEntry>& entries)
{
    QStringList n;
    for (const auto& e : entries)
        n << e.name;
    return n;
}

constexpr const char* kExtA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
constexpr const char* kExtB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

} // namespace

// ---------------------------------------------------------------- table and discovery

TEST_F(BrowserScannerTest, TableHoldsTheFourteenBrowsersInOrder)
{
    const auto& table = BrowserScanner::browserTable();
    QStringList n;
    for (const auto& r : table) {
        n << r.name;
        EXPECT_EQ(r.cacheBundleID, r.bundleID) << r.name.toStdString();
        EXPECT_EQ(r.chromiumDir.has_value(), r.engine == BrowserScanner::Engine::chromium);
        EXPECT_EQ(r.geckoDir.has_value(), r.engine == BrowserScanner::Engine::gecko);
        EXPECT_EQ(r.webkitDataBundleID.has_value(), r.engine == BrowserScanner::Engine::webkit);
        EXPECT_EQ(r.geckoCacheBundleID.has_value(), r.name == QLatin1String("Zen Browser"));
    }
    EXPECT_EQ(n, (QStringList{"Safari", "Google Chrome", "Google Chrome Beta", "Firefox", "Microsoft Edge", "Brave Browser",
                              "Opera", "Opera GX", "Vivaldi", "Arc", "Zen Browser", "LibreWolf", "Orion", "DuckDuckGo"}));
    EXPECT_EQ(row("Arc").chromiumDir, QStringLiteral("Arc/User Data"));
    EXPECT_EQ(row("Opera GX").chromiumDir, QStringLiteral("com.operasoftware.OperaGX"));
    EXPECT_EQ(row("Safari").appPaths.size(), 2);
}

TEST_F(BrowserScannerTest, AHomeWithoutAnyBrowserPlaceSaysSoInsteadOfNothingFound)
{
    homeDir(QStringLiteral("Documents"));
    const auto r = scanner().scan();
    EXPECT_TRUE(r.entries.empty());
    EXPECT_EQ(r.status.kind, SourceStatus::Kind::notOnThisSystem);
    EXPECT_EQ(r.status.reasonKey, QStringLiteral("source.reason.noBrowserData"));

    // A data folder of the table makes the list real, even when the browser it names holds
    // nothing worth listing.
    homeDir(QStringLiteral("Library/Application Support/Google/Chrome/Default"));
    const auto again = scanner().scan();
    EXPECT_TRUE(again.entries.empty());
    EXPECT_TRUE(again.status.isAvailable());
}

// A browser is listed when it is installed or holds at least one byte; a profile folder alone
// keeps nothing listed, also where its only data is a link (which no measure follows and no
// clean-up moves).
TEST_F(BrowserScannerTest, ABrowserIsListedOnlyWhenInstalledOrHoldingData)
{
    m_linux = true;
    bytes(QStringLiteral("elsewhere/Cookies"), 4096);
    bytes(QStringLiteral("elsewhere/cookies.sqlite"), 4096);
    homeWrite(QStringLiteral(".mozilla/firefox/profiles.ini"), "[Profile0]\nName=main\nIsRelative=1\nPath=p.default\n");
    app(QStringLiteral("/Applications/Brave Browser.app"));
    const struct {
        const char* browser;
        QString profile;  // below the temporary folder
        QString dataFile; // below the temporary folder; empty: the profile is empty
        qint64 bytes;     // its size; -1: a link to a file of 4,096 bytes elsewhere
        bool listed;
        qint64 total;
        qint64 cache;
    } cases[] = {
        {"Google Chrome", QStringLiteral("home/Library/Application Support/Google/Chrome/Default"), {}, 0, false, 0, 0},
        {"Firefox", QStringLiteral("home/.mozilla/firefox/p.default"), QStringLiteral("home/.mozilla/firefox/p.default/cookies.sqlite"), -1,
         false, 0, 0},
        {"Microsoft Edge", QStringLiteral("config/microsoft-edge/Default"), QStringLiteral("config/microsoft-edge/Default/History"), 1,
         true, 1, 0},
        {"Brave Browser", QStringLiteral("config/BraveSoftware/Brave-Browser/Default"), {}, 0, true, 0, 0},
        {"Opera", QStringLiteral("config/opera/Default"), QStringLiteral("cache/opera/Default/Cache/data_0"), 1, true, 1, 1},
        {"Vivaldi", QStringLiteral("config/vivaldi/Profile 1"), QStringLiteral("config/vivaldi/Profile 1/Cookies"), -1, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.browser);
        mkdir(c.profile);
        if (c.dataFile.isEmpty())
            continue;
        if (c.bytes >= 0) {
            bytes(c.dataFile, c.bytes);
            continue;
        }
        const QString name = c.dataFile.mid(c.dataFile.lastIndexOf(QLatin1Char('/')) + 1);
        ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere/") + name), path(c.dataFile)));
    }
    const auto r = scanner().scan();
    ASSERT_TRUE(r.status.isAvailable());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.browser);
        const auto at = std::find_if(r.entries.begin(), r.entries.end(), [&](const BrowserEntry& e) { return e.name == QLatin1String(c.browser); });
        ASSERT_EQ(at != r.entries.end(), c.listed) << names(r.entries).join(QStringLiteral(", ")).toStdString();
        if (!c.listed)
            continue;
        EXPECT_EQ(at->storageBreakdown.totalBytes(), c.total);
        EXPECT_EQ(at->totalCacheSize, c.cache);
    }
    EXPECT_EQ(names(r.entries), (QStringList{"Microsoft Edge", "Brave Browser", "Opera"}));
}

TEST_F(BrowserScannerTest, DiscoveryKeepsInstalledOrMeasuredBrowsersInTableOrder)
{
    // Installed without data, found in its second place, with a version.
    app(QStringLiteral("/System/Applications/Safari.app"),
        "<dict><key>CFBundleShortVersionString</key><string>17.4</string></dict>");
    // Data left behind by a removed browser, with bytes.
    homeBytes(QStringLiteral("Library/Application Support/Google/Chrome/Default/Cache/data_0"), 100);
    // An installed browser whose version is no string.
    app(QStringLiteral("/Applications/Firefox.app"), "<dict><key>CFBundleShortVersionString</key><integer>3</integer></dict>");
    // Installed somewhere the table does not name: not installed.
    mkdir(QStringLiteral("home/Applications/Vivaldi.app"));

    const auto r = scanner().scan();
    ASSERT_TRUE(r.status.isAvailable());
    ASSERT_EQ(names(r.entries), (QStringList{"Safari", "Google Chrome", "Firefox"}));

    const BrowserEntry& safari = r.entries[0];
    EXPECT_TRUE(safari.isInstalled);
    EXPECT_EQ(safari.appURL->toLocalFile(), path(QStringLiteral("root/System/Applications/Safari.app")));
    EXPECT_EQ(safari.version, QStringLiteral("17.4"));
    EXPECT_EQ(safari.engineType, BrowserEntry::EngineType::webkit);
    EXPECT_TRUE(safari.cleanupCategories.empty());
    EXPECT_EQ(safari.storageBreakdown.totalBytes(), 0);

    const BrowserEntry& chrome = r.entries[1];
    EXPECT_FALSE(chrome.isInstalled);
    EXPECT_FALSE(chrome.appURL);
    EXPECT_FALSE(chrome.version);
    EXPECT_EQ(chrome.vendor, QStringLiteral("Google"));
    EXPECT_EQ(chrome.totalCacheSize, 100);

    EXPECT_TRUE(r.entries[2].isInstalled);
    EXPECT_FALSE(r.entries[2].version);
}

TEST_F(BrowserScannerTest, TheDefaultBrowserIsMarkedOnlyWhenTheProviderNamesOne)
{
    app(QStringLiteral("/Applications/Firefox.app"));
    app(QStringLiteral("/Applications/Opera.app"));
    EXPECT_FALSE(BrowserScanner::Environment::current().defaultBrowserBundleID());
    for (const auto& e : scanner().scan().entries)
        EXPECT_FALSE(e.isDefaultBrowser) << e.name.toStdString();

    m_default = [] { return std::optional<QString>(QStringLiteral("ORG.Mozilla.FIREFOX")); };
    const auto r = scanner().scan();
    ASSERT_EQ(names(r.entries), (QStringList{"Firefox", "Opera"}));
    EXPECT_TRUE(r.entries[0].isDefaultBrowser);
    EXPECT_FALSE(r.entries[1].isDefaultBrowser);
}

// ---------------------------------------------------------------- measures and categories

TEST_F(BrowserScannerTest, DirectorySizeCountsHiddenFilesButNoLinksOrMissingPlaces)
{
    homeBytes(QStringLiteral("c/.hidden"), 10);
    homeBytes(QStringLiteral("c/sub/file"), 5);
    homeBytes(QStringLiteral("big"), 5000);
    homeDir(QStringLiteral("links"));
    ASSERT_EQ(::symlink(QFile::encodeName(home(QStringLiteral("big"))).constData(),
                        QFile::encodeName(home(QStringLiteral("links/big"))).constData()),
              0);
    const BrowserScanner s = scanner();
    EXPECT_EQ(s.directorySize(home(QStringLiteral("c"))), 15);
    EXPECT_EQ(s.directorySize(home(QStringLiteral("links"))), 0);
    EXPECT_EQ(s.directorySize(home(QStringLiteral("missing"))), 0);
    EXPECT_EQ(BrowserScanner::fileSize(home(QStringLiteral("missing"))), 0);
    EXPECT_EQ(BrowserScanner::fileSize(home(QStringLiteral("big"))), 5000);
}

TEST_F(BrowserScannerTest, CategoriesAreTheCandidatesWithPathsAndOnlyCachesAreSafe)
{
    BrowserScanner::Candidates c;
    c.add(BrowserScanner::websiteData, QStringLiteral("/w"), 0);
    c.add(BrowserScanner::cookies, QStringLiteral("/c"), 7);
    c.sizes[BrowserScanner::localStorage] = 99; // bytes without a path never form a category
    BrowserEntry e;
    BrowserScanner::assembleCategories(c, e, false);
    EXPECT_EQ(keys(e), (QStringList{"cookies", "websiteData"}));
    EXPECT_TRUE(e.cachePaths.empty());
    EXPECT_EQ(e.totalCacheSize, 0);
    EXPECT_EQ(e.cleanupCategories[1].estimatedSize, 0);
    EXPECT_EQ(e.cleanupCategories[0].localizationKey, QStringLiteral("browser.cleanup.cookies"));
    EXPECT_FALSE(e.cleanupCategories[0].isSafe);

    c.add(BrowserScanner::gpuCache, QStringLiteral("/g"), 3);
    c.add(BrowserScanner::httpCache, QStringLiteral("/h1"), 4);
    c.add(BrowserScanner::httpCache, QStringLiteral("/h2"), 5);
    c.add(BrowserScanner::sessions, QStringLiteral("/s"), 6);
    BrowserScanner::assembleCategories(c, e, false);
    EXPECT_EQ(keys(e), (QStringList{"httpCache", "gpuCache", "cookies", "sessions", "websiteData"}));
    EXPECT_EQ(localPaths(e.cachePaths), (QStringList{"/h1", "/h2", "/g"}));
    EXPECT_EQ(e.totalCacheSize, 12);

    // A running browser rewrites its cookies and sessions: they stay listed, held.
    BrowserScanner::assembleCategories(c, e, true);
    EXPECT_EQ(keys(e), (QStringList{"httpCache", "gpuCache", "cookies", "sessions", "websiteData"}));
    QStringList held;
    for (const auto& category : e.cleanupCategories)
        if (category.heldWhileRunning)
            held << category.key;
    EXPECT_EQ(held, (QStringList{"cookies", "sessions"}));
    EXPECT_EQ(e.totalCacheSize, 12);
}

// ---------------------------------------------------------------- Chromium

TEST_F(BrowserScannerTest, ChromiumProfilesAreTheDefaultAndNumberedFoldersInNameOrder)
{
    const QString data = QStringLiteral("Library/Application Support/Google/Chrome/");
    for (const char* n : {"Default", "Profile 2", "Profile 10", "Guest Profile", "System Profile", "Profile1", "Profile 1a",
                          ".Profile 3"})
        homeDir(data + QLatin1String(n));
    homeBytes(data + QStringLiteral("Profile 4"), 1); // a file, not a folder
    app(QStringLiteral("/Applications/Google Chrome.app"));
    const auto e = scanRow("Google Chrome");
    ASSERT_TRUE(e);
    QStringList dirs;
    for (const auto& p : e->profiles)
        dirs << p.directoryName;
    EXPECT_EQ(dirs, (QStringList{"Default", "Profile 10", "Profile 2"}));

    for (const auto& [name, ok] : std::vector<std::pair<const char*, bool>>{
             {"Default", true}, {"Profile 7", true}, {"Profile ", true}, {"Profile \u0663", true}, {"default", false},
             {"Profile 1a", false}, {"Guest Profile", false}})
        EXPECT_EQ(BrowserScanner::isChromiumProfileName(QString::fromUtf8(name)), ok) << name;
}

TEST_F(BrowserScannerTest, ChromiumProfileMeasuresPartsNamesAndLastUse)
{
    const QString profile = QStringLiteral("Library/Application Support/Google/Chrome/Default/");
    homeBytes(profile + QStringLiteral("Cache/Cache_Data/f1"), 1000);
    homeBytes(profile + QStringLiteral("Code Cache/js/f"), 200);
    homeBytes(profile + QStringLiteral("GPUCache/f"), 30);
    homeBytes(profile + QStringLiteral("Cookies"), 4096);
    homeBytes(profile + QStringLiteral("Local Storage/leveldb/f"), 50);
    homeBytes(profile + QStringLiteral("IndexedDB/x/f"), 60);
    homeBytes(profile + QStringLiteral("Service Worker/f"), 70);
    homeBytes(profile + QStringLiteral("Sessions/f"), 80);
    homeBytes(profile + QStringLiteral("History"), 500);
    homeBytes(profile + QStringLiteral("Bookmarks/.inner"), 14);
    homeWrite(profile + QStringLiteral("Preferences"), R"({"profile": {"name": "Arbeit"}})");
    const QByteArray history = QFile::encodeName(home(profile + QStringLiteral("History")));
    struct utimbuf times{1'700'000'000, 1'700'000'000};
    ASSERT_EQ(::utime(history.constData(), &times), 0);
    // The browser's own cache folder.
    homeBytes(QStringLiteral("Library/Caches/com.google.Chrome/fsCachedData/a"), 9);

    const auto e = scanRow("Google Chrome");
    ASSERT_TRUE(e);
    ASSERT_EQ(e->profiles.size(), 1u);
    const BrowserProfile& p = e->profiles[0];
    EXPECT_EQ(p.displayName, QStringLiteral("Arbeit"));
    const qint64 prefs = QFileInfo(home(profile + QStringLiteral("Preferences"))).size();
    EXPECT_EQ(p.totalSize, 1000 + 200 + 30 + 4096 + 50 + 60 + 70 + 80 + 500 + 14 + prefs);
    ASSERT_TRUE(p.lastUsedDate);
    EXPECT_DOUBLE_EQ(p.lastUsedDate->secondsSince1970(), 1'700'000'000.0);

    const BrowserStorageBreakdown& b = e->storageBreakdown;
    EXPECT_EQ(b, (BrowserStorageBreakdown{1009, 200, 30, 4096, 50, 60, 70, 0, 80, 500 + 14 + prefs}));
    EXPECT_EQ(keys(*e), (QStringList{"httpCache", "codeCache", "gpuCache", "cookies", "localStorage", "indexedDB",
                                     "serviceWorkers", "sessions"}));
    EXPECT_EQ(localPaths(category(*e, "httpCache")->paths),
              (QStringList{home(profile + QStringLiteral("Cache")),
                           home(QStringLiteral("Library/Caches/com.google.Chrome/fsCachedData"))}));
    EXPECT_EQ(category(*e, "httpCache")->estimatedSize, 1009);
    EXPECT_EQ(e->totalCacheSize, 1009 + 200 + 30);
    EXPECT_EQ(e->cachePaths.size(), 4u);
}

TEST_F(BrowserScannerTest, ChromiumProfileFallsBackToTheFolderNameAndClampsOther)
{
    const QString data = QStringLiteral("Library/Application Support/Microsoft Edge/");
    // A profile of 10000 bytes of which the cookie file holds 4096.
    homeBytes(data + QStringLiteral("Default/Cookies"), 4096);
    homeBytes(data + QStringLiteral("Default/Other"), 10000 - 4096);
    homeWrite(data + QStringLiteral("Profile 5/Preferences"), R"({"profile": {"name": ""}})");
    for (const auto& [dir, prefs] : std::vector<std::pair<const char*, QByteArray>>{
             {"Profile 1", "not json"},
             {"Profile 2", R"({"profile": {"name": 5}})"},
             {"Profile 3", R"({"profile": "Name"})"},
             {"Profile 4", QByteArray(100000, '[') + QByteArray(100000, ']')}})
        homeWrite(data + QLatin1String(dir) + QStringLiteral("/Preferences"), prefs);
    const auto e = scanRow("Microsoft Edge");
    ASSERT_TRUE(e);
    ASSERT_EQ(e->profiles.size(), 6u);
    for (const auto& p : e->profiles) {
        EXPECT_EQ(p.displayName, p.directoryName);
        EXPECT_FALSE(p.lastUsedDate);
    }
    EXPECT_EQ(e->profiles[0].totalSize, 10000);
    EXPECT_EQ(e->storageBreakdown.cookies, 4096);
    EXPECT_GE(e->storageBreakdown.other, 5904);
    EXPECT_EQ(keys(*e), (QStringList{"cookies"}));
    EXPECT_TRUE(e->cachePaths.empty());
}

TEST_F(BrowserScannerTest, ChromiumExtensionsComeFromTheGreatestVersionFolderAndMergeAcrossProfiles)
{
    const QString data = QStringLiteral("Library/Application Support/BraveSoftware/Brave-Browser/");
    const QString a = data + QStringLiteral("Default/Extensions/") + QLatin1String(kExtA);
    // Plain string order: 1.9.0_0 is greater than 1.10.0_0.
    homeWrite(a + QStringLiteral("/1.10.0_0/manifest.json"), R"({"name": "Old", "version": "1.10.0"})");
    homeWrite(a + QStringLiteral("/1.9.0_0/manifest.json"),
              R"({"name": "Blocker", "version": "1.9.0", "author": {"email": "x"}, "update_url": "anything"})");
    // The greatest version folder lacks its manifest: the extension is left out.
    const QString b = data + QStringLiteral("Default/Extensions/") + QLatin1String(kExtB);
    homeWrite(b + QStringLiteral("/1.0_0/manifest.json"), R"({"name": "B"})");
    homeDir(b + QStringLiteral("/2.0_0"));
    homeDir(data + QStringLiteral("Default/Extensions/short"));
    // The second profile holds the same extension and one of its own without name or version.
    homeWrite(data + QStringLiteral("Profile 1/Extensions/") + QLatin1String(kExtA) + QStringLiteral("/3.0_0/manifest.json"),
              R"({"name": "Later copy", "author": "Someone"})");
    const QString c = data + QStringLiteral("Profile 1/Extensions/cccccccccccccccccccccccccccccccc/1_0/manifest.json");
    homeWrite(c, R"({"name": 7, "version": ["1"], "update_url": 3})");

    const auto e = scanRow("Brave Browser");
    ASSERT_TRUE(e);
    ASSERT_EQ(e->profiles.size(), 2u);
    EXPECT_EQ(e->profiles[0].extensionCount, 1);
    EXPECT_EQ(e->profiles[1].extensionCount, 2);
    ASSERT_EQ(e->extensions.size(), 2u);
    const BrowserExtension& first = e->extensions[0];
    EXPECT_EQ(first.extensionID, QLatin1String(kExtA));
    EXPECT_EQ(first.name, QStringLiteral("Blocker"));
    EXPECT_EQ(first.version, QStringLiteral("1.9.0"));
    EXPECT_FALSE(first.developer);
    EXPECT_TRUE(first.isFromStore);
    EXPECT_EQ(first.extensionDir.toLocalFile(), home(a + QStringLiteral("/1.9.0_0")));
    EXPECT_GT(first.installSize, 0);
    const BrowserExtension& second = e->extensions[1];
    EXPECT_EQ(second.name, QStringLiteral("cccccccccccccccccccccccccccccccc"));
    EXPECT_EQ(second.version, QStringLiteral("?"));
    EXPECT_FALSE(second.isFromStore);
}

TEST_F(BrowserScannerTest, ChromiumCacheFolderCountsWithoutAnyProfile)
{
    homeDir(QStringLiteral("Library/Application Support/Vivaldi"));
    homeBytes(QStringLiteral("Library/Caches/com.vivaldi.Vivaldi/fsCachedData/x"), 42);
    const auto e = scanRow("Vivaldi");
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->profiles.empty());
    EXPECT_EQ(e->storageBreakdown.httpCache, 42);
    EXPECT_EQ(keys(*e), (QStringList{"httpCache"}));
    EXPECT_EQ(e->totalCacheSize, 42);
}

// ---------------------------------------------------------------- Gecko

TEST_F(BrowserScannerTest, GeckoProfilesMeasureTheirCachesStorageCookiesAndNames)
{
    const QString profiles = QStringLiteral("Library/Application Support/Firefox/Profiles/");
    const QString p = profiles + QStringLiteral("abcd.default-release/");
    homeBytes(p + QStringLiteral("storage/default/x"), 300);
    homeBytes(p + QStringLiteral("cookies.sqlite"), 64);
    homeBytes(p + QStringLiteral("places.sqlite"), 100);
    homeWrite(p + QStringLiteral("prefs.js"), "// Mozilla User Preferences\n"
                                              "user_pref(\"browser.startup.page\", 3);\n"
                                              "user_pref(\"profile.name\", \"Ana \\\"Privat\\\" \\u00e9\");\n");
    homeBytes(QStringLiteral("Library/Caches/Firefox/Profiles/abcd.default-release/cache2/entries/e"), 700);
    homeBytes(QStringLiteral("Library/Caches/org.mozilla.firefox/x"), 11);
    homeDir(profiles + QStringLiteral(".hidden"));

    const auto e = scanRow("Firefox");
    ASSERT_TRUE(e);
    ASSERT_EQ(e->profiles.size(), 1u);
    const BrowserProfile& prof = e->profiles[0];
    EXPECT_EQ(prof.displayName, QStringLiteral("Ana \"Privat\" \u00e9"));
    EXPECT_TRUE(prof.lastUsedDate);
    const qint64 prefsBytes = QFileInfo(home(p + QStringLiteral("prefs.js"))).size();
    EXPECT_EQ(prof.totalSize, 300 + 64 + 100 + prefsBytes + 700);
    EXPECT_EQ(e->storageBreakdown, (BrowserStorageBreakdown{700, 0, 0, 64, 0, 300, 0, 0, 0, 11}));
    EXPECT_EQ(keys(*e), (QStringList{"httpCache", "cookies", "indexedDB"}));
    EXPECT_EQ(e->totalCacheSize, 700);
}

TEST_F(BrowserScannerTest, PrefsNameIsTheFirstQuotedStringAfterTheKey)
{
    struct Case {
        const char* text;
        std::optional<const char*> name;
    };
    const Case cases[] = {
        {"user_pref(\"profile.name\", \"Work\");", "Work"},
        {"user_pref(\"profile.name\",\"A\\\\B\");", "A\\B"},
        {"user_pref(\"other\", \"x\");\nuser_pref(\"profile.name\", \"Second line\");", "Second line"},
        {"user_pref(\"profile.name\", 5);\nuser_pref(\"profile.name\", \"Later\");", "Later"},
        {"user_pref(\"profile.name\", \"unterminated);", std::nullopt},
        {"user_pref(\"profile.name\", \"\");", std::nullopt},
        {"user_pref(profile.name, \"unquoted key\");", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto name = BrowserScanner::geckoProfileNameFromPrefs(QByteArray(c.text));
        if (c.name)
            EXPECT_EQ(name, QString::fromUtf8(*c.name)) << c.text;
        else
            EXPECT_FALSE(name) << c.text;
    }
}

TEST_F(BrowserScannerTest, GeckoAddonsComeFromTheListElseFromTheExtensionsFolder)
{
    const QString profiles = QStringLiteral("Library/Application Support/Firefox/Profiles/");
    // A list: the locale's name and creator, a missing source, an entry without id and one without any name.
    homeWrite(profiles + QStringLiteral("a/extensions.json"), R"({"addons": [
        {"id": "one@x", "name": "Top", "defaultLocale": {"name": "Localised", "creator": "Maker"}, "version": "2.1",
         "sourceURI": "https://addons.mozilla.org/firefox/downloads/file/1"},
        {"id": "two@x", "name": "Two", "defaultLocale": {"creator": 3}},
        {"name": "No id"},
        {"id": "nameless@x"}
    ]})");
    homeBytes(profiles + QStringLiteral("a/extensions/one@x/f"), 40);
    // An empty list: the folder is not looked at.
    homeWrite(profiles + QStringLiteral("b/extensions.json"), R"({"addons": []})");
    homeBytes(profiles + QStringLiteral("b/extensions/ignored.xpi"), 5);
    // No list: the folder's archives and folders.
    homeWrite(profiles + QStringLiteral("c/extensions.json"), "{ broken");
    homeBytes(profiles + QStringLiteral("c/extensions/three@x.xpi"), 5);
    homeBytes(profiles + QStringLiteral("c/extensions/folder-addon/f"), 8);
    homeBytes(profiles + QStringLiteral("c/extensions/readme.txt"), 5);
    homeBytes(profiles + QStringLiteral("c/extensions/one@x.xpi"), 5);

    const BrowserScanner s = scanner();
    const auto a = s.geckoExtensions(home(profiles + QStringLiteral("a")));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].name, QStringLiteral("Localised"));
    EXPECT_EQ(a[0].developer, QStringLiteral("Maker"));
    EXPECT_EQ(a[0].version, QStringLiteral("2.1"));
    EXPECT_TRUE(a[0].isFromStore);
    EXPECT_EQ(a[0].installSize, 40);
    EXPECT_EQ(a[1].name, QStringLiteral("Two"));
    EXPECT_FALSE(a[1].developer);
    EXPECT_EQ(a[1].version, QStringLiteral("?"));
    EXPECT_FALSE(a[1].isFromStore);
    EXPECT_EQ(a[1].installSize, 0);

    EXPECT_TRUE(s.geckoExtensions(home(profiles + QStringLiteral("b"))).empty());

    auto c = s.geckoExtensions(home(profiles + QStringLiteral("c")));
    std::sort(c.begin(), c.end(), [](const auto& l, const auto& r) { return l.extensionID < r.extensionID; });
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].extensionID, QStringLiteral("folder-addon"));
    EXPECT_EQ(c[0].installSize, 8);
    EXPECT_EQ(c[2].extensionID, QStringLiteral("three@x"));
    EXPECT_EQ(c[2].name, QStringLiteral("three@x"));
    EXPECT_EQ(c[2].version, QStringLiteral("?"));

    // Across profiles the first of an identifier stays; each profile counts its own.
    const auto e = scanRow("Firefox");
    ASSERT_TRUE(e);
    qint64 counted = 0;
    for (const auto& p : e->profiles)
        counted += p.extensionCount;
    EXPECT_EQ(counted, 5);
    EXPECT_EQ(e->extensions.size(), 4u);
}

TEST_F(BrowserScannerTest, LibreWolfAndZenNeverCountOrOfferFirefoxCaches)
{
    // The same profile folder name in Firefox and LibreWolf; only Firefox's cache exists.
    homeDir(QStringLiteral("Library/Application Support/Firefox/Profiles/same.default"));
    homeDir(QStringLiteral("Library/Application Support/LibreWolf/Profiles/same.default"));
    homeBytes(QStringLiteral("Library/Caches/Firefox/Profiles/same.default/cache2/e"), 1000);
    app(QStringLiteral("/Applications/LibreWolf.app"));
    app(QStringLiteral("/Applications/Zen Browser.app"));

    const auto firefox = scanRow("Firefox");
    ASSERT_TRUE(firefox);
    EXPECT_EQ(firefox->totalCacheSize, 1000);

    const auto libre = scanRow("LibreWolf");
    ASSERT_TRUE(libre);
    EXPECT_EQ(libre->storageBreakdown.httpCache, 0);
    EXPECT_TRUE(libre->cachePaths.empty());
    // Its own cache folder is the one named like its data folder.
    homeBytes(QStringLiteral("Library/Caches/LibreWolf/Profiles/same.default/cache2/e"), 30);
    EXPECT_EQ(scanRow("LibreWolf")->totalCacheSize, 30);

    // Without profiles neither looks at Firefox's caches either.
    const auto zen = scanRow("Zen Browser");
    ASSERT_TRUE(zen);
    EXPECT_TRUE(zen->cachePaths.empty());
    EXPECT_EQ(zen->storageBreakdown.totalBytes(), 0);
}

TEST_F(BrowserScannerTest, ZenCountsItsProfileCachesOnceAndFirefoxWithoutProfilesUsesItsCacheFolders)
{
    homeDir(QStringLiteral("Library/Application Support/zen/Profiles/z1"));
    homeBytes(QStringLiteral("Library/Caches/app.zen-browser.zen/Profiles/z1/cache2/e"), 500);
    homeBytes(QStringLiteral("Library/Caches/app.zen-browser.zen/Profiles/z1/startupCache/s"), 20);
    homeBytes(QStringLiteral("Library/Caches/app.zen-browser.zen/other.bin"), 7);
    const auto zen = scanRow("Zen Browser");
    ASSERT_TRUE(zen);
    EXPECT_EQ(zen->storageBreakdown.httpCache, 500);
    EXPECT_EQ(zen->storageBreakdown.other, 27);
    EXPECT_EQ(zen->storageBreakdown.totalBytes(), 527);

    // Zen without profile folders: its profile caches lie inside its cache folder, counted once.
    QDir(home(QStringLiteral("Library/Application Support/zen/Profiles/z1"))).removeRecursively();
    const auto bare = scanRow("Zen Browser");
    ASSERT_TRUE(bare);
    EXPECT_EQ(localPaths(bare->cachePaths), (QStringList{home(QStringLiteral("Library/Caches/app.zen-browser.zen"))}));
    EXPECT_EQ(bare->totalCacheSize, 527);

    // Firefox with an application but no profiles folder.
    app(QStringLiteral("/Applications/Firefox.app"));
    homeBytes(QStringLiteral("Library/Caches/Firefox/Profiles/x/cache2/e"), 100);
    homeBytes(QStringLiteral("Library/Caches/org.mozilla.firefox/y"), 10);
    const auto firefox = scanRow("Firefox");
    ASSERT_TRUE(firefox);
    EXPECT_TRUE(firefox->profiles.empty());
    EXPECT_EQ(firefox->storageBreakdown.httpCache, 110);
    EXPECT_EQ(keys(*firefox), (QStringList{"httpCache"}));
    EXPECT_EQ(firefox->cachePaths.size(), 2u);
    // Without application and cache folders a Gecko browser has no entry.
    EXPECT_FALSE(scanRow("LibreWolf"));
}

// ---------------------------------------------------------------- WebKit

TEST_F(BrowserScannerTest, SafariMeasuresItsPlacesAndListsItsVisibleProfiles)
{
    homeDir(QStringLiteral("Library/Caches/com.apple.Safari/fsCachedData"));
    homeBytes(QStringLiteral("Library/Caches/com.apple.Safari/Cache.db"), 300);
    homeBytes(QStringLiteral("Library/WebKit/com.apple.Safari/WebsiteData/LocalStorage/x"), 40);
    homeBytes(QStringLiteral("Library/Safari/History.db"), 1048576);
    homeBytes(QStringLiteral("Library/Containers/com.apple.Safari/Data/Library/Cookies/Cookies.binarycookies"), 12);
    homeBytes(QStringLiteral("Library/Safari/Profiles/P1/f"), 5);
    homeDir(QStringLiteral("Library/Safari/Profiles/.hidden"));
    const auto e = scanRow("Safari");
    ASSERT_TRUE(e);
    // The empty "fsCachedData" is passed over for the whole cache folder.
    EXPECT_EQ(localPaths(e->cachePaths), (QStringList{home(QStringLiteral("Library/Caches/com.apple.Safari"))}));
    EXPECT_EQ(e->storageBreakdown, (BrowserStorageBreakdown{300, 0, 0, 12, 0, 0, 0, 40, 0, 1048576}));
    EXPECT_EQ(keys(*e), (QStringList{"httpCache", "websiteData"}));
    ASSERT_EQ(e->profiles.size(), 1u);
    EXPECT_EQ(e->profiles[0].directoryName, QStringLiteral("P1"));
    EXPECT_EQ(e->profiles[0].totalSize, 5);
    EXPECT_TRUE(e->extensions.empty());

    // Orion and DuckDuckGo keep no profiles in Safari's folder: they list none of them.
    homeBytes(QStringLiteral("Library/Caches/com.kagi.kagimacOS/x"), 3);
    const auto orion = scanRow("Orion");
    ASSERT_TRUE(orion);
    EXPECT_TRUE(orion->profiles.empty());
    EXPECT_EQ(orion->storageBreakdown.other, 0);
    EXPECT_EQ(orion->storageBreakdown.cookies, 0);
}

TEST_F(BrowserScannerTest, WebKitEntriesNeedAnApplicationOrAFolderWithData)
{
    // Only the history database: no entry without the application, one without categories with it.
    homeBytes(QStringLiteral("Library/Safari/History.db"), 1048576);
    homeDir(QStringLiteral("Library/Caches/com.apple.Safari"));
    EXPECT_FALSE(scanRow("Safari"));
    app(QStringLiteral("/Applications/Safari.app"));
    const auto safari = scanRow("Safari");
    ASSERT_TRUE(safari);
    EXPECT_EQ(safari->storageBreakdown.other, 1048576);
    EXPECT_TRUE(safari->cleanupCategories.empty());
    EXPECT_EQ(safari->totalCacheSize, 0);

    // DuckDuckGo with only its website data: one unsafe category, no cache paths.
    homeDir(QStringLiteral("Library/Caches/com.duckduckgo.macos.browser.release"));
    homeBytes(QStringLiteral("Library/WebKit/com.duckduckgo.macos.browser.release/WebsiteData/x"), 9);
    const auto ddg = scanRow("DuckDuckGo");
    ASSERT_TRUE(ddg);
    EXPECT_EQ(keys(*ddg), (QStringList{"websiteData"}));
    EXPECT_TRUE(ddg->cachePaths.empty());
}

// ---------------------------------------------------------------- a running browser

TEST_F(BrowserScannerTest, ARunningBrowserHoldsItsCookiesAndSessions)
{
    const QString profile = QStringLiteral("Library/Application Support/Google/Chrome/Default/");
    homeBytes(profile + QStringLiteral("Cache/f"), 10);
    homeBytes(profile + QStringLiteral("Cookies"), 10);
    homeBytes(profile + QStringLiteral("Sessions/f"), 10);
    homeBytes(profile + QStringLiteral("IndexedDB/f"), 10);
    app(QStringLiteral("/Applications/Google Chrome.app"));
    QStringList asked;
    m_running = [&](const BrowserEntry& e) {
        asked << e.name;
        return e.bundleID == QLatin1String("com.google.Chrome");
    };
    const auto e = scanRow("Google Chrome");
    ASSERT_TRUE(e);
    EXPECT_EQ(asked, QStringList{"Google Chrome"});
    EXPECT_EQ(keys(*e), (QStringList{"httpCache", "cookies", "indexedDB", "sessions"}));
    for (const auto& category : e->cleanupCategories)
        EXPECT_EQ(category.heldWhileRunning, category.key == "cookies" || category.key == "sessions") << category.key.toStdString();
    // Still measured: only the offer is withheld.
    EXPECT_EQ(e->storageBreakdown.cookies, 10);
    EXPECT_EQ(e->storageBreakdown.sessions, 10);
}

// ---------------------------------------------------------------- hostile files

TEST_F(BrowserScannerTest, HostileProfileFilesGiveTheDefaults)
{
    const QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
    const QByteArray deepObject = "{\"profile\":" + QByteArray(3000, '[') + QByteArray(3000, ']') + "}";
    const QByteArray huge = "{\"profile\": {\"name\": \"" + QByteArray(17 * 1024 * 1024, 'a') + "\"}}";
    const QByteArray tooLongPrefs = "user_pref(\"profile.name\", \"" + QByteArray(5 * 1024 * 1024, 'b') + "\");";
    const QString chrome = QStringLiteral("Library/Application Support/Google/Chrome/");
    const QString firefox = QStringLiteral("Library/Application Support/Firefox/Profiles/");
    int n = 0;
    for (const QByteArray& bad : {deep, deepObject, huge, QByteArray("\xff\xfe\x00garbage", 10), QByteArray("null"),
                                  QByteArray("[1,2]"), QByteArray("{\"addons\": {\"id\": 1}}"),
                                  QByteArray("{\"addons\": [1, {\"id\": \"x\", \"name\": \"y\"}]}")}) {
        const QString profile = QStringLiteral("Profile %1").arg(++n);
        homeWrite(chrome + profile + QStringLiteral("/Preferences"), bad);
        homeWrite(chrome + profile + QStringLiteral("/Extensions/") + QLatin1String(kExtA) + QStringLiteral("/1/manifest.json"), bad);
        homeWrite(firefox + profile + QStringLiteral("/extensions.json"), bad);
        homeWrite(firefox + profile + QStringLiteral("/prefs.js"), bad);
    }
    homeWrite(firefox + QStringLiteral("long/prefs.js"), tooLongPrefs);
    app(QStringLiteral("/Applications/Google Chrome.app"), "<dict><key>CFBundleShortVersionString</key><array>" +
                                                          QByteArray(300 * 7, ' ').replace(" ", "<array>") + "</array></dict>");
    app(QStringLiteral("/Applications/Firefox.app"));
    write(QStringLiteral("root/Applications/Firefox.app/Contents/Info.plist"), deep);

    const auto chromeEntry = scanRow("Google Chrome");
    ASSERT_TRUE(chromeEntry);
    EXPECT_FALSE(chromeEntry->version);
    for (const auto& p : chromeEntry->profiles)
        EXPECT_EQ(p.displayName, p.directoryName);
    // Only a manifest that is an object makes an extension, named after its folder here.
    ASSERT_EQ(chromeEntry->extensions.size(), 1u);
    EXPECT_EQ(chromeEntry->extensions[0].name, QLatin1String(kExtA));
    EXPECT_EQ(chromeEntry->extensions[0].version, QStringLiteral("?"));

    const auto firefoxEntry = scanRow("Firefox");
    ASSERT_TRUE(firefoxEntry);
    EXPECT_FALSE(firefoxEntry->version);
    for (const auto& p : firefoxEntry->profiles)
        EXPECT_EQ(p.displayName, p.directoryName);
    // Lists that are no arrays of objects give no add-ons; there is no extensions folder either.
    EXPECT_TRUE(firefoxEntry->extensions.empty());

    // Random bytes through the name readers never crash and never invent a name from nothing.
    std::srand(7);
    for (int i = 0; i < 300; ++i) {
        QByteArray blob(std::rand() % 200, '\0');
        for (auto& c : blob)
            c = char(std::rand() % 256);
        if (i % 3 == 0)
            blob.prepend("user_pref(\"profile.name\", ");
        (void)BrowserScanner::geckoProfileNameFromPrefs(blob);
    }
}

// ---------------------------------------------------------------- this platform's places

TEST_F(BrowserScannerTest, ChromiumProfilesHereKeepTheirCachesInTheCachesFolder)
{
    m_linux = true;
    const QString profile = QStringLiteral("config/google-chrome/Default/");
    write(profile + QStringLiteral("Preferences"), R"({"profile": {"name": "Arbeit"}})");
    const qint64 prefs = QFileInfo(path(profile + QStringLiteral("Preferences"))).size();
    bytes(profile + QStringLiteral("Cookies"), 50);
    bytes(profile + QStringLiteral("GPUCache/g"), 20);
    bytes(profile + QStringLiteral("Local Storage/l"), 30);
    bytes(QStringLiteral("cache/google-chrome/Default/Cache/Cache_Data/c"), 400);
    bytes(QStringLiteral("cache/google-chrome/Default/Code Cache/js/j"), 200);
    // Not a profile, and another browser's folders.
    bytes(QStringLiteral("cache/google-chrome/Crashpad/x"), 7);
    bytes(QStringLiteral("config/google-chrome-beta/Profile 2/Cookies"), 5);

    const auto result = scanner().scan();
    EXPECT_TRUE(result.status.isAvailable());
    EXPECT_EQ(names(result.entries), (QStringList{"Google Chrome", "Google Chrome Beta"}));
    const BrowserEntry& e = result.entries[0];
    EXPECT_FALSE(e.isInstalled);
    ASSERT_EQ(e.profiles.size(), 1u);
    EXPECT_EQ(e.profiles[0].displayName, QStringLiteral("Arbeit"));
    EXPECT_EQ(e.profiles[0].totalSize, 50 + 20 + 30 + prefs + 400 + 200);
    EXPECT_EQ(e.storageBreakdown, (BrowserStorageBreakdown{400, 200, 20, 50, 30, 0, 0, 0, 0, prefs}));
    EXPECT_EQ(keys(e), (QStringList{"httpCache", "codeCache", "gpuCache", "cookies", "localStorage"}));
    EXPECT_EQ(localPaths(category(e, "httpCache")->paths),
              QStringList{path(QStringLiteral("cache/google-chrome/Default/Cache"))});
    EXPECT_EQ(category(e, "codeCache")->estimatedSize, 200);
    EXPECT_TRUE(category(e, "httpCache")->isSafe);
    EXPECT_FALSE(category(e, "cookies")->isSafe);
    EXPECT_EQ(e.totalCacheSize, 620);

    // Without this platform's folders the same tree is nobody's data.
    m_linux = false;
    EXPECT_EQ(scanner().scan().status.kind, SourceStatus::Kind::notOnThisSystem);
}

TEST_F(BrowserScannerTest, FirefoxProfilesHereAreTheOnesProfilesIniNames)
{
    m_linux = true;
    homeWrite(QStringLiteral(".mozilla/firefox/profiles.ini"),
              "[Install4F96D1932A9F858E]\r\nDefault=abcd.default-release\r\n\r\n"
              "[Profile1]\r\nName=Arbeit\r\nIsRelative=1\r\nPath=abcd.default-release\r\nDefault=1\r\n\r\n"
              "[Profile0]\nName=fort\nIsRelative=1\nPath=../../outside\n\n"
              "[Profile2]\nName=gone\nIsRelative=1\nPath=missing.profile\n\n"
              "[General]\nStartWithLastProfile=1\nVersion=2\n");
    const QString p = QStringLiteral(".mozilla/firefox/abcd.default-release/");
    homeBytes(p + QStringLiteral("cookies.sqlite"), 64);
    homeBytes(p + QStringLiteral("storage/default/x"), 300);
    bytes(QStringLiteral("cache/mozilla/firefox/abcd.default-release/cache2/entries/e"), 700);
    bytes(QStringLiteral("home/outside/cookies.sqlite"), 1);

    const auto e = scanRow("Firefox");
    ASSERT_TRUE(e);
    ASSERT_EQ(e->profiles.size(), 1u);
    EXPECT_EQ(e->profiles[0].displayName, QStringLiteral("Arbeit"));
    EXPECT_EQ(e->profiles[0].directoryName, QStringLiteral("abcd.default-release"));
    EXPECT_EQ(e->profiles[0].totalSize, 64 + 300 + 700);
    EXPECT_EQ(e->storageBreakdown, (BrowserStorageBreakdown{700, 0, 0, 64, 0, 300, 0, 0, 0, 0}));
    EXPECT_EQ(keys(*e), (QStringList{"httpCache", "cookies", "indexedDB"}));
    EXPECT_EQ(localPaths(category(*e, "httpCache")->paths),
              QStringList{path(QStringLiteral("cache/mozilla/firefox/abcd.default-release/cache2"))});
    EXPECT_EQ(e->totalCacheSize, 700);

    // LibreWolf and Zen have no places here: Firefox's folders are never theirs.
    EXPECT_FALSE(scanRow("LibreWolf"));
    EXPECT_FALSE(scanRow("Zen Browser"));
}

// Each browser that exists here is installed when its package's program, a launcher, its snap
// or its flatpak (for all users or for this one) is there; the others have no place here.
TEST_F(BrowserScannerTest, BrowsersHereAreInstalledWhereTheirPackagesSnapsAndFlatpaksPutThem)
{
    m_linux = true;
    const struct {
        const char* browser;
        const char* program; // below the fixture: "root/…" or the data folder "data/…"
    } cases[] = {
        {"Google Chrome", "root/opt/google/chrome/chrome"},
        {"Google Chrome Beta", "root/usr/bin/google-chrome-beta"},
        {"Firefox", "root/snap/bin/firefox"},
        {"Microsoft Edge", "root/var/lib/flatpak/exports/bin/com.microsoft.Edge"},
        {"Brave Browser", "data/flatpak/exports/bin/com.brave.Browser"},
        {"Opera", "root/usr/lib/x86_64-linux-gnu/opera/opera"},
        {"Vivaldi", "root/opt/vivaldi/vivaldi-bin"},
        {"Zen Browser", "root/var/lib/flatpak/exports/bin/app.zen_browser.zen"},
        {"LibreWolf", "root/usr/share/librewolf/librewolf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.browser);
        EXPECT_FALSE(scanRow(c.browser)); // neither a program nor data yet
        bytes(QString::fromUtf8(c.program), 10);
        const auto e = scanRow(c.browser);
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->isInstalled);
        EXPECT_EQ(e->appURL, QUrl::fromLocalFile(path(QString::fromUtf8(c.program))));
        EXPECT_FALSE(e->version);
    }
    // Every program above stays where it is; the store build's browsers of the Mac have none here.
    const auto all = scanner().scan();
    EXPECT_EQ(names(all.entries), (QStringList{"Google Chrome", "Google Chrome Beta", "Firefox", "Microsoft Edge", "Brave Browser",
                                               "Opera", "Vivaldi", "Zen Browser", "LibreWolf"}));
    for (const char* macOnly : {"Safari", "Opera GX", "Arc", "Orion", "DuckDuckGo"}) {
        EXPECT_TRUE(row(macOnly).linuxAppPaths.isEmpty()) << macOnly;
        EXPECT_FALSE(row(macOnly).flatpakID || row(macOnly).snapName) << macOnly;
        EXPECT_FALSE(row(macOnly).linuxChromiumDir || row(macOnly).linuxGeckoDir) << macOnly;
    }
    // Without this platform's places the same programs are nobody's.
    m_linux = false;
    EXPECT_EQ(scanner().scan().status.kind, SourceStatus::Kind::notOnThisSystem);
}

// A flatpak or snap keeps the browser's folders in its own place, the user's own ones absent.
TEST_F(BrowserScannerTest, FlatpakAndSnapBrowsersAreMeasuredInTheirOwnFolders)
{
    m_linux = true;
    // Brave's flatpak: configuration and caches below its folder in ".var/app".
    const QString brave = QStringLiteral(".var/app/com.brave.Browser/");
    homeBytes(brave + QStringLiteral("config/BraveSoftware/Brave-Browser/Default/Cookies"), 50);
    homeBytes(brave + QStringLiteral("cache/BraveSoftware/Brave-Browser/Default/Cache/Cache_Data/c"), 400);
    // Firefox's snap and LibreWolf's package, each with one profile.
    const QByteArray ini = "[Profile0]\nName=Haupt\nIsRelative=1\nPath=p.default\n";
    homeWrite(QStringLiteral("snap/firefox/common/.mozilla/firefox/profiles.ini"), ini);
    homeBytes(QStringLiteral("snap/firefox/common/.mozilla/firefox/p.default/cookies.sqlite"), 64);
    homeBytes(QStringLiteral("snap/firefox/common/.cache/mozilla/firefox/p.default/cache2/entries/e"), 700);
    homeWrite(QStringLiteral(".librewolf/profiles.ini"), ini);
    homeBytes(QStringLiteral(".librewolf/p.default/cookies.sqlite"), 32);
    bytes(QStringLiteral("cache/librewolf/p.default/cache2/entries/e"), 300);
    // Zen's flatpak.
    const QString zen = QStringLiteral(".var/app/app.zen_browser.zen/");
    homeWrite(zen + QStringLiteral(".zen/profiles.ini"), ini);
    homeBytes(zen + QStringLiteral(".zen/p.default/cookies.sqlite"), 16);
    homeBytes(zen + QStringLiteral("cache/zen/p.default/cache2/entries/e"), 200);

    const struct {
        const char* browser;
        qint64 cookies, httpCache;
        const char* cacheFolder;
    } cases[] = {
        {"Brave Browser", 50, 400, "home/.var/app/com.brave.Browser/cache/BraveSoftware/Brave-Browser/Default/Cache"},
        {"Firefox", 64, 700, "home/snap/firefox/common/.cache/mozilla/firefox/p.default/cache2"},
        {"LibreWolf", 32, 300, "cache/librewolf/p.default/cache2"},
        {"Zen Browser", 16, 200, "home/.var/app/app.zen_browser.zen/cache/zen/p.default/cache2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.browser);
        const auto e = scanRow(c.browser);
        ASSERT_TRUE(e);
        EXPECT_FALSE(e->isInstalled);
        ASSERT_EQ(e->profiles.size(), 1u);
        EXPECT_EQ(e->storageBreakdown.cookies, c.cookies);
        EXPECT_EQ(e->storageBreakdown.httpCache, c.httpCache);
        ASSERT_TRUE(category(*e, "httpCache"));
        EXPECT_EQ(localPaths(category(*e, "httpCache")->paths), QStringList{path(QString::fromUtf8(c.cacheFolder))});
        EXPECT_EQ(e->totalCacheSize, c.httpCache);
    }

    // The user's own folder comes before the flatpak's.
    bytes(QStringLiteral("config/BraveSoftware/Brave-Browser/Default/Cookies"), 5);
    const auto own = scanRow("Brave Browser");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->storageBreakdown.cookies, 5);
    EXPECT_EQ(own->totalCacheSize, 0);
}

TEST_F(BrowserScannerTest, ProfilesIniEntriesThatLeaveTheFolderOrLackAPathArePassedOver)
{
    const auto ini = BrowserScanner::geckoProfilesFromIni("[Profile0]\nPath=a.default\nName=A\n"
                                                          "[Profile1]\nName=no path\n"
                                                          "[Profile2]\nPath=../x\n"
                                                          "[Profile3]\nPath=sub/../../x\n"
                                                          "[Profile4]\nIsRelative=0\nPath=/srv/profiles/b\n"
                                                          "[Profile5]\nIsRelative=0\nPath=relative/but/absolute\n"
                                                          "[General]\nPath=not.a.profile\n"
                                                          "Path=before.any.section\n");
    ASSERT_EQ(ini.size(), 2u);
    EXPECT_EQ(ini[0].path, QStringLiteral("a.default"));
    EXPECT_EQ(ini[0].name, QStringLiteral("A"));
    EXPECT_TRUE(ini[0].isRelative);
    EXPECT_EQ(ini[1].path, QStringLiteral("/srv/profiles/b"));
    EXPECT_FALSE(ini[1].isRelative);
}

TEST_F(BrowserScannerTest, RunningProgramsBelongToTheirOwnBrowserOnly)
{
    const struct {
        const char* browser;
        const char* program;
        bool belongs;
    } cases[] = {
        {"Google Chrome", "/opt/google/chrome/chrome", true},
        {"Google Chrome", "/opt/google/chrome-beta/chrome", false},
        {"Google Chrome Beta", "/opt/google/chrome-beta/chrome", true},
        {"Firefox", "/usr/lib/firefox/firefox", true},
        {"Firefox", "/snap/firefox/4793/usr/lib/firefox/firefox", true},
        {"Firefox", "/usr/lib/firefox-esr/firefox-esr", true},
        {"Firefox", "/usr/bin/notfirefox", false},
        {"Microsoft Edge", "/opt/microsoft/msedge/msedge", true},
        {"Brave Browser", "/opt/brave.com/brave/brave", true},
        {"Opera", "/usr/lib/x86_64-linux-gnu/opera/opera", true},
        {"Opera", "/usr/lib/xopera/opera", false},
        {"Vivaldi", "/opt/vivaldi/vivaldi-bin", true},
        {"LibreWolf", "/usr/share/librewolf/librewolf", true},
        {"LibreWolf", "/usr/lib/firefox/firefox", false},
        {"Firefox", "/usr/share/librewolf/librewolf", false},
        {"Zen Browser", "/app/zen/zen", true},
        {"Zen Browser", "/opt/zen-browser-bin/zen-bin", true},
        {"Safari", "/usr/bin/safari", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserScanner::isProgramOf(row(c.browser), QString::fromLatin1(c.program)), c.belongs)
            << c.browser << " " << c.program;
}
