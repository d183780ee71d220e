/*
 * Drives AppState through clean-ups, the start-up load and edits of the clean-up protocol, with
 * fake services in place of the engine and the stores, and checks the state that is left. Where a
 * test replaces a service it does so on a StateFixture before make() builds the AppState; it then
 * fills the state through setters and starts one operation. Results arrive through a callback, so
 * tests wait with waitUntil before they assert. The fake engine moves no files: the outcome it
 * hands back decides what the lists should lose, whatever items were passed in.
 */
#include "AppStateTestSupport.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Field = AppState::Field;

namespace {

QUrl fileUrl(const QString& path) { return QUrl::fromLocalFile(path); }
// The same folder as the engine may report it: with a trailing slash.
QUrl folderUrlWithSlash(const QString& path) { return QUrl::fromLocalFile(path + QLatin1Char('/')); }

// The name is the last path section, so "/big/keep" gives "keep" and "/" gives an empty name. Pass
// folders without a trailing slash, or their name is empty too. The default size of 10 equals the
// size that group() states for its members.
FSNodePtr node(const QString& path, bool isDirectory = false, qint64 size = 10)
{
    return FSNode::create(fileUrl(path), path.section(QLatin1Char('/'), -1), isDirectory, size, {}, {});
}

// Each call draws a fresh id, so two groups with equal members still differ in identity, while the
// fixed hash lets a test see that it is carried over. The result of make is dereferenced
// unchecked, so pass members it accepts; the callers here give at least two.
DuplicateGroup group(std::vector<FSNodePtr> members)
{
    return *DuplicateGroup::make(newUuid(), 10, std::move(members), QStringLiteral("abc"));
}

// Sets the two fields the test needs: the URL that is matched against the trashed ones, and the
// name by which the survivor is recognised.
AppUsageInfo cleanupApp(const QString& path)
{
    AppUsageInfo a;
    a.url = fileUrl(path);
    a.name = path.section(QLatin1Char('/'), -1);
    return a;
}

// Gives the descriptive fields values that stand out, such as a size of 777 and one profile, so
// that a test can tell an entry that was left alone from one that was rebuilt with defaults.
BrowserEntry browser(const QString& name, std::vector<QUrl> caches)
{
    BrowserEntry b;
    b.name = name;
    b.bundleID = QStringLiteral("org.") + name;
    b.cachePaths = std::move(caches);
    b.totalCacheSize = 777;
    b.isInstalled = true;
    b.vendor = QStringLiteral("Vendor");
    b.engineType = BrowserEntry::EngineType::chromium;
    b.profiles.resize(1);
    b.isDefaultBrowser = true;
    b.appURL = fileUrl(QStringLiteral("/Applications/") + name);
    return b;
}

// Copies the ids out, so they can still be compared after a clean-up has replaced the groups they
// came from.
std::vector<QUuid> ids(const std::vector<DuplicateGroup>& groups)
{
    std::vector<QUuid> out;
    for (const auto& g : groups)
        out.push_back(g.id());
    return out;
}

// Reduces nodes to their paths in list order, so one comparison checks content, count and order
// together.
std::vector<QString> paths(const std::vector<FSNodePtr>& nodes)
{
    std::vector<QString> out;
    for (const auto& n : nodes)
        out.push_back(n->path());
    return out;
}

// A fake engine that reports a fixed outcome and remembers what it was asked.
struct EngineCall {
    // Empty until the engine is called. A further call overwrites the whole record, so it
    // describes the latest run.
    std::vector<CleanupItem> items;
    QString sourceID, categoryID, displayName;
};

// Installs the fake as the clean-up service and returns the record it writes to. Both the service
// and the test hold that record through a shared pointer, so it can be read after the run. The
// outcome is copied in here: complete it first, since later changes to the caller's variable do
// not reach the engine.
std::shared_ptr<EngineCall> fakeEngine(StateFixture& f, CleanupOutcome outcome)
{
    auto call = std::make_shared<EngineCall>();
    f.services.cleanup = [call, outcome](const std::vector<CleanupItem>& items, const QString& s, const QString& c,
                                         const QString& d) {
        *call = {items, s, c, d};
        return outcome;
    };
    return call;
}

// Starts a clean-up and waits for its callback, which makes the asynchronous call usable as a
// plain function. The default item is a mere placeholder, because the fake answers with its
// prepared outcome regardless. The source and category ids are fixed, and one test checks that
// they reach the engine.
CleanupOutcome runCleanup(AppState& s, std::vector<CleanupItem> items = {{fileUrl(QStringLiteral("/x")), 1, {}}})
{
    std::optional<CleanupOutcome> result;
    s.performCleanup(std::move(items), QStringLiteral("packageManager"), QStringLiteral("homebrew.footprint"),
                     QStringLiteral("Homebrew"), [&](const CleanupOutcome& o) { result = o; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    // If the wait ran out, the expectation above has already failed the test; the empty outcome
    // avoids reading an optional without a value.
    return result.value_or(CleanupOutcome{});
}

} // namespace

// Everything the engine moved disappears from every list that can show it, matched by one URL
// form; nothing else is removed and nothing is recomputed.
TEST(AppStateCleanup, TrashedItemsLeaveEveryResultList)
{
    StateFixture f;
    CleanupOutcome outcome;
    // Three folders, "/big/folder", "/proj/target" and "/ios/gone", carry a trailing slash here,
    // while the lists below hold them without one. They are found only if both spellings are
    // brought to one form before comparing.
    outcome.trashed = {fileUrl(QStringLiteral("/d/a1")), fileUrl(QStringLiteral("/d/b1")), folderUrlWithSlash(QStringLiteral("/big/folder")),
                       fileUrl(QStringLiteral("/rem/x")), fileUrl(QStringLiteral("/rem/y")), folderUrlWithSlash(QStringLiteral("/proj/target")),
                       fileUrl(QStringLiteral("/dl/setup.dmg")), fileUrl(QStringLiteral("/junk/1")), fileUrl(QStringLiteral("/src/n1")),
                       fileUrl(QStringLiteral("/Applications/Old.app")), fileUrl(QStringLiteral("/cellar/wget")),
                       fileUrl(QStringLiteral("/cache/b1")), fileUrl(QStringLiteral("/map/root1")),
                       folderUrlWithSlash(QStringLiteral("/ios/gone"))};
    outcome.bytesFreed = 4096;
    fakeEngine(f, outcome);
    f.recordLogs();
    AppState& s = f.make();

    // Duplicates: two members → one trashed → group gone; three → one trashed → a new group of
    // two; untouched → still a new identity.
    s.setDuplicateGroups({group({node(QStringLiteral("/d/a1")), node(QStringLiteral("/d/a2"))}),
                          group({node(QStringLiteral("/d/b1")), node(QStringLiteral("/d/b2")), node(QStringLiteral("/d/b3"))}),
                          group({node(QStringLiteral("/d/c1")), node(QStringLiteral("/d/c2"))})});
    // Taken before the run, because the ids are needed once the old groups are gone.
    const auto oldGroups = ids(s.duplicateGroups());
    // This remnant loses "/rem/x" but still has "/rem/z", so it must survive under its own id. The
    // second one loses "/rem/y", its sole file, and must disappear.
    const auto remnantKept = *AppRemnant::make(newUuid(), QStringLiteral("A"), QStringLiteral("a"),
                                               {node(QStringLiteral("/rem/x")), node(QStringLiteral("/rem/z"))}, TrustLevel::review);
    s.setAppRemnants({remnantKept, *AppRemnant::make(newUuid(), QStringLiteral("B"), QStringLiteral("b"),
                                                     {node(QStringLiteral("/rem/y"))}, TrustLevel::caution)});
    const auto projectFind = [](const QString& target) {
        ProjectFind f;
        f.targetURL = fileUrl(target);
        f.size = 1;
        return f;
    };
    s.setProjectFinds({projectFind(QStringLiteral("/proj/target")), projectFind(QStringLiteral("/proj/other"))});
    // The trashed folder goes, and the files listed inside it with it.
    s.setLargeFiles({node(QStringLiteral("/big/folder"), true), node(QStringLiteral("/big/folder/inner.iso")), node(QStringLiteral("/big/keep"))});
    // "/big/folder.iso" begins with the same text as the moved "/big/folder" but does not lie in
    // it, so a bare prefix comparison would wrongly drop it. "/d/a1" also stands in a duplicate
    // group: one trashed URL has to leave both lists.
    s.setForgottenFiles({node(QStringLiteral("/big/folder/inner.iso")), node(QStringLiteral("/d/a1")), node(QStringLiteral("/big/folder.iso"))});
    s.setDownloadEntries({DownloadEntry(fileUrl(QStringLiteral("/dl/setup.dmg")), QStringLiteral("setup.dmg"), 1, std::nullopt, DownloadEntry::FileType::archive),
                          DownloadEntry(fileUrl(QStringLiteral("/dl/photo.jpg")), QStringLiteral("photo.jpg"), 1, std::nullopt, DownloadEntry::FileType::image)});
    s.setStorageMapRootNodes({node(QStringLiteral("/map/root1"), true), node(QStringLiteral("/map/root2"), true)});
    JunkItem j1{newUuid(), fileUrl(QStringLiteral("/junk/1")), {}, {}, QStringLiteral("logs"), RiskLevel::low, 1};
    JunkItem j2{newUuid(), fileUrl(QStringLiteral("/junk/2")), {}, {}, QStringLiteral("caches"), RiskLevel::low, 1};
    // The "logs" category loses its single item and is expected to go as a whole, unlike a storage
    // source category, which stays when emptied.
    s.setJunkCategories({{QStringLiteral("logs"), QStringLiteral("Logs"), QStringLiteral("doc"), {j1}},
                         {QStringLiteral("caches"), QStringLiteral("Caches"), QStringLiteral("tray"), {j2}}});
    SourceCategory emptied(QStringLiteral("c1"), QStringLiteral("C1"), RiskLevel::low, TrustLevel::safe, BenefitLevel::high,
                           {node(QStringLiteral("/src/n1"))}, std::nullopt);
    // Restored with a stored size of 500 and then given one node of 10 bytes. None of its nodes is
    // trashed, so a size of 10 afterwards would show that it had been recalculated.
    SourceCategory cached = SourceCategory::restored(QStringLiteral("c2"), QStringLiteral("C2"), 500, std::nullopt, RiskLevel::low,
                                                     TrustLevel::safe, BenefitLevel::high);
    cached.nodes = {node(QStringLiteral("/src/n2"))};
    s.setStorageSources({{QStringLiteral("src"), QStringLiteral("Quelle"), QStringLiteral("icon"), {emptied, cached}, QStringLiteral("src")}});
    s.setInstalledApps({cleanupApp(QStringLiteral("/Applications/Old.app")), cleanupApp(QStringLiteral("/Applications/New.app"))});
    HomebrewPackage wget;
    wget.name = QStringLiteral("wget");
    wget.cellarURL = fileUrl(QStringLiteral("/cellar/wget"));
    HomebrewPackage jq;
    jq.name = QStringLiteral("jq");
    jq.cellarURL = fileUrl(QStringLiteral("/cellar/jq"));
    s.setHomebrewPackages({wget, jq});
    // The first browser has no trashed path. The second loses "/cache/b1" and keeps "/cache/b2",
    // so its entry has to change while the first must not.
    s.setBrowserEntries({browser(QStringLiteral("untouched"), {fileUrl(QStringLiteral("/cache/a1"))}),
                         browser(QStringLiteral("lost"), {fileUrl(QStringLiteral("/cache/b1")), fileUrl(QStringLiteral("/cache/b2"))})});
    // Device backups: the moved one and one inside a moved folder go, without a new search.
    const auto backup = [](const QString& path) {
        // The path doubles as the device name, which is how the surviving backup is identified
        // later.
        return IOSBackupEntry(fileUrl(path), path, std::nullopt, 1, std::nullopt, std::nullopt);
    };
    s.setIosBackupEntries({backup(QStringLiteral("/ios/gone")), backup(QStringLiteral("/ios/kept")),
                           backup(QStringLiteral("/big/folder/ios"))});
    // Set to complete so that a new search, or a reset of the analysis, would show up as a
    // different state afterwards.
    s.setIosBackupAnalysisState(OnDemandAnalysisState::Kind::complete);
    s.setRecommendations({});
    s.setCategoryResults({FileCategoryResult{}});
    // Kept in a local so that the root can be compared with the same node after the run.
    const FSNodePtr tree = node(QStringLiteral("/"), true);
    s.setScanRootNode(tree);

    // Runs with the placeholder item "/x", which is not among the trashed URLs: the lists must
    // follow what the engine reports, not what it was asked to move.
    runCleanup(s);

    // Of three groups two remain: the first is down to "/d/a2", and a single file is no duplicate.
    // The order of the others is kept.
    ASSERT_EQ(s.duplicateGroups().size(), 2u);
    EXPECT_EQ(paths(s.duplicateGroups()[0].members()), (std::vector<QString>{QStringLiteral("/d/b2"), QStringLiteral("/d/b3")}));
    EXPECT_EQ(paths(s.duplicateGroups()[1].members()), (std::vector<QString>{QStringLiteral("/d/c1"), QStringLiteral("/d/c2")}));
    for (const auto& g : s.duplicateGroups()) {
        EXPECT_EQ(std::count(oldGroups.begin(), oldGroups.end(), g.id()), 0) << "every surviving group is new";
        EXPECT_EQ(g.contentHash(), QStringLiteral("abc"));
    }

    // Unlike the duplicate groups, a remnant that lost a file keeps its id.
    ASSERT_EQ(s.appRemnants().size(), 1u);
    EXPECT_EQ(s.appRemnants()[0].id(), remnantKept.id());
    EXPECT_EQ(paths(s.appRemnants()[0].remnants()), std::vector<QString>{QStringLiteral("/rem/z")});

    ASSERT_EQ(s.projectFinds().size(), 1u);
    EXPECT_EQ(s.projectFinds()[0].targetURL, fileUrl(QStringLiteral("/proj/other")));
    EXPECT_EQ(paths(s.largeFiles()), std::vector<QString>{QStringLiteral("/big/keep")});
    EXPECT_EQ(paths(s.forgottenFiles()), std::vector<QString>{QStringLiteral("/big/folder.iso")});
    ASSERT_EQ(s.downloadEntries().size(), 1u);
    EXPECT_EQ(s.downloadEntries()[0].name, QStringLiteral("photo.jpg"));
    EXPECT_EQ(paths(s.storageMapRootNodes()), std::vector<QString>{QStringLiteral("/map/root2")});
    ASSERT_EQ(s.junkCategories().size(), 1u);
    EXPECT_EQ(s.junkCategories()[0].id, QStringLiteral("caches"));
    EXPECT_EQ(s.junkCategories()[0].sfSymbol, QStringLiteral("tray"));

    ASSERT_EQ(s.storageSources().size(), 1u);
    ASSERT_EQ(s.storageSources()[0].categories.size(), 2u) << "an emptied category stays";
    EXPECT_TRUE(s.storageSources()[0].categories[0].nodes.empty());
    EXPECT_EQ(s.storageSources()[0].categories[1].size(), 500) << "a cached size is kept";
    EXPECT_EQ(s.storageSources()[0].knowledgeID, QStringLiteral("src"));

    ASSERT_EQ(s.installedApps().size(), 1u);
    EXPECT_EQ(s.installedApps()[0].name, QStringLiteral("New.app"));
    ASSERT_EQ(s.homebrewPackages().size(), 1u);
    EXPECT_EQ(s.homebrewPackages()[0].name, QStringLiteral("jq"));

    // Both browsers stay listed. The one that lost a path keeps its name, bundle id, installed
    // flag and remaining path; the other fields checked here fall back to defaults, so its size
    // reads 0 and not the outdated 777.
    ASSERT_EQ(s.browserEntries().size(), 2u);
    const BrowserEntry& untouched = s.browserEntries()[0];
    EXPECT_EQ(untouched.totalCacheSize, 777);
    EXPECT_EQ(untouched.engineType, BrowserEntry::EngineType::chromium);
    const BrowserEntry& lost = s.browserEntries()[1];
    EXPECT_EQ(lost.name, QStringLiteral("lost"));
    EXPECT_EQ(lost.bundleID, QStringLiteral("org.lost"));
    EXPECT_TRUE(lost.isInstalled);
    EXPECT_EQ(lost.cachePaths, std::vector<QUrl>{fileUrl(QStringLiteral("/cache/b2"))});
    EXPECT_EQ(lost.totalCacheSize, 0);
    EXPECT_EQ(lost.engineType, BrowserEntry::EngineType::unknown);
    EXPECT_TRUE(lost.profiles.empty());
    EXPECT_TRUE(lost.vendor.isEmpty());
    EXPECT_FALSE(lost.appURL);
    EXPECT_FALSE(lost.isDefaultBrowser);

    ASSERT_EQ(s.iosBackupEntries().size(), 1u);
    EXPECT_EQ(s.iosBackupEntries()[0].deviceName, QStringLiteral("/ios/kept"));
    EXPECT_EQ(s.iosBackupAnalysisState().kind(), OnDemandAnalysisState::Kind::complete);

    // Left as they were.
    EXPECT_EQ(s.categoryResults().size(), 1u);
    EXPECT_EQ(s.scanRootNode(), tree);
    // The outcome listed no failures, so the warning about a partly failed clean-up must be
    // absent.
    EXPECT_TRUE(f.logsWith(QStringLiteral("Aufräumen teilweise fehlgeschlagen")).empty());
}

// With no scanned folder set, the freed bytes are added to the known free space. The sum is held
// at the capacity when one is known, and at the largest qint64 when it would overflow.
TEST(AppStateCleanup, FreeSpaceGrowsByTheBytesFreedUpToTheCapacity)
{
    struct Case {
        qint64 free, capacity, freed, expected;
        // How many change notices for the free space the run should cause.
        int announced;
    };
    // 900 + 300 = 1200 is cut to the capacity of 1000; with a capacity of 0, meaning unknown, it
    // stays 1200. Freeing 0 leaves 900 and must not announce a change. In the last case one below
    // the maximum plus 10 would overflow, so the maximum itself is expected.
    const Case cases[] = {{900, 1000, 300, 1000, 1}, {900, 0, 300, 1200, 1}, {900, 1000, 0, 900, 0},
                          {std::numeric_limits<qint64>::max() - 1, 0, 10, std::numeric_limits<qint64>::max(), 1}};
    for (const auto& c : cases) {
        // A new fixture per case keeps the figures and notices of one case out of the next.
        StateFixture f;
        CleanupOutcome outcome;
        outcome.trashed = {fileUrl(QStringLiteral("/x"))};
        outcome.bytesFreed = c.freed;
        fakeEngine(f, outcome);
        AppState& s = f.make();
        s.setAvailableDiskSpace(c.free);
        s.setTotalDiskCapacity(c.capacity);
        EXPECT_EQ(f.changes(Field::availableDiskSpace, [&] { runCleanup(s); }), c.announced) << c.free << "+" << c.freed;
        EXPECT_EQ(s.availableDiskSpace(), c.expected);
    }
}

// A move into a Trash on the same drive frees nothing: where the scanned folder's drive can be
// measured again after the move, that figure is the free space, not the moved bytes added on.
TEST(AppStateCleanup, FreeSpaceIsMeasuredAgainAfterTheMoveWhereItCanBe)
{
    struct Case {
        const char* scanned;
        std::optional<qint64> measured;
        qint64 expected;
    };
    const Case cases[] = {
        {"/home/anna", 900, 900},           // the same drive: nothing freed
        {"/home/anna", 950, 950},           // something else freed a little meanwhile
        {"/home/anna", std::nullopt, 1200}, // not measurable: the moved bytes count
        {"", 500, 1200},                    // no scanned folder to measure
    };
    for (const auto& c : cases) {
        StateFixture f;
        CleanupOutcome outcome;
        outcome.trashed = {fileUrl(QStringLiteral("/home/anna/x"))};
        outcome.bytesFreed = 300;
        fakeEngine(f, outcome);
        QStringList asked;
        // Notes each path it is asked about, so the test can check both the answer's effect and
        // which folder was measured.
        f.services.freeSpaceOf = [&asked, m = c.measured](const QString& path) {
            asked << path;
            return m;
        };
        AppState& s = f.make();
        // For the empty string the scan root is left unset, which is the state before any scan.
        if (*c.scanned)
            s.setLastScanRoot(fileUrl(QString::fromLatin1(c.scanned)));
        s.setAvailableDiskSpace(900);
        // Far above 900 + 300, so the cap at the capacity cannot influence the expected 1200.
        s.setTotalDiskCapacity(10'000);
        runCleanup(s);
        EXPECT_EQ(s.availableDiskSpace(), c.expected) << c.scanned;
        // The scanned folder itself is measured, exactly once, even where the measurement yields
        // nothing; without a scanned folder no question is asked at all.
        EXPECT_EQ(asked, *c.scanned ? QStringList{QString::fromLatin1(c.scanned)} : QStringList{}) << c.scanned;
    }
}

// The Trash figure follows a move at once by what went into the home trash (items from its
// file system, a folder's contents once), where the scan measured that trash (it lies inside
// the scanned folder); elsewhere it stays as measured.
TEST(AppStateCleanup, TheTrashFigureFollowsAMoveIntoTheHomeTrash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path();
    // A null array means the variable was not set, which differs from set but empty; the restore
    // at the end depends on that difference.
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // Points the data folder, and with it the home trash, into the temporary directory, so the
    // test does not depend on the real home of whoever runs it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    const QString folder = home + QStringLiteral("/Videos");
    // Just this folder is created. The files named below do not exist, so their sizes can come
    // only from the clean-up items.
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::vector<CleanupItem> items{{fileUrl(folder + QStringLiteral("/a.mkv")), 300},
                                         {fileUrl(folder + QStringLiteral("/a.mkv")), 300}, // named twice
                                         {fileUrl(home + QStringLiteral("/Old")), 50},
                                         {fileUrl(home + QStringLiteral("/Old/inside")), 20}, // went along
                                         {fileUrl(QStringLiteral("/proc/elsewhere")), 7}};  // another file system
    struct Case {
        QString scanned;
        qint64 expected;
    };
    // The trash held 1000. "a.mkv" adds 300 once although it is named twice, and "Old" adds 50,
    // which already covers the 20 inside it; the 7 on the other file system do not count, giving
    // 1350. The parent of the home also contains the trash, so it gives the same. A scan of
    // "Videos" alone did not measure the trash, so 1000 stays.
    const Case cases[] = {{home, 1350}, {QFileInfo(home).path(), 1350}, {folder, 1000}};
    for (const auto& c : cases) {
        StateFixture f;
        CleanupOutcome outcome;
        // All five entries count as moved, including the repeated and the nested one, so leaving
        // those out of the sum is up to AppState.
        for (const auto& i : items)
            outcome.trashed.push_back(i.url);
        fakeEngine(f, outcome);
        AppState& s = f.make();
        s.setLastScanRoot(fileUrl(c.scanned));
        s.setTrashSize(1000);
        // The real items are passed because the outcome holds bare URLs; the sizes have to be
        // looked up in this list.
        runCleanup(s, items);
        EXPECT_EQ(s.trashSize(), c.expected) << c.scanned.toStdString();
    }
    // The variable belongs to the whole process, so it is put back for later tests: removed if it
    // was unset, otherwise given its old value.
    savedData.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", savedData);
}

// Taking what a clean-up moved out of the lists keeps them of their generation, whichever lists
// it touches; any other write of a list (an analysis publishing it) is a new one, of that list only.
TEST(AppStateCleanup, TakingOutWhatMovedKeepsAListsGenerationAndAnyOtherWriteMakesANewOne)
{
    StateFixture f;
    CleanupOutcome outcome;
    outcome.trashed = {fileUrl(QStringLiteral("/d/b1"))};
    fakeEngine(f, outcome);
    AppState& s = f.make();
    // Three members, so that the group survives the loss of one and is rebuilt. This shows that
    // even a group with a new identity does not make a new generation.
    s.setDuplicateGroups({group({node(QStringLiteral("/d/b1")), node(QStringLiteral("/d/b2")), node(QStringLiteral("/d/b3"))})});
    s.setLargeFiles({node(QStringLiteral("/d/b1"))});
    const quint64 groups = s.resultsGeneration(Field::duplicateGroups);
    const quint64 large = s.resultsGeneration(Field::largeFiles);

    // "/d/b1" stands in both lists, so this one run shortens the group and empties the large
    // files.
    runCleanup(s, {{fileUrl(QStringLiteral("/d/b1")), 10, {}}});
    ASSERT_EQ(s.duplicateGroups().size(), 1u);
    ASSERT_EQ(s.duplicateGroups()[0].members().size(), 2u);
    ASSERT_TRUE(s.largeFiles().empty());
    EXPECT_EQ(s.resultsGeneration(Field::duplicateGroups), groups);
    EXPECT_EQ(s.resultsGeneration(Field::largeFiles), large);

    // Writes the same two files that were already left. The generation must still rise, because it
    // follows the act of publishing and not a difference in content.
    s.setDuplicateGroups({group({node(QStringLiteral("/d/b2")), node(QStringLiteral("/d/b3"))})});
    EXPECT_GT(s.resultsGeneration(Field::duplicateGroups), groups);
    EXPECT_EQ(s.resultsGeneration(Field::largeFiles), large);
}

// Nothing moved: no list or disk figure changes, but the failure is logged, a stored protocol
// line is shown and the diagnostics are refreshed, newest first. A line the protocol could not
// store is not shown: it would be gone at the next start.
TEST(AppStateCleanup, AnOutcomeWithoutTrashedItemsOnlyLogsAndRecords)
{
    StateFixture f;
    CleanupOutcome outcome;
    // Two failures, so the log can be checked for using the first one as its reason.
    outcome.failed = {{fileUrl(QStringLiteral("/System")), QStringLiteral("Systempfad")}, {fileUrl(QStringLiteral("/x")), QStringLiteral("zweiter")}};
    CleanupRecord record;
    record.id = newUuid();
    record.timestamp = Date(100);
    outcome.record = record;
    outcome.recordSaved = true;
    auto call = fakeEngine(f, outcome);
    // Empty during the first run. Being shared with the service, it lets the test change the
    // engine's answer after the AppState has been built.
    auto later = std::make_shared<std::optional<CleanupOutcome>>(); // what a second run returns
    // Wraps the fake engine installed above. The initialiser copies the old function before the
    // assignment replaces it, so the wrapper calls the fake and not itself.
    f.services.cleanup = [first = f.services.cleanup, later](const std::vector<CleanupItem>& items, const QString& s,
                                                             const QString& c, const QString& d) {
        // Once a later outcome is set the inner fake is bypassed, so the call record keeps
        // describing the first run.
        return *later ? **later : first(items, s, c, d);
    };
    f.recordLogs();
    DiagnosticEvent older, newer;
    older.message = QStringLiteral("older");
    newer.message = QStringLiteral("newer");
    // Delivered oldest first; the state is expected to show them the other way round.
    f.services.diagnosticEvents = [older, newer] { return std::vector<DiagnosticEvent>{older, newer}; };
    AppState& s = f.make();
    // The file whose move fails is also in a list, where it must remain because it is still on
    // disk.
    s.setLargeFiles({node(QStringLiteral("/System"))});
    s.setAvailableDiskSpace(5);
    CleanupRecord earlier;
    earlier.id = newUuid();
    s.setCleanupHistory({earlier});

    int listChanges = 0;
    // Connected after the setters above, so their notices are not counted and every count comes
    // from a clean-up.
    QObject::connect(&s, &AppState::changed, [&](Field field) {
        listChanges += field == Field::largeFiles || field == Field::duplicateGroups || field == Field::availableDiskSpace
                    || field == Field::storageSources || field == Field::browserEntries;
    });
    const std::vector<CleanupItem> items{{fileUrl(QStringLiteral("/System")), 5, PathGuard::Purpose::general}};
    const CleanupOutcome returned = runCleanup(s, items);

    EXPECT_EQ(call->items.size(), 1u);
    EXPECT_EQ(call->sourceID, QStringLiteral("packageManager"));
    EXPECT_EQ(call->categoryID, QStringLiteral("homebrew.footprint"));
    EXPECT_EQ(returned.failed.size(), 2u) << "the caller receives the outcome";
    EXPECT_EQ(listChanges, 0);
    EXPECT_EQ(s.largeFiles().size(), 1u);
    const auto warnings = f.logsWith(QStringLiteral("Aufräumen teilweise fehlgeschlagen"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].context.value(QStringLiteral("erster_fehler")), QStringLiteral("Systempfad"));
    // The stored record is put in front of the one already there.
    ASSERT_EQ(s.cleanupHistory().size(), 2u);
    EXPECT_EQ(s.cleanupHistory()[0].id, record.id);
    ASSERT_EQ(s.diagnosticEvents().size(), 2u);
    EXPECT_EQ(s.diagnosticEvents()[0].message, QStringLiteral("newer"));

    CleanupOutcome unsaved = outcome;
    // With an id of its own, this record could not be mistaken for the first if it were shown by
    // error.
    unsaved.record->id = newUuid();
    unsaved.recordSaved = false;
    // The reason names the item for the screen; the log keeps the reason without the name.
    unsaved.failed = {{fileUrl(QStringLiteral("/x/Bericht Anna.pdf")),
                       QStringLiteral("Konnte \"Bericht Anna.pdf\" nicht in den Papierkorb verschieben. Zugriff verweigert.")}};
    *later = unsaved;
    runCleanup(s, items);
    ASSERT_EQ(s.cleanupHistory().size(), 2u);
    EXPECT_EQ(s.cleanupHistory()[0].id, record.id);
    // The logs of both runs are returned in order, so the second warning is at index 1. In it the
    // quoted file name has become an ellipsis while the rest of the reason is unchanged.
    const auto second = f.logsWith(QStringLiteral("Aufräumen teilweise fehlgeschlagen"));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].context.value(QStringLiteral("erster_fehler")),
              QStringLiteral("Konnte \"…\" nicht in den Papierkorb verschieben. Zugriff verweigert."));
}

// Without an engine, or with one that breaks off, nothing counts as done: every item is
// reported as failed and the result lists stay.
TEST(AppStateCleanup, AMissingOrBrokenEngineFailsEveryItem)
{
    // Runs once without a clean-up service and once with one that throws; both must end in the
    // same way.
    for (bool present : {false, true}) {
        StateFixture f;
        if (present)
            f.services.cleanup = [](const std::vector<CleanupItem>&, const QString&, const QString&, const QString&) -> CleanupOutcome {
                // The exception has to be turned into an outcome. If it were lost on the way, the
                // callback would not come and the wait in runCleanup would run out.
                throw std::runtime_error("engine crashed");
            };
        f.recordLogs();
        AppState& s = f.make();
        s.setLargeFiles({node(QStringLiteral("/a")), node(QStringLiteral("/b"))});
        const auto outcome = runCleanup(s, {{fileUrl(QStringLiteral("/a")), 1, {}}, {fileUrl(QStringLiteral("/b")), 1, {}}});
        EXPECT_TRUE(outcome.trashed.empty());
        ASSERT_EQ(outcome.failed.size(), 2u) << "engine present " << present;
        EXPECT_FALSE(outcome.failed[0].reason.isEmpty());
        EXPECT_EQ(s.largeFiles().size(), 2u);
        // One warning covers the whole run, although two items failed.
        EXPECT_EQ(f.logsWith(QStringLiteral("Aufräumen teilweise fehlgeschlagen")).size(), 1u);
    }
}

// ---------------------------------------------------------------- protocol lists

// At start-up what a clean-up cut short left in the Trash is taken back, off the main thread
// (it reads and removes files), before the protocol is read.
TEST(AppStateCleanup, StartupTakesBackWhatACutShortCleanupLeftInTheTrash)
{
    StateFixture f;
    std::vector<std::string> order;
    // The services may run on another thread than the test, so the shared order list is written
    // under this lock.
    std::mutex lock;
    const auto mainThread = std::this_thread::get_id();
    bool offMain = false;
    f.services.recoverTrash = [&] {
        std::lock_guard guard(lock);
        order.push_back("trash");
        // Compares the thread doing the recovery with the one that started the test; the result is
        // asserted after the load has finished.
        offMain = std::this_thread::get_id() != mainThread;
    };
    f.services.loadCleanupRecords = [&] {
        std::lock_guard guard(lock);
        order.push_back("protocol");
        return std::vector<CleanupRecord>{};
    };
    AppState& s = f.make();
    bool done = false;
    // The callback marks the end of the whole load, so both entries must be in the order list by
    // the time it fires.
    s.loadPersistedData([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(order, (std::vector<std::string>{"trash", "protocol"}));
    EXPECT_TRUE(offMain);
}

// The load sorts what the stores deliver newest first and leaves alone a list that already has
// entries. A store that throws must not keep the finishing callback from coming.
TEST(AppStateCleanup, StartupLoadFillsOnlyEmptyListsNewestFirst)
{
    auto record = [](int t, const char* name) {
        CleanupRecord r;
        r.id = newUuid();
        r.timestamp = Date(t);
        r.displayName = QString::fromLatin1(name);
        return r;
    };
    auto snapshot = [](int t) {
        StorageSnapshot sn;
        sn.id = newUuid();
        sn.timestamp = Date(t);
        return sn;
    };
    // Records the limit passed with each request for snapshots, to check that there is one request
    // and that it is bounded.
    auto limits = std::make_shared<std::vector<int>>();
    StateFixture f;
    f.services.loadCleanupRecords = [&] {
        // Two records share time 3. They must keep their delivered order, "new-a" before "new-b",
        // so the sort has to be stable.
        return std::vector<CleanupRecord>{record(1, "old"), record(3, "new-a"), record(3, "new-b"), record(2, "mid")};
    };
    f.services.loadSnapshots = [limits, snapshot](int limit) {
        limits->push_back(limit);
        return std::vector<StorageSnapshot>{snapshot(5), snapshot(9)};
    };
    DiagnosticEvent a, b;
    a.message = QStringLiteral("a");
    b.message = QStringLiteral("b");
    // No times are set on these events; the one delivered last is expected first.
    f.services.diagnosticEvents = [a, b] { return std::vector<DiagnosticEvent>{a, b}; };
    AppState& s = f.make();
    bool done = false;
    s.loadPersistedData([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));

    std::vector<QString> names;
    for (const auto& r : s.cleanupHistory())
        names.push_back(r.displayName);
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("new-a"), QStringLiteral("new-b"), QStringLiteral("mid"), QStringLiteral("old")}));
    EXPECT_EQ(s.diagnosticEvents()[0].message, QStringLiteral("b"));
    ASSERT_EQ(s.storageSnapshots().size(), 2u);
    EXPECT_EQ(s.storageSnapshots()[0].timestamp, Date(9));
    EXPECT_EQ(*limits, std::vector<int>{90});

