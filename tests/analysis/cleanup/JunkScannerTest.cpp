/*
 * Builds small fake home folders with TreeFixture, scans them with JunkScanner and compares what
 * comes back. A scan gives two lists that must be read differently: `categories` holds just the
 * groups in which something was found, while `statuses` has four entries in the order system
 * caches, developer, browser, logs. An index into `categories` therefore depends on the tree, and
 * an index into `statuses` does not. Reading failures are played in through a ScriptedAccess, and
 * the text test checks the translation keys of the tables against both languages.
 */
#include "analysis/cleanup/JunkScanner.h"

#include "l10n/L10n.h"
#include "platform/PathNormalization.h"
#include "scan/TreeFixture.h"

#include <QLocale>
#include <fcntl.h>

#include <gmock/gmock.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Kind = SourceStatus::Kind;

namespace {

// "name (category, key)" per item, in result order, and the byte sizes.
QStringList describe(const JunkCategory& c)
{
    // Keeps the order of the items, so comparing the list with ElementsAre checks order and number
    // as well as names.
    QStringList out;
    for (const auto& i : c.items)
        out << i.displayName;
    return out;
}

// The pointer leads into `r.categories`, so the result must be kept in a variable for as long as
// it is used. Null means that the scan found nothing for that id, and callers test for it before
// reading items.
const JunkCategory* find(const JunkScanResult& r, const char* id)
{
    for (const auto& c : r.categories)
        if (c.id == QLatin1String(id))
            return &c;
    return nullptr;
}

// Flattens the statuses to their kinds in result order, so that one comparison covers all four
// groups.
std::vector<Kind> kinds(const JunkScanResult& r)
{
    std::vector<Kind> out;
    for (const auto& s : r.statuses)
        out.push_back(s.status.kind);
    return out;
}

} // namespace