    // A list filled meanwhile (a clean-up finished first) keeps what it has; failing loads
    // give empty lists for the others.
    StateFixture g;
    g.services.loadCleanupRecords = [&] { return std::vector<CleanupRecord>{record(1, "stored")}; };
    // Still has to lead to the callback, with the snapshot list left empty.
    g.services.loadSnapshots = [](int) -> std::vector<StorageSnapshot> { throw std::runtime_error("unreadable"); };
    AppState& t = g.make();
    // Filled before the load starts. The stored record is then neither put in its place nor merged
    // into it.
    t.setCleanupHistory({record(50, "just now")});
    t.setStorageSnapshots({});
    done = false;
    t.loadPersistedData([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_EQ(t.cleanupHistory().size(), 1u);
    EXPECT_EQ(t.cleanupHistory()[0].displayName, QStringLiteral("just now"));
    EXPECT_TRUE(t.storageSnapshots().empty());
}

// An entry the store could not remove stays on screen with the failure reported, so it does
// not vanish now only to come back at the next load; a written edit applies at once.
TEST(AppStateCleanup, ProtocolEditsApplyOnlyOnceWritten)
{
    StateFixture f;
    f.recordLogs();
    // Shared with both store functions, so one assignment later switches them from failing to
    // working without a new AppState.
    auto failing = std::make_shared<bool>(true);
    f.services.deleteCleanupRecord = [failing](const QUuid&) {
        if (*failing)
            throw std::runtime_error("read-only");
    };
    f.services.clearCleanupRecords = [failing] {
        if (*failing)
            throw std::runtime_error("read-only");
    };
    AppState& s = f.make();
    CleanupRecord a, b;
    a.id = newUuid();
    b.id = newUuid();
    // The same record stands in the list twice, so a deletion by id has to take out both copies
    // and leave just b.
    s.setCleanupHistory({a, b, a});

    // The outer optional tells whether the callback has come, the inner one whether it carried an
    // error. A single optional could not tell "not finished" from "finished without error".
    std::optional<std::optional<ErrorInfo>> result;
    auto record = [&](const std::optional<ErrorInfo>& failure) { result = failure; };
    s.deleteCleanupRecord(a.id, record);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->has_value()) << "the failed write was reported as done";
    EXPECT_EQ(s.cleanupHistory().size(), 3u);
    // Needed before each further edit; otherwise the next wait would end at once on the previous
    // answer.
    result.reset();
    s.clearCleanupHistory(record);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->has_value());
    EXPECT_EQ(s.cleanupHistory().size(), 3u);
    EXPECT_EQ(f.logsWith(QStringLiteral("Protokoll nicht geleert")).size(), 1u);

    *failing = false;
    result.reset();
    s.deleteCleanupRecord(a.id, record);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
    // From three entries to one: both copies of a are gone.
    ASSERT_EQ(s.cleanupHistory().size(), 1u);
    EXPECT_EQ(s.cleanupHistory()[0].id, b.id);
    result.reset();
    s.clearCleanupHistory(record);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(s.cleanupHistory().empty());
}

// Just before a browser's data goes, the browser is asked whether it runs: a running one (or
// one that cannot be asked) keeps its cookies and sessions, and the outcome says why.
TEST(AppStateCleanup, ARunningBrowserKeepsItsCookiesAndSessions)
{
    BrowserEntry browser;
    browser.name = QStringLiteral("Browser");
    browser.bundleID = QStringLiteral("org.browser");
    const auto category = [](const char* key, std::vector<QUrl> paths, qint64 size) {
        BrowserCleanupCategory c;
        c.key = QString::fromLatin1(key);
        c.paths = std::move(paths);
        c.estimatedSize = size;
        return c;
    };
    // The cache size of 101 is odd and shared by two paths, so splitting it evenly would lose a
    // byte. With 7 for cookies and 8 for sessions the total is 116.
    browser.cleanupCategories = {category("httpCache", {fileUrl(QStringLiteral("/c/1")), fileUrl(QStringLiteral("/c/2"))}, 101),
                                 category("cookies", {fileUrl(QStringLiteral("/k"))}, 7),
                                 category("sessions", {fileUrl(QStringLiteral("/s"))}, 8)};
    const QStringList all{QStringLiteral("httpCache"), QStringLiteral("cookies"), QStringLiteral("sessions")};

    struct Case {
        std::function<bool(const BrowserEntry&)> probe;
        std::vector<QString> removed;
        size_t refused;
    };
    // A browser that is not running loses all four paths. The second probe answers yes for this
    // bundle id, so cookies and sessions are refused, two in number, while the cache still goes.
    // The third case has no probe at all and must be treated like a running browser.
    const Case cases[] = {
        {[](const BrowserEntry&) { return false; }, {"/c/1", "/c/2", "/k", "/s"}, 0},
        {[](const BrowserEntry& b) { return b.bundleID == QLatin1String("org.browser"); }, {"/c/1", "/c/2"}, 2},
        {{}, {"/c/1", "/c/2"}, 2},
    };
    for (const Case& c : cases) {
        StateFixture f;
        // The engine reports an empty outcome, so any failure in the result was added by AppState
        // for the categories it held back.
        auto call = fakeEngine(f, {});
        f.services.isBrowserRunning = c.probe;
        AppState& s = f.make();
        std::optional<CleanupOutcome> result;
        s.performBrowserCleanup(browser, all, [&](const CleanupOutcome& o) { result = o; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        std::vector<QString> removed;
        qint64 bytes = 0;
        for (const auto& item : call->items) {
            removed.push_back(item.url.path());
            bytes += item.size;
        }
        EXPECT_EQ(removed, c.removed);
        // The sizes given to the engine must add up to the category estimates: 101 for the cache
        // alone, 101 + 7 + 8 = 116 for everything.
        EXPECT_EQ(bytes, c.refused ? 101 : 116);
        EXPECT_EQ(call->displayName, QStringLiteral("Browser"));
        ASSERT_EQ(result->failed.size(), c.refused);
        for (const auto& failure : result->failed)
            EXPECT_TRUE(failure.reason.contains(QStringLiteral("Browser")));
    }
}

// A moved folder takes its contents along: a category loses the nodes below it, and a
// category whose own folder moved is empty, so no screen offers those files again.
TEST(AppStateCleanup, AMovedFolderEmptiesWhatLiesBelowIt)
{
    StateFixture f;
    CleanupOutcome outcome;
    // One folder is written with a trailing slash and one without; both must take their contents
    // along.
    outcome.trashed = {fileUrl(QStringLiteral("/cache/npm/")), fileUrl(QStringLiteral("/g/d"))};
    fakeEngine(f, outcome);
    AppState& s = f.make();
    // The moved folder is this category's own root, and the file of 40 bytes lies below it, so
    // nodes and size must both end at nothing.
    SourceCategory rooted(QStringLiteral("npm.cache"), QStringLiteral("npm"), RiskLevel::low, TrustLevel::safe, BenefitLevel::high,
                          {node(QStringLiteral("/cache/npm/a"), false, 40)}, fileUrl(QStringLiteral("/cache/npm/")));
    // This category has no root folder, so its nodes are judged one by one: "/g/d" moved, "/g/d/x"
    // went with it, and "/g/dd" merely starts with the same letters and stays.
    SourceCategory files(QStringLiteral("g.cache"), QStringLiteral("g"), RiskLevel::low, TrustLevel::safe, BenefitLevel::high,
                         {node(QStringLiteral("/g/d"), true, 30), node(QStringLiteral("/g/d/x"), false, 30),
                          node(QStringLiteral("/g/dd"), false, 5)},
                         std::nullopt);
    s.setStorageSources({{QStringLiteral("npm"), QStringLiteral("npm"), QStringLiteral("icon"), {rooted, files}, QStringLiteral("npm")}});
    runCleanup(s);
    const auto& categories = s.storageSources()[0].categories;
    EXPECT_TRUE(categories[0].nodes.empty());
    EXPECT_EQ(categories[0].size(), 0);
    EXPECT_EQ(paths(categories[1].nodes), std::vector<QString>{QStringLiteral("/g/dd")});
}