TEST(JunkScanner, FindsTheTablesPlacesAndTheAppCachesOfAMacHome)
{
    TreeFixture t;
    // Big gets 128 KiB over two levels and com.example.App 8 KiB, which fixes their order in the
    // result: larger first.
    t.file(QStringLiteral("Library/Caches/Big/a"), 64 * 1024);
    t.file(QStringLiteral("Library/Caches/Big/sub/b"), 64 * 1024);
    t.file(QStringLiteral("Library/Caches/com.example.App/c"), 8192);
    // Two names for one file. The size expected below is that of a single copy, so the scan has to
    // recognise the second name.
    t.hardlink(QStringLiteral("Library/Caches/com.example.App/c"), QStringLiteral("Library/Caches/com.example.App/c-link"));
    // This hidden folder, the loose file, the empty folder and the symlink to Big must all stay
    // out of the items. Following the link would list the 128 KiB of Big a second time.
    t.file(QStringLiteral("Library/Caches/.hidden/x"));
    t.file(QStringLiteral("Library/Caches/loose-file"));
    t.mkdir(QStringLiteral("Library/Caches/Empty"));
    t.symlink(t.path(QStringLiteral("Library/Caches/Big")), QStringLiteral("Library/Caches/LinkToBig"));
    // Lies beside Profiles, not in it. The Firefox item expected below points at Profiles, and the
    // Firefox folder as a whole must not turn up as an application cache either.
    t.file(QStringLiteral("Library/Caches/Firefox/other/x"));
    t.file(QStringLiteral("Library/Caches/Firefox/Profiles/abc.default/cache2/entry"));
    t.file(QStringLiteral("Library/Caches/Homebrew/downloads/pkg.tar.gz"));
    t.file(QStringLiteral("Library/Caches/com.apple.Safari/Cache.db"));
    t.file(QStringLiteral("Library/Application Support/CrashReporter/tool.crash"));
    t.file(QStringLiteral(".npm/_cacache/content-v2/x"));
    t.mkdir(QStringLiteral(".gradle/caches")); // exists, measures 0

    const auto r = JunkScanner(t.root(), nullptr, t.path(QStringLiteral(".cache"))).scan();

    // Fatal on purpose: the lines below index up to 3 and would read past the end of a shorter
    // list.
    ASSERT_EQ(r.categories.size(), 4u);
    EXPECT_EQ(r.categories[0].id, QStringLiteral("system-caches"));
    EXPECT_EQ(r.categories[1].id, QStringLiteral("developer"));
    EXPECT_EQ(r.categories[2].id, QStringLiteral("browser"));
    EXPECT_EQ(r.categories[3].id, QStringLiteral("logs"));

    const JunkCategory& caches = r.categories[0];
    EXPECT_EQ(caches.displayName, QStringLiteral("junk.category.system"));
    EXPECT_EQ(caches.sfSymbol, QStringLiteral("internaldrive"));
    EXPECT_THAT(describe(caches), ::testing::ElementsAre(QStringLiteral("Big"), QStringLiteral("com.example.App")));
    // The expected size is asked from the fixture instead of written as 2 * 64 * 1024, because the
    // space a file takes depends on the file system.
    EXPECT_EQ(caches.items[0].size, t.allocated(QStringLiteral("Library/Caches/Big/a")) + t.allocated(QStringLiteral("Library/Caches/Big/sub/b")));
    EXPECT_EQ(caches.items[1].size, t.allocated(QStringLiteral("Library/Caches/com.example.App/c"))); // the link once
    EXPECT_EQ(caches.items[0].description, QStringLiteral("junk.item.app-cache.description"));
    EXPECT_EQ(caches.items[0].categoryID, QStringLiteral("system-caches"));
    EXPECT_EQ(caches.items[0].url, fileUrlFromNativePath(QFile::encodeName(t.path(QStringLiteral("Library/Caches/Big")))));
    EXPECT_EQ(caches.totalSize(), caches.items[0].size + caches.items[1].size);

    // The empty .gradle/caches yields no item. Homebrew lies in Library/Caches but belongs here,
    // which is why the application caches above hold just two names.
    EXPECT_THAT(describe(r.categories[1]), ::testing::ElementsAre(QStringLiteral("junk.item.npm-cache.name"),
                                                                  QStringLiteral("junk.item.homebrew-cache.name")));
    // An item's categoryID need not equal the id of the category holding it: here "developer"
    // holds "xcode.deriveddata", and further down "browser" holds "browser.cache" and "logs" holds
    // "system.logs". Code that maps items back to their group must not assume they match.
    EXPECT_EQ(r.categories[1].items[0].categoryID, QStringLiteral("xcode.deriveddata"));
    EXPECT_EQ(r.categories[1].items[1].url.toLocalFile(), t.path(QStringLiteral("Library/Caches/Homebrew")));
    EXPECT_THAT(describe(r.categories[2]), ::testing::ElementsAre(QStringLiteral("junk.item.safari-cache.name"),
                                                                  QStringLiteral("junk.item.firefox-cache.name")));
    EXPECT_EQ(r.categories[2].items[1].url.toLocalFile(), t.path(QStringLiteral("Library/Caches/Firefox/Profiles")));
    EXPECT_EQ(r.categories[2].items[1].categoryID, QStringLiteral("browser.cache"));
    EXPECT_EQ(r.categories[3].items[0].description, QStringLiteral("junk.item.crash-reports.description"));
    EXPECT_EQ(r.categories[3].items[0].categoryID, QStringLiteral("system.logs"));
    for (const auto& c : r.categories)
        for (const auto& i : c.items) {
            // Folders that measure 0 are dropped before they become items, so 1 is the lower
            // limit.
            EXPECT_GE(i.size, 1);
            EXPECT_EQ(i.riskLevel, RiskLevel::low);
        }
    EXPECT_THAT(kinds(r), ::testing::Each(Kind::available));
}

// A home without the tables' places is not "clean": each category says it could not look.
TEST(JunkScanner, PlacesThatDoNotExistAreReportedAsNotAvailable)
{
    // `expected` has one kind for each of the four groups, found or not; `categories` names just
    // the groups that must hold items.
    struct Case {
        const char* name;
        std::function<void(TreeFixture&)> prepare;
        std::vector<Kind> expected; // system caches, developer, browser, logs
        std::vector<const char*> categories;
    };
    const auto N = Kind::notOnThisSystem;
    const auto A = Kind::available;
    const std::vector<Case> cases{
        {"empty home", [](TreeFixture&) {}, {N, N, N, N}, {}},
        {"a Linux developer's home", [](TreeFixture& t) { t.file(QStringLiteral(".npm/_cacache/index-v5/x")); }, {N, A, N, N}, {"developer"}},
        {"the places exist but hold nothing",
         [](TreeFixture& t) {
             // Existing but empty folders make a group available without giving it a category. No
             // browser folder is created, so that group alone stays at N.
             t.mkdir(QStringLiteral("Library/Caches"));
             t.mkdir(QStringLiteral(".m2/repository"));
             t.mkdir(QStringLiteral("Library/Application Support/CrashReporter"));
         },
         {A, A, N, A},
         {}},
        {"a file where the caches folder belongs", [](TreeFixture& t) { t.file(QStringLiteral("Library/Caches")); }, {N, N, N, N}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each row, so that no folder of an earlier row can change the statuses of
        // the next.
        TreeFixture t;
        c.prepare(t);
        const auto r = JunkScanner(t.root(), nullptr, t.path(QStringLiteral(".cache"))).scan();
        EXPECT_EQ(kinds(r), c.expected);
        ASSERT_EQ(r.categories.size(), c.categories.size());
        for (size_t i = 0; i < c.categories.size(); ++i)
            EXPECT_EQ(r.categories[i].id, QLatin1String(c.categories[i]));
        ASSERT_EQ(r.statuses.size(), 4u);
        // The heading and symbol come with the status even when the browser group has no category,
        // so a reason can be shown under its name.
        EXPECT_EQ(r.statuses[2].displayName, QStringLiteral("junk.category.browser"));
        EXPECT_EQ(r.statuses[2].sfSymbol, QStringLiteral("globe"));
    }
    TreeFixture empty;
    const auto r = JunkScanner(empty.root(), nullptr, empty.path(QStringLiteral(".cache"))).scan();
    // The system caches name one missing folder, the caches path handed in, with the home part
    // shortened to "~". The developer group looks in several places, so its reason is a general
    // one.
    EXPECT_EQ(r.statuses[0].status, SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"), QStringLiteral("~/.cache")));
    EXPECT_EQ(r.statuses[1].status.reasonKey, QStringLiteral("junk.reason.noFolders"));
}

TEST(JunkScanner, FoldersThatCannotBeReadAreNotReportedAsEmpty)
{
    TreeFixture t;
    t.file(QStringLiteral("Library/Caches/App/x"));
    t.file(QStringLiteral(".npm/_cacache/x"));
    t.file(QStringLiteral(".gradle/caches/x"));
    ScriptedAccess access;
    // The folders and files really exist; the failure is only scripted. Both the bulk and the
    // fallback entry are set for each path, so that neither way of reading gives a listing.
    for (const char* dir : {"Library/Caches", ".npm/_cacache", ".gradle/caches"}) {
        const std::string p = QFile::encodeName(t.path(QString::fromLatin1(dir))).toStdString();
        access.bulkFailures.insert(p);
        access.bulkError = EACCES;
        access.fallbackFailures[p] = EACCES;
    }
    const auto r = JunkScanner(t.root(), &access, t.path(QStringLiteral(".cache"))).scan();
    EXPECT_TRUE(r.categories.empty());
    // Denied and missing are kept apart: the two scripted groups report accessDenied, while
    // browser and logs, which have no folder in this tree, stay notOnThisSystem.
    EXPECT_EQ(kinds(r), (std::vector<Kind>{Kind::accessDenied, Kind::accessDenied, Kind::notOnThisSystem, Kind::notOnThisSystem}));
    EXPECT_EQ(r.statuses[0].status.reasonKey, QStringLiteral("source.reason.folderUnreadable"));
    EXPECT_EQ(r.statuses[1].status.reasonKey, QStringLiteral("junk.reason.foldersUnreadable"));
}

TEST(JunkScanner, AnAppCacheWithAnOddNameNamesItsOwnFolder)
{
    TreeFixture t;
    const QByteArray caches = QFile::encodeName(t.path(QStringLiteral("Library/Caches")));
    t.mkdir(QStringLiteral("Library/Caches"));
    // The byte E9 followed by "-" is not valid UTF-8, so a QString cannot carry this name
    // unchanged. The folder is therefore made with raw bytes and system calls, not through the
    // fixture.
    const QByteArray odd = caches + "/caf\xE9-latin1";
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);
    const int fd = ::open((odd + "/x").constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Four bytes are enough to give the folder a size; an empty one would not be listed.
    ASSERT_EQ(::write(fd, "data", 4), 4);
    ::close(fd);

    const auto r = JunkScanner(t.root(), nullptr, t.path(QStringLiteral(".cache"))).scan();
    const auto* c = find(r, "system-caches");
    ASSERT_TRUE(c);
    ASSERT_EQ(c->items.size(), 1u);
    // Compares bytes, not text: a replaced character in the URL would name a different folder from
    // the one found.
    EXPECT_EQ(nativePathFromFileUrl(c->items[0].url), odd);
    ::unlink((odd + "/x").constData());
    ::rmdir(odd.constData());
}

TEST(JunkScanner, EveryTextItShowsExistsInBothLanguages)
{
    // Keys that come neither from the tables nor from the display names collected below.
    QStringList keys{QStringLiteral("junk.item.app-cache.description"), QStringLiteral("junk.reason.noFolders"),
                     QStringLiteral("junk.reason.foldersUnreadable")};
    // Taking the address of each result relies on these functions returning references to tables
    // that outlive the loop.
    for (const auto* table : {&JunkScanner::browserEntries(), &JunkScanner::developerEntries(), &JunkScanner::logEntries()})
        for (const auto& e : *table)
            keys << e.name << e.desc;
    // An empty home is enough, since the statuses carry their display names even when nothing is
    // found.
    TreeFixture empty;
    for (const auto& s : JunkScanner(empty.root(), nullptr, empty.path(QStringLiteral(".cache"))).scan().statuses)
        keys << s.displayName;
    keys.removeDuplicates();
    // The exact count catches changes to the tables: one new entry with its own name and
    // description makes it 38, and the number here must follow.
    EXPECT_EQ(keys.size(), 36); // the 34 of the tables and the two reasons
    for (const auto& language : {QLocale(QLocale::German), QLocale(QLocale::English)}) {
        // Each key is looked up with a marker as its default, so getting the marker back means
        // that the language lacks the text.
        const auto bundle = L10n::bundle(language);
        for (const auto& key : keys)
            EXPECT_NE(L10n::string(key, QStringLiteral("<missing>"), bundle), QStringLiteral("<missing>"))
                << key.toStdString() << " in " << language.name().toStdString();
    }
}

// On this system the same programs keep the same caches in the user's caches folder: its
// folders are the application caches, and the browsers' and Homebrew's folders there count
// in their own categories, never twice. Crash reports have no such place here.
TEST(JunkScanner, FindsTheSameCachesInALinuxHome)
{
    TreeFixture t;
    t.file(QStringLiteral(".cache/pip/http/a"), 64 * 1024);
    t.file(QStringLiteral(".cache/thumbnails/large/b.png"), 16 * 1024);
    // Only Default/Cache is the Chrome item. The Code Cache folder beside it is neither part of
    // its size nor an item of its own.
    t.file(QStringLiteral(".cache/google-chrome/Default/Cache/Cache_Data/data_1"), 32 * 1024);
    t.file(QStringLiteral(".cache/google-chrome/Default/Code Cache/js/x"), 8192);
    t.file(QStringLiteral(".cache/mozilla/firefox/abc.default-release/cache2/entries/c"), 24 * 1024);
    t.file(QStringLiteral(".cache/Homebrew/downloads/pkg.tar.gz"), 8192);
    // Has content like the others, yet must not appear: the application caches expected below are
    // just pip and thumbnails.
    t.file(QStringLiteral(".cache/Drovenkel/imageprints/p"), 8192);
    t.file(QStringLiteral(".npm/_cacache/content-v2/x"), 4096);

    const auto r = JunkScanner(t.root(), nullptr, t.path(QStringLiteral(".cache"))).scan();
    // The logs group has nothing to show and is left out here, although it still has its entry at
    // index 3 of the statuses.
    ASSERT_EQ(r.categories.size(), 3u);
    EXPECT_THAT(describe(r.categories[0]), ::testing::ElementsAre(QStringLiteral("pip"), QStringLiteral("thumbnails")));
    EXPECT_EQ(r.categories[0].items[0].url.toLocalFile(), t.path(QStringLiteral(".cache/pip")));
    EXPECT_THAT(describe(r.categories[1]), ::testing::ElementsAre(QStringLiteral("junk.item.npm-cache.name"),
                                                                  QStringLiteral("junk.item.homebrew-cache.name")));
    EXPECT_EQ(r.categories[1].items[1].url.toLocalFile(), t.path(QStringLiteral(".cache/Homebrew")));
    EXPECT_THAT(describe(r.categories[2]), ::testing::ElementsAre(QStringLiteral("junk.item.chrome-cache.name"),
                                                                  QStringLiteral("junk.item.firefox-cache.name")));
    EXPECT_EQ(r.categories[2].items[0].url.toLocalFile(), t.path(QStringLiteral(".cache/google-chrome/Default/Cache")));
    EXPECT_EQ(r.categories[2].items[0].size, t.allocated(QStringLiteral(".cache/google-chrome/Default/Cache/Cache_Data/data_1")));
    EXPECT_EQ(r.categories[2].items[1].url.toLocalFile(), t.path(QStringLiteral(".cache/mozilla/firefox")));
    ASSERT_EQ(r.statuses.size(), 4u);
    EXPECT_TRUE(r.statuses[0].status.isAvailable());
    EXPECT_EQ(r.statuses[3].status.kind, Kind::notOnThisSystem); // crash reports
}
