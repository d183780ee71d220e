/*
 * Checks the saved scan results from end to end: buildScanCache turns an AppState into a ScanCache
 * document, JSONFileStore writes and reads it, and restoreScanCache fills a fresh state from it.
 * Most tests fill one state, save it, restore into a second and compare the two; others edit the
 * document in between to see what a restore refuses. The later tests add the start of the program,
 * where a scan or newer results win over the saved ones, and clean-ups, after which the saved
 * document has to follow the state. The fixtures at the top are shared, so a changed figure there
 * shifts expectations in many tests.
 */
#include "AppStateTestSupport.h"
#include "ScopedVariable.h"

#include "analysis/files/FileCategoryScanner.h"
#include "analysis/files/HashCache.h"
#include "core/StablePathFingerprint.h"
#include "history/HistoryFixtures.h"
#include "history/StorageForecastEngine.h"
#include "persistence/DiagnosticLogger.h"
#include "persistence/JSONFileStore.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/PathNormalization.h"
#include "platform/UuidText.h"
#include "scan/ExclusionList.h"
#include "state/ScanCacheBuilder.h"
#include "state/ScanCacheRestorer.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <tuple>

using namespace drovenkel;
using namespace drovenkel::testing;
using Field = AppState::Field;

namespace {

// Whole seconds: the store writes dates as ISO 8601 text without fractions.
const Date kScanDate = Date::fromSecondsSince1970(1'750'000'000);
// Rows of lists read from the scanned tree are restored only if they lie in this folder, so the
// fixtures keep such paths below it. Apps and packages have their own places, such as
// /Applications, and are kept although they lie outside.
const QUrl kRoot = QUrl::fromLocalFile(QStringLiteral("/home/anna"));

QUrl fileURL(const char* path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); }

// Builds a file node from a path alone, with nothing read from disk. Its identity therefore stays
// unknown, which is why the document test expects null for each identity it looks at.
FSNodePtr file(const char* path, qint64 size, std::optional<Date> accessed = std::nullopt,
               std::optional<Date> modified = std::nullopt)
{
    const QUrl url = fileURL(path);
    return FSNode::create(url, url.fileName(), false, size, accessed, modified);
}

// The display name repeats the id, so a test that finds this name knows it came from the lookup
// and not from a category's own title.
KnowledgeObject knowledgeObject(const char* id)
{
    KnowledgeObject o;
    o.id = QString::fromUtf8(id);
    o.displayName = o.id;
    return o;
}

// Knows the two categories that hold space in `fillResults` and the empty one.
std::optional<KnowledgeObject> fakeKnowledge(const QString& id)
{
    // npm.logs is known although its category is empty. When it gets no recommendation, the reason
    // is its missing size and not an unknown id.
    for (const char* known : {"npm.cache", "npm.logs", "xcode.derived", "audio.stems"})
        if (id == QLatin1String(known))
            return knowledgeObject(known);
    return std::nullopt;
}

// Every result the cache keeps, with paths that need care: blanks, '#', '%' and umlauts.
void fillResults(AppState& s)
{
    s.setLastScanRoot(kRoot);
    s.setLastScanDate(kScanDate);

    // The first category holds files of 100 and 200 bytes and so measures 300. That sum is what
    // the document keeps, since the files of a category are not saved.
    StorageSource npm{QStringLiteral("npm"), QStringLiteral("npm"), QStringLiteral("shippingbox"), {}, QStringLiteral("npm")};
    npm.categories.emplace_back(QStringLiteral("npm.cache"), QStringLiteral("Cache"), RiskLevel::low, TrustLevel::safe,
                                BenefitLevel::high,
                                std::vector<FSNodePtr>{file("/home/anna/.npm/_cacache #1 100%/a", 100),
                                                       file("/home/anna/.npm/_cacache #1 100%/b", 200)},
                                fileURL("/home/anna/.npm/_cacache #1 100%"));
    // No files and no root folder: this category covers size 0, the root path left out of the
    // document, and a category that yields neither a measurement nor a recommendation.
    npm.categories.emplace_back(QStringLiteral("npm.logs"), QStringLiteral("Logs"), RiskLevel::medium, TrustLevel::review,
                                BenefitLevel::low, std::vector<FSNodePtr>{}, std::nullopt);
    StorageSource xcode{QStringLiteral("xcode"), QStringLiteral("Xcode"), QStringLiteral("hammer"), {}, QStringLiteral("xcode")};
    // Made as a restore would make it, with a size but no files, so that building a document from
    // an already restored category is covered too.
    xcode.categories.push_back(SourceCategory::restored(QStringLiteral("xcode.derived"), QStringLiteral("DerivedData"),
                                                        5'000'000'000LL, fileURL("/home/anna/Library/Developer/Xcode/DerivedData"),
                                                        RiskLevel::low, TrustLevel::review, BenefitLevel::high));
    s.setStorageSources({npm, xcode});

    // The first file has an upper-case extension and both dates; the second has neither an
    // extension nor a date. Between them they show that present values survive and that absent
    // ones are not filled in.
    s.setLargeFiles({file("/home/anna/Filme/Film #1 100%.MKV", 9'000'000'000LL, kScanDate.addingSeconds(-86400),
                          kScanDate.addingSeconds(-2 * 86400)),
                     file("/home/anna/Filme/Ohne Endung", 8'000'000'000LL)});
    s.setForgottenFiles({file("/home/anna/Alt/Übung.pdf", 10, std::nullopt, kScanDate.addingSeconds(-400 * 86400))});

    // The result of make is an optional and is taken here without a check, so a changed fixture
    // must still form a valid group: at least two members.
    s.setDuplicateGroups({*DuplicateGroup::make(newUuid(), 2048,
                                                {file("/home/anna/a b.bin", 2048), file("/home/anna/Kopie/a b.bin", 2048)},
                                                QString(64, QLatin1Char('c')))});
    s.setAppRemnants({*AppRemnant::make(newUuid(), QStringLiteral("Old App"), QStringLiteral("com.example.old"),
                                        {file("/home/anna/.config/old", 300), file("/home/anna/.cache/old", 20),
                                         file("/home/anna/.local/share/old", 1)},
                                        TrustLevel::caution)});
    s.setJunkCategories({JunkCategory{QStringLiteral("logs"), QStringLiteral("Protokolle"), QStringLiteral("doc.text"),
                                      {JunkItem{newUuid(), fileURL("/home/anna/x 1.log"), QStringLiteral("x 1.log"),
                                                QStringLiteral("Alt"), QStringLiteral("logs"), RiskLevel::medium, 77}}}});

    // This app fills the optional fields and the next one leaves nearly all of them out, so the
    // round trip covers both forms.
    AppUsageInfo::Init app;
    app.url = fileURL("/Applications/Ä b.app");
    app.name = QStringLiteral("Ä b");
    app.bundleID = QStringLiteral("com.example.a");
    app.size = 1000;
    app.lastUsedDate = kScanDate.addingSeconds(-60);
    app.dateSource = AppUsageInfo::DateSource::fileAccess;
    app.copiedOrCreatedAt = kScanDate.addingSeconds(-1000);
    app.version = QStringLiteral("2.0");
    app.origin = AppOrigin::homebrew;
    AppUsageInfo::Init bare;
    bare.url = fileURL("/Applications/Bare.app");
    bare.name = QStringLiteral("Bare");
    bare.origin = AppOrigin::sparkle;
    s.setInstalledApps({AppUsageInfo(app), AppUsageInfo(bare)});
    s.setInstalledAppsHadAccessErrors(true);

    // The first category has a top file and the second has none. Both come back without top files,
    // since only the id, the total and the count are saved.
    s.setCategoryResults({{FileCategory::virtualMachine, 70, 2, {file("/home/anna/VMs/a.img", 70)}},
                          {FileCategory::audio, 5, 1, {}}});
    s.setTotalDiskCapacity(500'000'000'000LL);
    s.setAvailableDiskSpace(100'000'000'000LL);

    HomebrewPackage wget;
    wget.name = QStringLiteral("wget");
    wget.version = QStringLiteral("1.24");
    wget.cellarURL = fileURL("/opt/homebrew/Cellar/wget/1.24");
    wget.sizeBytes = 4'000'000;
    s.setHomebrewPackages({wget});
    BrowserEntry firefox;
    firefox.name = QStringLiteral("Firefox");
    firefox.bundleID = QStringLiteral("org.mozilla.firefox");
    firefox.vendor = QStringLiteral("Mozilla");
    s.setBrowserEntries({firefox});

    // The id made here has to survive the round trip, unlike that of a duplicate group, which gets
    // a new one on restore.
    s.setVmEntries({VMEntry{newUuid(), fileURL("/home/anna/VMs/Win 11.utm"), QStringLiteral("Win 11"), VMType::utm,
                            VMKind::bundle, 64'000'000'000LL, kScanDate}});
    s.setDownloadEntries({DownloadEntry(fileURL("/home/anna/Downloads/a #2.zip"), QStringLiteral("a #2.zip"), 12,
                                        std::nullopt, DownloadEntry::FileType::archive)});
    s.setCloudPlaceholderCount(3);
    s.setCloudPlaceholderLogicalBytes(12'345);
}

// What says whether each source could be read, the projects and the system updates.
void fillStatuses(AppState& s)
{
    // Five kinds of status are spread over the sources, some with a reason and a detail. A restore
    // that mixed up two differing sources or lost a detail would show in the comparison.
    s.setAppRemnantsStatus(SourceStatus::available());
    s.setJunkStatuses({{QStringLiteral("logs"), QStringLiteral("junk.category.logs"), QStringLiteral("doc.text"),
                        SourceStatus::available()},
                       {QStringLiteral("browser"), QStringLiteral("junk.category.browser"), QStringLiteral("globe"),
                        SourceStatus::notOnThisSystem(QStringLiteral("junk.reason.noFolders"))}});
    s.setInstalledAppsStatus(SourceStatus::notOnThisSystem(QStringLiteral("source.reason.applicationFoldersMissing"),
                                                           QStringLiteral("/Applications")));
    s.setInstalledBundleIDs({QStringLiteral("org.example.b"), QStringLiteral("com.example.a")});
    s.setHomebrewStatus(SourceStatus::toolMissing(QStringLiteral("source.reason.packageManagerMissing"), QStringLiteral("brew")));
    s.setBrowserStatus(SourceStatus::accessDenied(QStringLiteral("source.reason.folderUnreadable"), QStringLiteral("/home/anna/Library")));
    s.setDownloadsStatus(SourceStatus::available());
    s.setSoftwareUpdates({{QStringLiteral("Safari-17.5"), QStringLiteral("Safari"), QStringLiteral("17.5"), 150'000'000, true, true}});
    s.setSoftwareUpdatesStatus(SourceStatus::failed(QStringLiteral("source.reason.toolFailed"), QStringLiteral("softwareupdate")));
    ProjectFind web;
    // The id is a digest over the target's path, and the extents are filled on purpose: the round
    // trip expects the id to stay and the extents to be gone.
    web.id = ExtentID{Sha256Digest::of(QStringLiteral("artifact:/home/anna/code/web #1/node_modules"))};
    web.projectID = ProjectID{QStringLiteral("0f0f")};
    web.toolID = ToolID{QStringLiteral("npm")};
    web.projectURL = fileURL("/home/anna/code/web #1");
    web.pattern = {QStringLiteral("package.json"), QStringLiteral("node_modules"), QStringLiteral("npm"),
                   QStringLiteral("npm.node-modules"), QStringLiteral("node_modules"), RiskLevel::medium,
                   TrustLevel::verified, BenefitLevel::high};
    web.targetURL = fileURL("/home/anna/code/web #1/node_modules");
    web.size = 24'000'000;
    web.physicalExtents = {ExtentID{Sha256Digest::of(QStringLiteral("one"))}};
    s.setProjectFinds({web});
    // Top-level entries of the map, largest first. The map keeps them apart from the large files,
    // so they are saved and restored as a list of their own.
    s.setStorageMapRootNodes({file("/home/anna/Filme", 17'000'000'000LL), file("/home/anna/Alt", 10)});
}

// The order is kept, so comparing two of these lists checks the ranking as well as the content.
std::vector<QString> pathsOf(const std::vector<FSNodePtr>& nodes)
{
    std::vector<QString> out;
    for (const auto& n : nodes)
        out.push_back(n->path());
    return out;
}

std::vector<qint64> sizesOf(const std::vector<FSNodePtr>& nodes)
{
    std::vector<qint64> out;
    for (const auto& n : nodes)
        out.push_back(n->size());
    return out;
}

// A store over a temporary folder with a clock the test sets.
struct TempStore {
    // The order of these members matters. The store is given the folder's path and the address of
    // the log, so both must exist before it and go after it; the two clocks hold a pointer to this
    // object, which must stay where it was made.
    QTemporaryDir dir;
    // An hour after the scan, well within the 720 hours the tests load with. The clocks read this
    // value on each call, so setting it later ages the cache without touching the file.
    Date now = kScanDate.addingSeconds(3600);
    DiagnosticLogger log{std::nullopt, false, [this] { return now; }, std::make_shared<ThreadDeferredRunner>()};
    JSONFileStore store{dir.path(), [this] { return now; }, &log};
};

// A minimal snapshot of the stored series at `when`.
StorageSnapshot2 snapshotAt(Date when)
{
    // Each snapshot gets a new id, by which the tests tell whose series a state holds after a
    // restore.
    StorageSnapshot2 s;
    s.id = newUuid();
    s.timestamp = when;
    s.scopeID = QStringLiteral("1a47e90b");
    s.totalBytes = 1000;
    return s;
}

// A small document written by hand, for what the builder never produces.
ScanCache handWrittenDocument()
{
    // The current digest form is set because a restore withholds the duplicate groups of a
    // document without it. A test about old digests removes it again.
    ScanCache doc;
    doc.scanDate = kScanDate;
    doc.scanRoot = kRoot;
    doc.duplicateDigestForm = HashCache::kDigestVersion;
    return doc;
}

} // namespace

// State a is filled by hand, saved and loaded; state b is restored from what was loaded. Comparing
// the two documents covers whatever is saved, and the single checks below cover what is computed
// on restore or deliberately left behind.
TEST(ScanCacheState, RoundTripThroughTheStoreGivesTheSameResults)
{
    StateFixture fa;
    AppState& a = fa.make();
    fillResults(a);
    fillStatuses(a);
    const auto built = buildScanCache(a);
    ASSERT_TRUE(built);

    TempStore t;
    t.store.saveScanCache(*built);
    // The limit is an age in hours. The store's clock stands one hour after the scan, so the
    // document is young enough.
    const auto loaded = t.store.loadScanCache(720);
    ASSERT_TRUE(loaded);

    StateFixture fb;
    AppState& b = fb.make();
    // The third argument ties a restore to a scan run; with none given, nothing can supersede it.
    // The empty history means that no snapshots are handed in.
    ASSERT_TRUE(restoreScanCache(b, *loaded, std::nullopt, {}, fakeKnowledge));

    // Built again from the restored state, the document is the same.
    const auto rebuilt = buildScanCache(b);
    ASSERT_TRUE(rebuilt);
    // Comparing the encoded documents covers each saved field in one step, so a field that is
    // written but not read back fails here without a check of its own.
    EXPECT_EQ(encode(*rebuilt), encode(*built));

    EXPECT_EQ(b.lastScanRoot(), kRoot);
    EXPECT_EQ(b.lastScanDate(), kScanDate);
    EXPECT_EQ(b.cacheDate(), kScanDate);
    EXPECT_TRUE(b.isShowingCachedResults());
    // The scanned tree itself is not saved. The restored lists consist of single nodes, and code
    // that needs the tree finds none until the next scan.
    EXPECT_FALSE(b.scanRootNode());

    ASSERT_EQ(b.storageSources().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const auto& was = a.storageSources()[i];
        const auto& is = b.storageSources()[i];
        EXPECT_EQ(is.knowledgeID, was.knowledgeID);
        ASSERT_EQ(is.categories.size(), was.categories.size());
        for (size_t k = 0; k < was.categories.size(); ++k) {
            // The size has to come from the saved number, because the restored category holds no
            // files to add up.
            EXPECT_EQ(is.categories[k].size(), was.categories[k].size()) << k;
            EXPECT_TRUE(is.categories[k].nodes.empty());
            EXPECT_EQ(is.categories[k].rootURL, was.categories[k].rootURL);
            EXPECT_EQ(is.categories[k].riskLevel, was.categories[k].riskLevel);
            EXPECT_EQ(is.categories[k].trustLevel, was.categories[k].trustLevel);
            EXPECT_EQ(is.categories[k].benefitLevel, was.categories[k].benefitLevel);
        }
    }
    // 100 and 200 bytes, added up before saving.
    EXPECT_EQ(b.storageSources()[0].categories[0].size(), 300);

    ASSERT_EQ(b.largeFiles().size(), 2u);
    // This path holds a blank, '#' and '%', which mean something in a URL. If it were saved or
    // read as URL text, '#' would cut it off and '%' would start an escape.
    const FSNodePtr film = b.largeFiles()[0];
    EXPECT_EQ(film->url(), a.largeFiles()[0]->url());
    EXPECT_EQ(film->path(), QStringLiteral("/home/anna/Filme/Film #1 100%.MKV"));
    EXPECT_EQ(film->size(), 9'000'000'000LL);
    EXPECT_EQ(film->lastAccessed(), kScanDate.addingSeconds(-86400));
    // The file is named .MKV: the extension is kept in lower case while the path keeps its own
    // spelling.
    EXPECT_EQ(film->fileExtension(), QStringLiteral("mkv"));
    EXPECT_FALSE(film->isDirectory());
    // "Ohne Endung" has no dot, so there is no extension at all, which is different from an empty
    // one.
    EXPECT_FALSE(b.largeFiles()[1]->fileExtension());
    EXPECT_FALSE(b.largeFiles()[1]->lastModified());
    EXPECT_EQ(b.forgottenFiles()[0]->lastModified(), kScanDate.addingSeconds(-400 * 86400));

    ASSERT_EQ(b.duplicateGroups().size(), 1u);
    const auto& group = b.duplicateGroups()[0];
    // A group's id is made anew on each restore. What stays the same and can be compared across a
    // restart is the content hash.
    EXPECT_NE(group.id(), a.duplicateGroups()[0].id());
    EXPECT_EQ(pathsOf(group.members()), pathsOf(a.duplicateGroups()[0].members()));
    EXPECT_EQ(sizesOf(group.members()), (std::vector<qint64>{2048, 2048}));
    EXPECT_EQ(group.contentHash(), a.duplicateGroups()[0].contentHash());

    ASSERT_EQ(b.appRemnants().size(), 1u);
    EXPECT_EQ(pathsOf(b.appRemnants()[0].remnants()), pathsOf(a.appRemnants()[0].remnants()));
    // Paths and sizes are saved as two lists matched by position, so the order of the sizes has to
    // be checked along with that of the paths.
    EXPECT_EQ(sizesOf(b.appRemnants()[0].remnants()), (std::vector<qint64>{300, 20, 1}));
    EXPECT_EQ(b.appRemnants()[0].trustLevel(), TrustLevel::caution);

    EXPECT_EQ(b.junkCategories()[0].items[0].url, a.junkCategories()[0].items[0].url);
    EXPECT_EQ(b.junkCategories()[0].items[0].riskLevel, RiskLevel::medium);

    ASSERT_EQ(b.installedApps().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // These values are compared with the first state and not with literals, because the
        // program works them out from the app's fields and they must not shift on a restart.
        EXPECT_EQ(b.installedApps()[i].id, a.installedApps()[i].id);
        EXPECT_EQ(b.installedApps()[i].logicalAppID, a.installedApps()[i].logicalAppID);
        EXPECT_EQ(b.installedApps()[i].url, a.installedApps()[i].url);
        EXPECT_EQ(b.installedApps()[i].installationChannel, a.installedApps()[i].installationChannel);
        EXPECT_EQ(b.installedApps()[i].updateSource, a.installedApps()[i].updateSource);
        EXPECT_EQ(b.installedApps()[i].copiedOrCreatedAt, a.installedApps()[i].copiedOrCreatedAt);
    }
    EXPECT_TRUE(b.installedAppsHadAccessErrors());

    ASSERT_EQ(b.categoryResults().size(), 2u);
    EXPECT_EQ(b.categoryResults()[0].id, FileCategory::virtualMachine);
    EXPECT_EQ(b.categoryResults()[0].totalSize, 70);
    // The first category was filled with a top file, so an empty list here shows that it was
    // dropped and not merely absent.
    EXPECT_TRUE(b.categoryResults()[0].topNodes.empty());

    EXPECT_EQ(b.vmEntries()[0].id, a.vmEntries()[0].id);
    EXPECT_EQ(b.vmEntries()[0].url, a.vmEntries()[0].url);
    EXPECT_EQ(b.downloadEntries()[0].url, a.downloadEntries()[0].url);
    EXPECT_EQ(b.totalDiskCapacity(), 500'000'000'000LL);
    // Nobody sets the used space; it follows from the capacity and the free space, so it is right
    // only if both came back.
    EXPECT_EQ(b.usedDiskSpace(), a.usedDiskSpace());
    EXPECT_EQ(b.cloudPlaceholderLogicalBytes(), 12'345);

    // Whether each source could be read comes back with its list.
    EXPECT_EQ(b.appRemnantsStatus(), a.appRemnantsStatus());
    EXPECT_EQ(b.junkStatuses(), a.junkStatuses());
    EXPECT_EQ(b.installedAppsStatus(), a.installedAppsStatus());
    EXPECT_EQ(b.installedBundleIDs(), a.installedBundleIDs());
    EXPECT_EQ(b.homebrewStatus(), a.homebrewStatus());
    EXPECT_EQ(b.browserStatus(), a.browserStatus());
    EXPECT_EQ(b.downloadsStatus(), a.downloadsStatus());
    ASSERT_EQ(b.softwareUpdates().size(), 1u);
    EXPECT_EQ(b.softwareUpdates()[0].title, QStringLiteral("Safari"));
    EXPECT_TRUE(b.softwareUpdates()[0].requiresRestart);
    EXPECT_EQ(b.softwareUpdatesStatus(), a.softwareUpdatesStatus());
    // The projects come back as the scan found them, without the extents only a scan uses, and
    // known to be of saved results.
    ASSERT_EQ(b.projectFinds().size(), 1u);
    // The expected find is the original with two changes, so every other field has to come back
    // exactly as it was.
    ProjectFind web = a.projectFinds()[0];
    web.physicalExtents.clear();
    web.fromSavedResults = true;
    EXPECT_EQ(b.projectFinds()[0], web);
    // The storage map's top-level entries, by name and size, as the map shows them.
    ASSERT_EQ(b.storageMapRootNodes().size(), 2u);
    EXPECT_EQ(b.storageMapRootNodes()[0]->url(), a.storageMapRootNodes()[0]->url());
    // The name must be the last component, "Filme", which the map shows as its label.
    EXPECT_EQ(b.storageMapRootNodes()[0]->name(), QStringLiteral("Filme"));
    EXPECT_EQ(b.storageMapRootNodes()[0]->size(), 17'000'000'000LL);
    EXPECT_EQ(b.storageMapRootNodes()[1]->size(), 10);

    // The history's explanations find the restored categories' measurements, dated as the scan.
    ASSERT_EQ(b.currentObservations().size(), 2u);
    // Two measurements for three categories: npm.logs is empty and has none. The order follows the
    // sources, so 300 belongs to npm.cache and the 5,000,000,000 below to xcode.derived.
    EXPECT_EQ(b.currentObservations()[0].bytes, 300);
    EXPECT_EQ(b.currentObservations()[0].measuredAt, kScanDate);
    EXPECT_EQ(b.currentObservations()[1].bytes, 5'000'000'000LL);
    ASSERT_EQ(b.currentResolutions().size(), 2u);
    // A resolution joins a measurement to an object through the measurement's id. Both are made on
    // restore, so the ids have to agree with each other and not with those of the first state.
    EXPECT_EQ(b.currentResolutions()[1].observationID, b.currentObservations()[1].id);
    EXPECT_EQ(b.currentResolutions()[1].objectID, QStringLiteral("xcode.derived"));

    // Recommendations come back from the sources: the empty category gets none, the large
    // one of the second source comes first by its priority.
    ASSERT_EQ(b.recommendations().size(), 2u);
    // The ranking turns the order of the sources round: xcode.derived with 5,000,000,000 bytes is
    // graded high, npm.cache with 300 bytes only medium.
    EXPECT_EQ(b.recommendations()[0].category().id, QStringLiteral("xcode.derived"));
    EXPECT_EQ(b.recommendations()[0].priority(), RecommendationPriority::high);
    EXPECT_EQ(b.recommendations()[0].size(), 5'000'000'000LL);
    EXPECT_EQ(b.recommendations()[1].category().id, QStringLiteral("npm.cache"));
    EXPECT_EQ(b.recommendations()[1].priority(), RecommendationPriority::medium);
}

// Reads the encoded document directly, without a restore. The round trip alone would not notice a
// key renamed on both sides, although documents already on disk would then no longer be
// understood.
TEST(ScanCacheState, BuiltDocumentHoldsPlainPathsAndEveryNewKey)
{
    StateFixture f;
    AppState& s = f.make();
    fillResults(s);
    // The build yields a document here because fillResults sets the root and the date; without
    // either of them there would be none to take.
    const Json doc = encode(*buildScanCache(s));

    // The startup test accepts versions 10 and 12 and refuses 9 and 14. A new document version
    // therefore has to be matched here and in that table.
    EXPECT_EQ(doc["version"], 13);
    EXPECT_TRUE(doc.contains("vmInventory"));
    // Every entry that can be moved says what the scan saw of it; these, made without a file
    // system, say that nothing is known.
    for (const char* list : {"largeFiles", "forgottenFiles", "junkCategories", "installedApps", "downloadEntries", "projectFinds"})
        for (const Json& entry : doc[list]) {
            // Junk categories carry no identity themselves; their items do, so this list is looked
            // at one level deeper.
            const Json& e = std::string(list) == "junkCategories" ? entry["items"][0] : entry;
            // The key has to be there even when nothing is known: a key that is missing and one
            // that holds null are two different things in the document.
            ASSERT_TRUE(e.contains("identity")) << list;
            EXPECT_TRUE(e["identity"].is_null()) << list;
        }
    EXPECT_EQ(doc["largeFiles"][0]["kind"], "file");
    // The root folder of a category has its own identity key, also null here.
    EXPECT_EQ(doc["sources"][0]["categories"][0]["rootIdentity"], Json());
    // One entry for each member, in the order of the member paths. A shorter list would pair
    // identities with the wrong files.
    EXPECT_EQ(doc["duplicateGroups"][0]["memberIdentities"], Json({nullptr, nullptr}));
    EXPECT_EQ(doc["appRemnants"][0]["remnantIdentities"], Json({nullptr, nullptr, nullptr}));
    const Json& npm = doc["sources"][0]["categories"];
    EXPECT_EQ(npm[0]["rootPath"], "/home/anna/.npm/_cacache #1 100%");
    EXPECT_EQ(npm[0]["size"], 300);
    // A category without a root leaves the key out, whereas an unknown identity is written as
    // null.
    EXPECT_FALSE(npm[1].contains("rootPath"));
    // The files of a category are left out altogether; only their sum of 300 above stands for
    // them.
    EXPECT_FALSE(npm[0].contains("nodes"));
    EXPECT_EQ(doc["largeFiles"][0]["path"], "/home/anna/Filme/Film #1 100%.MKV");
    EXPECT_EQ(doc["junkCategories"][0]["items"][0]["path"], "/home/anna/x 1.log");
    EXPECT_EQ(doc["downloadEntries"][0]["path"], "/home/anna/Downloads/a #2.zip");
    EXPECT_EQ(doc["installedApps"][0]["path"], "/Applications/Ä b.app");
    EXPECT_EQ(doc["appRemnants"][0]["remnantPaths"],
              Json({"/home/anna/.config/old", "/home/anna/.cache/old", "/home/anna/.local/share/old"}));
    EXPECT_EQ(doc["appRemnants"][0]["remnantSizes"], Json({300, 20, 1}));
    // The id is the category's fixed German text, whatever language is shown. A restore looks for
    // exactly this text, so changing it would drop the category from documents already saved.
    EXPECT_EQ(doc["categoryResults"][0]["categoryID"], "Virtuelle Maschinen");
    EXPECT_FALSE(doc["categoryResults"][0].contains("topNodes"));
    for (const Json& app : doc["installedApps"]) {
        // Checked for both apps, so also for the one that was filled with hardly anything: these
        // keys do not depend on which fields are known.
        for (const char* key : {"installationID", "logicalAppID", "installationChannel", "updateSource"})
            EXPECT_TRUE(app.contains(key)) << key;
        EXPECT_FALSE(app.contains("installDate"));
    }
    // The second app was given nothing but an origin, a name and a path; its update source is
    // derived from that origin.
    EXPECT_EQ(doc["installedApps"][1]["updateSource"], "sparkle");
}

// Names that are not valid UTF-8 come back byte for byte: two such names stay two files, and
// neither becomes the file whose name really holds U+FFFD. Ordinary names stay plain text.
TEST(ScanCacheState, NamesThatAreNotTextComeBackByteForByte)
{
    // The three names follow the path of a real result: built from bytes, saved, loaded and
    // restored, then compared as bytes again at each place that names a file.
    StateFixture fa;
    AppState& a = fa.make();
    fillResults(a);
    FSNodePtr folder = FSNode::create(kRoot, QStringLiteral("anna"), true, 0, std::nullopt, std::nullopt);
    // The name goes in as raw bytes under a folder node. Through QString the invalid byte would
    // already have been replaced before the test began.
    const auto child = [&](std::string_view name) {
        FSNodePtr node = FSNode::createChild(folder.get(), name, false, 2048, std::nullopt, std::nullopt);
        folder->addChild(node);
        return node;
    };
    // The bytes 0xFF and 0xFE never occur in UTF-8, and decoding turns either of them into U+FFFD.
    // That is the character the third name really holds, as EF BF BD, so as plain text all three
    // names would become one and the same.
    const FSNodePtr ff = child("dup-\xff-a.bin");
    const FSNodePtr fe = child("dup-\xfe-a.bin");
    const FSNodePtr replacement = child("dup-\xef\xbf\xbd-a.bin");
    a.setLargeFiles({ff, fe, replacement});
    a.setDuplicateGroups({*DuplicateGroup::make(newUuid(), 2048, {ff, fe, replacement}, QString(64, QLatin1Char('c')))});

    TempStore t;
    t.store.saveScanCache(*buildScanCache(a));
    const auto loaded = t.store.loadScanCache(720);
    ASSERT_TRUE(loaded);
    // The third name is valid text, so it stands in the document as it is, although it holds the
    // very character that replaces broken bytes.
    EXPECT_EQ(encode(*loaded)["largeFiles"][2]["path"], "/home/anna/dup-\xef\xbf\xbd-a.bin");
    EXPECT_EQ(encode(*loaded)["largeFiles"][2]["name"], "dup-\xef\xbf\xbd-a.bin");

    StateFixture fb;
    AppState& b = fb.make();
    ASSERT_TRUE(restoreScanCache(b, *loaded, std::nullopt, {}, fakeKnowledge));
    const std::vector<QByteArray> expected{"/home/anna/dup-\xff-a.bin", "/home/anna/dup-\xfe-a.bin",
                                           "/home/anna/dup-\xef\xbf\xbd-a.bin"};
    // Compared as native bytes. As QString the three paths could look alike, and the check would
    // pass although two files had been mixed up.
    const auto nativePaths = [](const std::vector<FSNodePtr>& nodes) {
        std::vector<QByteArray> out;
        for (const auto& n : nodes)
            out.push_back(n->nativePath());
        return out;
    };
    EXPECT_EQ(nativePaths(b.largeFiles()), expected);
    ASSERT_EQ(b.duplicateGroups().size(), 1u);
    EXPECT_EQ(nativePaths(b.duplicateGroups()[0].members()), expected);
    for (size_t i = 0; i < expected.size(); ++i) {
        // The name is compared on its own because it could be lost while the full path is still
        // right.
        EXPECT_EQ(b.largeFiles()[i]->nativeName(), a.largeFiles()[i]->nativeName());
        // What clean-up acts on is the file the result names.
        EXPECT_EQ(nativePathFromFileUrl(b.duplicateGroups()[0].members()[i]->url()), expected[i]);
    }
}

// A restored result names its file by inode as the scan knew it, so a clean-up of it takes
// only that file; members without one stay without, and an inode that is not positive is none.
TEST(ScanCacheState, RestoredFilesKeepTheInodeTheScanKnew)
{
    // The inodes are put on the nodes by hand, go through the saved document and are read back
    // from both a plain list and a group, since both have to find them.
    StateFixture fa;
    AppState& a = fa.make();
    fillResults(a);
    FSNodePtr folder = FSNode::create(kRoot, QStringLiteral("anna"), true, 0, std::nullopt, std::nullopt);
    // An empty inode means the scan did not learn it. It has to stay empty, as a made-up number
    // would tie the row to some other file.
    const auto child = [&](std::string_view name, std::optional<qint64> inode) {
        FSNodePtr node = FSNode::createChild(folder.get(), name, false, 2048, std::nullopt, std::nullopt);
        node->setDocumentIdentifier(inode);
        folder->addChild(node);
        return node;
    };
    const FSNodePtr known = child("a.bin", 4711);
    const FSNodePtr unknown = child("b.bin", std::nullopt);
    // The 3 at the end shows any rounding: a double has 53 bits, and near 2^60 its steps are 256
    // wide, so a number passed through one would come back as 2^60.
    const FSNodePtr large = child("c.bin", (qint64(1) << 60) + 3); // beyond the node's compact form
    const FSNodePtr alsoUnknown = child("d.bin", std::nullopt);
    a.setLargeFiles({known, unknown, large});
    auto withID = DuplicateGroup::make(newUuid(), 2048, {known, unknown}, QString(64, QLatin1Char('c')));
    // No member of this group has an inode, while the other group has one known and one unknown.
    // The case without any inode must not cost the group or a member.
    auto withoutIDs = DuplicateGroup::make(newUuid(), 2048, {unknown, alsoUnknown}, QString(64, QLatin1Char('d')));
    ASSERT_TRUE(withID && withoutIDs);
    a.setDuplicateGroups({*withID, *withoutIDs});

    TempStore t;
    t.store.saveScanCache(*buildScanCache(a));
    const auto loaded = t.store.loadScanCache(720);
    ASSERT_TRUE(loaded);
    const Json doc = encode(*loaded);
    // Inodes are kept once per path in a table of their own, not in each row: a.bin is both a
    // large file and a group member but appears once. Files without an inode have no entry.
    EXPECT_EQ(doc["fileIDs"], Json({{"/home/anna/a.bin", 4711}, {"/home/anna/c.bin", (qint64(1) << 60) + 3}}));
    // The group is found by its hash, because its id changes on restore and its place in the list
    // is not what is tested. The count of two is checked before each use, so the fallback at the
    // end has a group to return.
    const auto groupWithID = [](const AppState& s) -> const DuplicateGroup& {
        for (const auto& g : s.duplicateGroups())
            if (g.contentHash() == QString(64, QLatin1Char('c')))
                return g;
        ADD_FAILURE() << "no group";
        return s.duplicateGroups().front();
    };

    // Looks a file up by name, so the check does not depend on how the list is ordered. A name
    // that is not found counts as a failure, which tells it apart from a file without an inode.
    const auto largeFile = [](const AppState& s, const char* name) -> std::optional<qint64> {
        for (const auto& n : s.largeFiles())
            if (n->name() == QLatin1String(name))
                return n->documentIdentifier();
        ADD_FAILURE() << "no " << name;
        return std::nullopt;
    };

    StateFixture fb;
    AppState& b = fb.make();
    ASSERT_TRUE(restoreScanCache(b, *loaded, std::nullopt, {}, fakeKnowledge));
    ASSERT_EQ(b.largeFiles().size(), 3u);
    EXPECT_EQ(largeFile(b, "a.bin"), 4711);
    EXPECT_FALSE(largeFile(b, "b.bin"));
    EXPECT_EQ(largeFile(b, "c.bin"), (qint64(1) << 60) + 3);
    ASSERT_EQ(b.duplicateGroups().size(), 2u);
    EXPECT_EQ(groupWithID(b).members()[0]->documentIdentifier(), 4711);
    EXPECT_FALSE(groupWithID(b).members()[1]->documentIdentifier());

    // Edited by hand: an inode that is not positive is none.
    ScanCache edited = *loaded;
    // The table is edited in a copy, so the same entry that gave 4711 above now has to give
    // nothing. The row itself stays and loses only the inode.
    edited.fileIDs[QStringLiteral("/home/anna/a.bin")] = -4711;
    StateFixture fc;
    AppState& c = fc.make();
    ASSERT_TRUE(restoreScanCache(c, edited, std::nullopt, {}, fakeKnowledge));
    EXPECT_FALSE(largeFile(c, "a.bin"));
    ASSERT_EQ(c.duplicateGroups().size(), 2u);
    EXPECT_FALSE(groupWithID(c).members()[0]->documentIdentifier());
}

// The root and the date together mark a completed scan. Each is taken away alone and then both, so
// neither can be left unchecked.
TEST(ScanCacheState, NoCompletedScanBuildsNoDocument)
{
    struct Case {
        const char* what;
        bool root;
        bool date;
    };
    for (const Case c : {Case{"no date", true, false}, Case{"no root", false, true}, Case{"neither", false, false}}) {
        StateFixture f;
        AppState& s = f.make();
        // Everything else is filled, so a missing document can only be due to the field removed
        // below.
        fillResults(s);
        if (!c.root)
            s.setLastScanRoot(std::nullopt);
        if (!c.date)
            s.setLastScanDate(std::nullopt);
        EXPECT_FALSE(buildScanCache(s)) << c.what;
    }
}

// Four steps follow one another: built without an inventory, built with one, restored from a
// document without one, restored from a document with an empty one. The light entries take over in
// three of them, and a real inventory is used as it is.
TEST(ScanCacheState, InventoryIsTheStatesOrAssembledFromTheLightEntries)
{
    StateFixture f;
    AppState& s = f.make();
    fillResults(s);
    // Empty inventory: the document carries the one assembled from the light entries.
    auto doc = buildScanCache(s);
    ASSERT_TRUE(doc && doc->vmInventory);
    EXPECT_EQ(*doc->vmInventory, VMInventory::legacyEntries(s.vmEntries()));

    // One machine named Ubuntu, which the light entries do not contain, so the comparison shows
    // which of the two sources was used.
    VMInventory inventory;
    inventory.machines.emplace_back();
    inventory.machines.back().facts.displayName =
        VMFact<QString>::structural(QStringLiteral("Ubuntu"), VMFactSource::packageStructure);
    s.setVmInventory(inventory);
    doc = buildScanCache(s);
    ASSERT_TRUE(doc && doc->vmInventory);
    EXPECT_EQ(*doc->vmInventory, inventory);

    // A restore of a document without one assembles it from the restored entries.
    doc->vmInventory.reset();
    StateFixture fb;
    AppState& b = fb.make();
    // The state is given a different inventory beforehand. A restore that wrote nothing would
    // leave it standing and fail the comparison.
    b.setVmInventory(inventory);
    ASSERT_TRUE(restoreScanCache(b, *doc, std::nullopt, {}, fakeKnowledge));
    EXPECT_EQ(b.vmInventory(), VMInventory::legacyEntries(b.vmEntries()));

    // So does a document whose inventory is empty, as earlier builds wrote it.
    doc->vmInventory = VMInventory::empty();
    // Set again because the restore just before has replaced it.
    b.setVmInventory(inventory);
    ASSERT_TRUE(restoreScanCache(b, *doc, std::nullopt, {}, fakeKnowledge));
    // Without this line two empty inventories would compare equal and the test would pass with
    // nothing assembled.
    EXPECT_FALSE(b.vmInventory().machines.empty());
    EXPECT_EQ(b.vmInventory(), VMInventory::legacyEntries(b.vmEntries()));
}

// The document holds entries no build would write. The rule behind the expectations is that a
// restore keeps what can still be used of an entry, drops the rest, and never fails as a whole
// because of it.
TEST(ScanCacheState, RestoreDropsWhatItCannotUse)
{
    ScanCache doc = handWrittenDocument();
    // The first group has a single member and cannot be a group. The second is whole, with paths
    // below the scanned folder, so that it is not dropped for its place.
    doc.duplicateGroups = {{10, QStringLiteral("aa"), {QStringLiteral("/home/anna/x/only")}},
                           {20, QStringLiteral("bb"), {QStringLiteral("/home/anna/x/a.JPG"), QStringLiteral("/home/anna/x/b")}}};
    // Paths and sizes are paired as far as both go: three paths with two sizes leave two remnants,
    // one path with two sizes leaves one. "Edited" pairs up well, but its trust level is verified,
    // which a remnant may not have here, so it goes altogether.
    doc.appRemnants = {{QStringLiteral("Short"), QStringLiteral("s"), TrustLevel::review,
                        {QStringLiteral("/r/1"), QStringLiteral("/r/2"), QStringLiteral("/r/3")}, {1, 2}},
                       {QStringLiteral("Edited"), QStringLiteral("e"), TrustLevel::verified, {QStringLiteral("/r/4")}, {4}},
                       {QStringLiteral("Sizes"), QStringLiteral("z"), TrustLevel::caution, {QStringLiteral("/r/5")}, {5, 6}}};
    // Only the exact category text counts. "audio" is no such text and "Musik & Audio " has a
    // blank at its end, so both are dropped, leaving the totals 1 and 4.
    doc.categoryResults = {{QStringLiteral("Musik & Audio"), 1, 1},
                           {QStringLiteral("audio"), 2, 2},
                           {QStringLiteral("Musik & Audio "), 3, 3},
                           {QStringLiteral("Sonstiges"), 4, 4}};

    StateFixture f;
    std::vector<std::pair<QString, LogContext>> warnings;
    f.services.logWarning = [&](const QString& message, const QString&, const LogContext& context) {
        warnings.emplace_back(message, context);
    };
    AppState& s = f.make();
    ASSERT_TRUE(restoreScanCache(s, doc, std::nullopt, {}, fakeKnowledge));

    ASSERT_EQ(s.duplicateGroups().size(), 1u);
    const auto& members = s.duplicateGroups()[0].members();
    // A group saves one size for all members, so both files come back with the 20 of their group.
    EXPECT_EQ(sizesOf(members), (std::vector<qint64>{20, 20}));
    EXPECT_EQ(members[0]->name(), QStringLiteral("a.JPG"));
    // The name keeps its capitals while the extension is lowered, as for a node made by a scan.
    EXPECT_EQ(members[0]->fileExtension(), QStringLiteral("jpg"));
    EXPECT_FALSE(members[1]->fileExtension());
    // Restored members stand alone: no tree was saved, so there is no folder node above them.
    EXPECT_FALSE(members[0]->parent());

    ASSERT_EQ(s.appRemnants().size(), 2u);
    // The third path had no size of its own and is left out; the remnant remains with the other
    // two.
    EXPECT_EQ(pathsOf(s.appRemnants()[0].remnants()), (std::vector<QString>{QStringLiteral("/r/1"), QStringLiteral("/r/2")}));
    EXPECT_EQ(s.appRemnants()[1].appName(), QStringLiteral("Sizes"));
    EXPECT_EQ(sizesOf(s.appRemnants()[1].remnants()), (std::vector<qint64>{5}));

    ASSERT_EQ(s.categoryResults().size(), 2u);
    EXPECT_EQ(s.categoryResults()[0].id, FileCategory::audio);
    EXPECT_EQ(s.categoryResults()[0].totalSize, 1);
    EXPECT_EQ(s.categoryResults()[1].id, FileCategory::other);

    // The damaged entries are named in one warning; a shrunken group is no damage.
    ASSERT_EQ(warnings.size(), 1u);
    // Two, for "audio" and the text with the blank at its end.
    EXPECT_EQ(warnings[0].second.value(QStringLiteral("categoryResults")), QStringLiteral("2"));
    // One, for "Edited". The two remnants whose lists differed in length are cut to fit without
    // being counted.
    EXPECT_EQ(warnings[0].second.value(QStringLiteral("appRemnants")), QStringLiteral("1"));
}

// A saved row of a list read from the scanned tree that lies outside the scanned folder is nothing
// a scan could have listed (a document edited by hand): it is not offered, and the log says so.
// "Outside" goes by whole components: a sibling folder whose name begins alike is outside.
TEST(ScanCacheState, SavedRowsOutsideTheScannedFolderAreNotOffered)
{
    // A complete document is built first and foreign rows are then added to it. The restored lists
    // must equal those of the first state, which also shows that no genuine row was thrown out
    // with them.
    StateFixture fa;
    AppState& a = fa.make();
    fillResults(a);
    fillStatuses(a);
    ScanCache doc = *buildScanCache(a);
    // The row is taken by value, so the changed copy leaves the genuine entry in the document as
    // it was.
    const auto outside = [](CachedListNode row, const char* path) {
        row.path = QString::fromUtf8(path);
        return row;
    };
    doc.largeFiles.push_back(outside(doc.largeFiles[0], "/etc/passwd"));
    // /home/annabel begins with the text /home/anna but is another folder. A plain comparison of
    // beginnings would let this row through.
    doc.largeFiles.push_back(outside(doc.largeFiles[0], "/home/annabel/Filme/big.mkv"));
    doc.forgottenFiles.push_back(outside(doc.forgottenFiles[0], "/home/old.pdf"));
    doc.downloadEntries.push_back(doc.downloadEntries[0]);
    doc.downloadEntries.back().path = QStringLiteral("/tmp/a.zip");
    doc.duplicateGroups[0].memberPaths.push_back(QStringLiteral("/srv/a b.bin"));
    // The identities run alongside the member paths, so the added member needs an entry too.
    doc.duplicateGroups[0].memberIdentities.push_back(std::nullopt);
    doc.projectFinds.push_back(doc.projectFinds[0]);
    doc.projectFinds.back().targetPath = QStringLiteral("/opt/web/node_modules");
    // This replaces a category's folder where the other edits add a row. The category keeps its
    // measured size, and only the folder is withheld.
    doc.sources[1].categories[0].rootPath = QStringLiteral("/usr/share/derived");
    doc.storageMapRootNodes.push_back(CachedNode{QStringLiteral("/var"), QStringLiteral("var"), 5, {}, {}});

    StateFixture fb;
    std::vector<std::pair<QString, LogContext>> warnings;
    fb.services.logWarning = [&](const QString& message, const QString&, const LogContext& context) {
        warnings.emplace_back(message, context);
    };
    AppState& b = fb.make();
    ASSERT_TRUE(restoreScanCache(b, doc, std::nullopt, {}, fakeKnowledge));

    EXPECT_EQ(pathsOf(b.largeFiles()), pathsOf(a.largeFiles()));
    EXPECT_EQ(pathsOf(b.forgottenFiles()), pathsOf(a.forgottenFiles()));
    ASSERT_EQ(b.downloadEntries().size(), 1u);
    EXPECT_EQ(b.downloadEntries()[0].url, a.downloadEntries()[0].url);
    ASSERT_EQ(b.duplicateGroups().size(), 1u);
    // The foreign member goes and the group stays, since two genuine members are left.
    EXPECT_EQ(pathsOf(b.duplicateGroups()[0].members()), pathsOf(a.duplicateGroups()[0].members()));
    ASSERT_EQ(b.projectFinds().size(), 1u);
    EXPECT_EQ(b.projectFinds()[0].targetURL, a.projectFinds()[0].targetURL);
    EXPECT_EQ(b.storageSources()[0].categories[0].rootURL, a.storageSources()[0].categories[0].rootURL);
    // The other source still has its folder, which shows that each category is judged by itself.
    EXPECT_FALSE(b.storageSources()[1].categories[0].rootURL);
    EXPECT_EQ(pathsOf(b.storageMapRootNodes()), pathsOf(a.storageMapRootNodes()));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].first, QStringLiteral("Gespeicherte Einträge außerhalb des analysierten Ordners verworfen"));
    // Two large files and one each of forgotten files, downloads, group members, projects,
    // category folders and map entries: 2 + 6 = 8, reported in a single warning.
    EXPECT_EQ(warnings[0].second.value(QStringLiteral("count")), QStringLiteral("8"));
}

// Results saved by a version that counted the program's own folders (its search index, which
// the very run that listed it rewrote; its settings file and their lock) name their files and
// hold them in every folder row above. After a restart no list offers a file of them; every
// folder row above them holds what lies beside them, ranked anew, as after a move of the two
// folders; and the category totals leave their files out: what a scan that left them out
// shows. Also where the scan went through a link to the home, and where the settings folder's
// name is a link. Results saved again after that restart lose nothing more.
TEST(ScanCacheState, ResultsThatCountedTheProgramsOwnFoldersReadAsIfTheyHadMoved)
{
    QTemporaryDir dir;
    // The temporary folder may itself be reached through a link. Resolving it first makes this the
    // real path, so that the only links in play are the two set up below.
    const QString home = QDir(dir.path()).canonicalPath() + QStringLiteral("/anna");
    const QString configLink = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.config/Drovenkel")));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.local/share/Drovenkel")));
    // The settings folder is named through a link while the rows name the real folder, so the two
    // match only once the link is resolved.
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/.config"), configLink));
    // The program finds its own folders through these two variables. They point into the test's
    // home, so the rows below lie in what counts as the program's own.
    const ScopedVariable dataHome("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    const ScopedVariable configHome("XDG_CONFIG_HOME", QFile::encodeName(configLink));
    const QString homeLink = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QFile::link(home, homeLink));

    // Run once with the real home and once with the link to it as the scanned folder. In the
    // second round each row starts with the link's path, though the program's folders are known by
    // their real one.
    for (const QString& root : {home, homeLink}) {
        SCOPED_TRACE(root.toStdString());
        const QString data = root + QStringLiteral("/.local/share/Drovenkel");
        const QString settings = root + QStringLiteral("/.config/Drovenkel");
        struct File {
            QString path;
            qint64 size;
            bool own;
        };
        // With the program's files .local holds 228,143,360 bytes and leads the four folders;
        // without them 40,960 remain and it falls behind Filme (9,000,000) and Fotos (122,880).
        // For .config 30,720 becomes 26,624. So both the sizes and the order of the folder rows
        // have to change.
        const File files[] = {
            {data + QStringLiteral("/file-search-index.plist"), 228'000'000, true},
            {root + QStringLiteral("/Filme/film.mkv"), 9'000'000, false},
            {root + QStringLiteral("/Fotos/a.jpg"), 61'440, false},
            {root + QStringLiteral("/Fotos/b.jpg"), 61'440, false},
            {data + QStringLiteral("/cache.bin"), 61'440, true},
            {root + QStringLiteral("/.local/share/places.sqlite"), 32'768, false},
            {root + QStringLiteral("/.config/editor/init.vim"), 24'576, false},
            {data + QStringLiteral("/snapshots/a.json"), 20'480, true},
            {data + QStringLiteral("/snapshots/b.json"), 20'480, true},
            {root + QStringLiteral("/.local/share/recent.xbel"), 8'192, false},
            {settings + QStringLiteral("/settings.json"), 4'096, true},
            {root + QStringLiteral("/.config/notes.txt"), 2'048, false},
            {settings + QStringLiteral("/.lock"), 0, true},
        };
        const auto row = [](const QString& path, qint64 size, CachedListNode::Kind kind) {
            CachedListNode n;
            n.path = path;
            // The last component of the path becomes the name, as the scan would have named the
            // row.
            n.name = path.section(QLatin1Char('/'), -1);
            n.size = size;
            n.kind = kind;
            return n;
        };
        // A folder as the scan measured it: what lies in it, with or without the program's.
        const auto sizeBelow = [&](const QString& folder, bool withOwn) {
            qint64 size = 0;
            for (const File& f : files)
                if (pathIsWithin(f.path, folder) && (withOwn || !f.own))
                    size += f.size;
            return size;
        };
        const QStringList topFolders{root + QStringLiteral("/.local"), root + QStringLiteral("/Filme"),
                                     root + QStringLiteral("/Fotos"), root + QStringLiteral("/.config")};
        // Fewer files than the list holds: every file, and the largest folders not inside one.
        std::vector<CachedListNode> large;
        std::vector<FSNodePtr> allFiles, usersFiles;
        for (const File& f : files) {
            large.push_back(row(f.path, f.size, CachedListNode::Kind::file));
            // The same rows are turned into nodes for the category totals, so the totals and the
            // list describe the same files.
            allFiles.push_back(large.back().fileNode());
            if (!f.own)
                usersFiles.push_back(large.back().fileNode());
        }
        std::vector<CachedNode> map;
        for (const QString& folder : topFolders) {
            large.push_back(row(folder, sizeBelow(folder, true), CachedListNode::Kind::folder));
            // Each top folder appears in the large files and in the map. Both places have to lose
            // the program's share.
            map.push_back(large.back());
        }
        const auto bySize = [](const auto& a, const auto& b) { return a.size > b.size; };
        // Three files have the same 61,440 bytes. A stable sort keeps them in the order of the
        // table, which the comparison of whole lists depends on.
        std::stable_sort(large.begin(), large.end(), bySize);
        std::stable_sort(map.begin(), map.end(), bySize);

        ScanCache doc = handWrittenDocument();
        doc.scanRoot = QUrl::fromLocalFile(root);
        doc.largeFiles = large;
        // The only forgotten file is the program's own, so this list has to come back empty.
        doc.forgottenFiles = {row(data + QStringLiteral("/file-search-index.plist"), 228'000'000, CachedListNode::Kind::file)};
        doc.downloadEntries = {{data + QStringLiteral("/cache.bin"), QStringLiteral("cache.bin"), 61'440, std::nullopt},
                               {root + QStringLiteral("/Filme/film.mkv"), QStringLiteral("film.mkv"), 9'000'000, std::nullopt}};
        // The first group lies wholly in the program's folder and disappears. The second has one
        // member there and two elsewhere, so it stays with two.
        doc.duplicateGroups = {{20'480, QStringLiteral("bb"), {data + QStringLiteral("/snapshots/a.json"), data + QStringLiteral("/snapshots/b.json")}},
                               {61'440, QStringLiteral("cc"),
                                {data + QStringLiteral("/cache.bin"), root + QStringLiteral("/Fotos/a.jpg"), root + QStringLiteral("/Fotos/b.jpg")}}};
        CachedProjectFind find;
        // Nothing of this project is in the table or on disk, so it can only be dropped because of
        // where its path lies.
        find.targetPath = data + QStringLiteral("/web/node_modules");
        find.projectPath = data + QStringLiteral("/web");
        doc.projectFinds = {find};
        doc.storageMapRootNodes = map;
        // The saved totals come from the same scanner that later works out the expected ones, once
        // over all files and once over the user's, so no figures for categories are written by
        // hand.
        for (const FileCategoryResult& c : FileCategoryScanner().categorize(allFiles))
            doc.categoryResults.push_back({rawValue(c.id), c.totalSize, c.fileCount});

        // What a scan that left the two folders out lists.
        std::vector<std::pair<QString, qint64>> expectedLarge, expectedMap;
        for (const CachedListNode& n : large) {
            const bool folder = n.kind == CachedListNode::Kind::folder;
            // A folder row stays even if part of it was the program's, at the size of the rest; a
            // file row goes as soon as it is the program's.
            if (folder || std::none_of(std::begin(files), std::end(files), [&](const File& f) { return f.path == n.path && f.own; }))
                expectedLarge.emplace_back(n.path, folder ? sizeBelow(n.path, false) : n.size);
            if (folder)
                expectedMap.emplace_back(n.path, sizeBelow(n.path, false));
        }
        const auto byRowSize = [](const auto& a, const auto& b) { return a.second > b.second; };
        // The order is made anew after the sizes have changed. Keeping the old order would leave
        // .local at the top with 40,960 bytes.
        std::stable_sort(expectedLarge.begin(), expectedLarge.end(), byRowSize);
        std::stable_sort(expectedMap.begin(), expectedMap.end(), byRowSize);
        const auto rows = [](const std::vector<FSNodePtr>& nodes) {
            std::vector<std::pair<QString, qint64>> out;
            for (const FSNodePtr& n : nodes)
                out.emplace_back(n->path(), n->size());
            return out;
        };
        const auto totals = [](const std::vector<FileCategoryResult>& categories) {
            // Gathered in a set, because only the totals matter here and not the order of the
            // categories.
            std::set<std::tuple<FileCategory, qint64, qint64>> out;
            for (const FileCategoryResult& c : categories)
                out.emplace(c.id, c.totalSize, c.fileCount);
            return out;
        };
        // Used for both restores below, so the second start has to give exactly what the first one
        // gave.
        const auto check = [&](const AppState& s) {
            EXPECT_EQ(rows(s.largeFiles()), expectedLarge);
            EXPECT_TRUE(s.forgottenFiles().empty());
            EXPECT_EQ(rows(s.storageMapRootNodes()), expectedMap);
            EXPECT_EQ(totals(s.categoryResults()), totals(FileCategoryScanner().categorize(usersFiles)));
            ASSERT_EQ(s.downloadEntries().size(), 1u);
            EXPECT_EQ(s.downloadEntries()[0].url, QUrl::fromLocalFile(root + QStringLiteral("/Filme/film.mkv")));
            // A group left with one member is no group; the other keeps the user's two copies.
            ASSERT_EQ(s.duplicateGroups().size(), 1u);
            EXPECT_EQ(pathsOf(s.duplicateGroups()[0].members()),
                      (std::vector<QString>{root + QStringLiteral("/Fotos/a.jpg"), root + QStringLiteral("/Fotos/b.jpg")}));
            EXPECT_TRUE(s.projectFinds().empty());
        };

        StateFixture f;
        std::vector<QString> warnings;
        f.services.logWarning = [&](const QString& message, const QString&, const LogContext&) { warnings.push_back(message); };
        AppState& s = f.make();
        ASSERT_TRUE(restoreScanCache(s, doc, std::nullopt, {}, fakeKnowledge));
        {
            SCOPED_TRACE("after a new start");
            check(s);
        }
        // Nothing of it lies outside the scanned folder.
        EXPECT_TRUE(warnings.empty());

        // The state is saved in its corrected form. If the next restore took the program's share
        // away once more, .local would fall below its 40,960 bytes and the second check would
        // fail.
        const std::optional<ScanCache> savedAgain = buildScanCache(s);
        ASSERT_TRUE(savedAgain);
        StateFixture g;
        AppState& t = g.make();
        ASSERT_TRUE(restoreScanCache(t, *savedAgain, std::nullopt, {}, fakeKnowledge));
        SCOPED_TRACE("saved again and started again");
        check(t);
    }
}

// Duplicate groups saved with digests of the earlier form cannot be checked when a copy goes: they
// are not offered, and the screen says why, until the next scan; groups of the current form are.
TEST(ScanCacheState, DuplicateGroupsOfAnEarlierDigestFormWaitForTheNextScan)
{
    for (const bool current : {true, false}) {
        ScanCache doc = handWrittenDocument();
        // A group with two members below the scanned folder, so nothing but the digest form can
        // keep it from being offered.
        doc.duplicateGroups = {{20, QStringLiteral("bb"), {QStringLiteral("/home/anna/x/a"), QStringLiteral("/home/anna/x/b")},
                                {std::nullopt, std::nullopt}}};
        // Leaves the field out altogether, which is how an earlier document is recognised.
        if (!current)
            doc.duplicateDigestForm.reset();
        // Passed through JSON so that the missing field is read as it would be from disk, not
        // merely copied in memory.
        const ScanCache read = Json(doc).get<ScanCache>();
        StateFixture f;
        AppState& s = f.make();
        ASSERT_TRUE(restoreScanCache(s, read, std::nullopt, {}, fakeKnowledge));
        EXPECT_EQ(s.duplicateGroups().size(), current ? 1u : 0u) << current;
        if (current) {
            // With current digests the status may be absent or say available, but it must not give
            // a reason why nothing is shown.
            EXPECT_FALSE(s.duplicatesStatus() && !s.duplicatesStatus()->isAvailable());
        } else {
            ASSERT_TRUE(s.duplicatesStatus());
            // An empty list alone would read as "no duplicates found"; this status says that they
            // were not looked for.
            EXPECT_EQ(s.duplicatesStatus()->kind, SourceStatus::Kind::notChecked);
        }
    }
}

// Restores the same document twice into one state, first without a history and then with one. This
// shows which values are replaced each time and which are left alone when nothing new is given.
TEST(ScanCacheState, HistoryAndRecommendationsAreComputedAgain)
{
    ScanCache doc = handWrittenDocument();
    // Three categories, of which one may be recommended: the first is empty, the second is not
    // known to the lookup, and only audio.stems has both a size and an entry.
    doc.sources = {{QStringLiteral("audio"), QStringLiteral("Audio"), QStringLiteral("music"), QStringLiteral("audio"),
                    {{QStringLiteral("audio.empty"), QStringLiteral("Leer"), 0, RiskLevel::low, TrustLevel::safe,
                      BenefitLevel::high, std::nullopt},
                     {QStringLiteral("audio.unknown"), QStringLiteral("Unbekannt"), 5, RiskLevel::low, TrustLevel::safe,
                      BenefitLevel::high, std::nullopt},
                     {QStringLiteral("audio.stems"), QStringLiteral("Stems"), 5, RiskLevel::low, TrustLevel::safe,
                      BenefitLevel::high, QStringLiteral("/home/anna/Stems")}}}};

    StateFixture f;
    AppState& s = f.make();
    const std::vector<StorageSnapshot2> previous{snapshotAt(kScanDate.addingSeconds(-86400))};
    // Put in before the restore, so that "stays" can be told apart from "was never there".
    s.setHistoricalSnapshots2(previous);
    s.setCurrentForecast(StorageForecastEngine::forecast(previous));

    // Without a history the series and the forecast stay; the recommendations are replaced.
    ASSERT_TRUE(restoreScanCache(s, doc, std::nullopt, {}, fakeKnowledge));
    ASSERT_EQ(s.historicalSnapshots2().size(), 1u);
    EXPECT_EQ(s.historicalSnapshots2()[0].id, previous[0].id);
    EXPECT_TRUE(s.currentForecast());
    ASSERT_EQ(s.recommendations().size(), 1u);
    EXPECT_EQ(s.recommendations()[0].category().id, QStringLiteral("audio.stems"));
    // The size comes from the saved category, whose files are not there to be added up.
    EXPECT_EQ(s.recommendations()[0].size(), 5);
    EXPECT_EQ(s.recommendations()[0].source().id, QStringLiteral("audio"));

    // Knowledge not loaded yet: no recommendation at all, the old ones are gone too.
    const std::vector<StorageSnapshot2> history{snapshotAt(kScanDate), snapshotAt(kScanDate.addingSeconds(-3600))};
    // Cleared so that a forecast found afterwards can only have come from this restore.
    s.setCurrentForecast(std::nullopt);
    ASSERT_TRUE(restoreScanCache(s, doc, std::nullopt, history,
                                 [](const QString&) { return std::optional<KnowledgeObject>(); }));
    // The first restore had left one recommendation. An empty list shows that the old ones are
    // taken away even when no new one can be made.
    EXPECT_TRUE(s.recommendations().empty());
    ASSERT_EQ(s.historicalSnapshots2().size(), 2u);
    EXPECT_EQ(s.historicalSnapshots2()[0].id, history[0].id);
    ASSERT_TRUE(s.currentForecast());
    // Compared with a forecast made directly from the same history, so the test does not fix
    // whether two snapshots are enough for one.
    EXPECT_EQ(s.currentForecast()->isForecast(), StorageForecastEngine::forecast(history).isForecast());
}

// What the scan computed from its snapshot is computed again from the stored history, so that
// a new start shows it; only for the snapshot that the cached scan left.
TEST(ScanCacheState, TheCachedScansHistoryIsComputedAgain)
{
    ScanCache doc = handWrittenDocument();
    // The cached scan measured 2,000,000,000 bytes in one category, the same as its own snapshot
    // below.
    doc.sources = {{QStringLiteral("npm"), QStringLiteral("npm"), QStringLiteral("shippingbox"), QStringLiteral("npm"),
                    {{QStringLiteral("npm.cache"), QStringLiteral("Cache"), 2'000'000'000, RiskLevel::low,
                      TrustLevel::safe, BenefitLevel::high, std::nullopt}}}};
    // The tag is needed for the collection expected further down, and the display name differs
    // from the category's, so the growth record shows which of the two was used.
    const auto knowledge = [](const QString& id) -> std::optional<KnowledgeObject> {
        if (id != QLatin1String("npm.cache"))
            return std::nullopt;
        KnowledgeObject o = knowledgeObject("npm.cache");
        o.displayName = QStringLiteral("npm-Cache");
        o.tags = {QStringLiteral("cache")};
        return o;
    };
    // Gives a prepared snapshot the three things this test depends on: its content, its time and
    // the fingerprint of the scanned folder. Only a snapshot with that fingerprint counts as one
    // of this folder.
    const auto ofRoot = [](StorageSnapshot2 s, Date when, qint64 bytes) {
        s = holding(std::move(s), {aggregate("npm.cache", bytes)});
        s.timestamp = when;
        s.scopeID = stablePathFingerprint(std::optional<QUrl>(kRoot));
        return s;
    };
    // One day before the scan and half its size, so the growth between the two snapshots is
    // 1,000,000,000 bytes.
    const StorageSnapshot2 before = ofRoot(snapshotOnDay(0), kScanDate.addingSeconds(-86400), 1'000'000'000);
    // Taken 40 seconds after the scan's date, so it can be the one this scan left.
    const StorageSnapshot2 cached = ofRoot(snapshotOnDay(1), kScanDate.addingSeconds(40), 2'000'000'000);

    StateFixture f;
    AppState& s = f.make();
    ASSERT_TRUE(restoreScanCache(s, doc, std::nullopt, {before, cached}, knowledge));
    ASSERT_TRUE(s.latestSnapshot2());
    // The newest snapshot is recognised as the cached scan's own, which is the condition for
    // everything checked below.
    EXPECT_EQ(s.latestSnapshot2()->id, cached.id);
    ASSERT_TRUE(s.currentChangeSummary());
    EXPECT_FALSE(s.changeSummaryUnavailableReason());
    ASSERT_EQ(s.currentGrowthRecords().size(), 1u);
    EXPECT_EQ(s.currentGrowthRecords()[0].objectDisplayName, "npm-Cache");
    // 2,000,000,000 less the 1,000,000,000 of the day before.
    EXPECT_EQ(s.currentGrowthRecords()[0].deltaBytes, 1'000'000'000);
    EXPECT_EQ(s.currentInsights().size(), 2u);
    ASSERT_EQ(s.currentHotspots().size(), 1u);
    ASSERT_EQ(s.currentCollections().size(), 1u);
    EXPECT_EQ(s.currentCollections()[0].totalBytes, 2'000'000'000);

    // Without the cached scan's own snapshot the comparison of an older one is not shown as
    // this scan's: those fields keep what they held.
    struct Case {
        const char* name;
        StorageSnapshot2 newest;
    };
    // The time and the content are right and only the folder differs, so this case fails on the
    // folder alone.
    StorageSnapshot2 otherFolder = cached;
    otherFolder.scopeID = QStringLiteral("2a0c975e");
    const Case cases[] = {
        {"the newest snapshot is older than the scan", ofRoot(snapshotOnDay(1), kScanDate.addingSeconds(-10), 2'000'000'000)},
        {"the newest snapshot is of another folder", otherFolder},
    };
    for (const auto& c : cases) {
        StateFixture g;
        AppState& t = g.make();
        // Set beforehand so that an untouched field can be seen: the restore must neither clear
        // this reason nor put another in its place.
        t.setChangeSummaryUnavailableReason(ScanChangeSummary::Unavailability::noData);
        ASSERT_TRUE(restoreScanCache(t, doc, std::nullopt, {before, c.newest}, knowledge)) << c.name;
        EXPECT_FALSE(t.latestSnapshot2()) << c.name;
        EXPECT_FALSE(t.currentChangeSummary()) << c.name;
        EXPECT_EQ(t.changeSummaryUnavailableReason(), ScanChangeSummary::Unavailability::noData) << c.name;
        EXPECT_TRUE(t.currentInsights().empty()) << c.name;
        EXPECT_EQ(t.historicalSnapshots2().size(), 2u) << c.name;
        // The collections are made from the saved sources and the series is taken over as given.
        // Neither depends on the snapshot being the scan's own, so both are there in these cases
        // too.
        EXPECT_EQ(t.currentCollections().size(), 1u) << c.name;
    }
}

// Listeners act on each change as it comes, so the order of the writes is part of what a restore
// promises. A new field has to be added to this list at its place.
TEST(ScanCacheState, RestoreWritesInItsFixedOrder)
{
    StateFixture fa;
    AppState& a = fa.make();
    fillResults(a);
    fillStatuses(a);
    const ScanCache doc = *buildScanCache(a);

    StateFixture f;
    AppState& s = f.make();
    s.setCurrentForecast(std::nullopt);
    std::vector<Field> order;
    // Each change is noted as it is reported. The comparison at the end covers the whole sequence,
    // so a missing, repeated or moved write fails.
    QObject::connect(&s, &AppState::changed, [&](Field field) { order.push_back(field); });
    ASSERT_TRUE(restoreScanCache(s, doc, std::nullopt, {snapshotAt(kScanDate)}, fakeKnowledge));
    // Each source's status before its list, which screens redraw on.
    const std::vector<Field> expected{
        Field::storageSources, Field::largeFiles, Field::forgottenFiles, Field::projectFinds, Field::duplicateGroups,
        Field::appRemnantsStatus, Field::appRemnants, Field::junkStatuses, Field::junkCategories,
        Field::installedAppsStatus, Field::installedBundleIDs, Field::installedApps, Field::installedAppsHadAccessErrors,
        Field::categoryResults, Field::storageMapRootNodes, Field::homebrewStatus, Field::homebrewPackages, Field::browserStatus,
        Field::browserEntries, Field::vmEntries, Field::vmInventory, Field::downloadsStatus, Field::downloadEntries,
        Field::softwareUpdatesStatus, Field::softwareUpdates, Field::totalDiskCapacity, Field::availableDiskSpace,
        Field::lastScanDate, Field::lastScanRoot, Field::cacheDate, Field::cloudPlaceholderCount,
        Field::cloudPlaceholderLogicalBytes, Field::currentObservations, Field::currentResolutions,
        Field::historicalSnapshots2, Field::currentForecast, Field::personalInsights, Field::currentCollections,
        Field::recommendations};
    EXPECT_EQ(order, expected);
}

// Two ways for a run to lose its right to write: it was over before the restore began, or it ends
// while the restore is under way. The last part shows that the run in progress may still write.
TEST(ScanCacheState, RestoreOfASupersededRunWritesNothing)
{
    StateFixture fa;
    AppState& a = fa.make();
    fillResults(a);
    const ScanCache doc = *buildScanCache(a);

    StateFixture f;
    std::vector<QUuid> runs;
    // The scan is only noted and never does or finishes anything, so the test alone decides when a
    // run ends.
    f.services.runScan = [&](AppState&, const QUrl&, QUuid runID, TaskHandle, std::function<void()>) { runs.push_back(runID); };
    AppState& s = f.make();
    s.startScan(kRoot);
    // The first run is cancelled and finished before the second starts, so its id is a real one
    // that is no longer current.
    s.cancelScan();
    s.finishScanRun(runs.at(0), ScanPhase::Kind::idle);
    s.startScan(kRoot);
    ASSERT_EQ(runs.size(), 2u);

    // The first run is over and another one has started: nothing is written.
    int writes = 0;
    auto counter = QObject::connect(&s, &AppState::changed, [&](Field) { ++writes; });
    // The history is given as well, so that a restore which refused the lists but still wrote the
    // series would be counted.
    EXPECT_FALSE(restoreScanCache(s, doc, runs[0], {snapshotAt(kScanDate)}, fakeKnowledge));
    EXPECT_EQ(writes, 0);
    QObject::disconnect(counter);

    // The run ends while the restore writes: every later write is refused.
    auto ender = QObject::connect(&s, &AppState::changed, [&](Field field) {
        // The run is ended from inside the report of the first write. The restore has to look
        // again before each later write, since a check at its beginning would have passed.
        if (field == Field::storageSources)
            s.finishScanRun(runs[1], ScanPhase::Kind::idle);
    });
    // The restore reports failure although its first write went through; the caller learns that
    // the result is not complete.
    EXPECT_FALSE(restoreScanCache(s, doc, runs[1], {}, fakeKnowledge));
    QObject::disconnect(ender);
    // The sources stay, because they were written before the run ended and are not taken back. The
    // large files would have been next and are empty.
    EXPECT_EQ(s.storageSources().size(), 2u);
    EXPECT_TRUE(s.largeFiles().empty());
    EXPECT_FALSE(s.cacheDate());
    EXPECT_TRUE(s.recommendations().empty());

    // The current run restores everything.
    s.startScan(kRoot);
    // The same document and state as before, now with the id of the third and running scan, so the
    // refusals above were due to the run and not to the document.
    EXPECT_TRUE(restoreScanCache(s, doc, runs.at(2), {}, fakeKnowledge));
    EXPECT_EQ(s.cacheDate(), kScanDate);
    EXPECT_EQ(s.largeFiles().size(), 2u);
}

// Each case puts bytes in the place of the cache file and starts over them. It then checks both
// sides: what the state shows, and what became of the file.
TEST(ScanCacheState, StartupRestoresOnlyAYoungReadableCache)
{
    StateFixture fa;
    AppState& a = fa.make();
    fillResults(a);
    const ScanCache doc = *buildScanCache(a);
    // Changes the version number alone, so a refusal or an acceptance can only be due to that
    // number.
    const auto withVersion = [&](int version) {
        Json j = encode(doc);
        j["version"] = version;
        return JSONFileStore::encodeDocument(j);
    };
    const QByteArray current = JSONFileStore::encodeDocument(encode(doc));

    // What cannot be read is kept aside and the window says so; an outdated cache is simply
    // not shown.
    struct Case {
        const char* what;
        QByteArray content;
        double ageSeconds;
        bool restored;
        bool keptAside;
    };
    // The limit itself is outside: 720 hours are 2,592,000 seconds, and a cache of 2,591,999
    // seconds is shown while one of exactly that age is not. The versions are tried beyond both
    // ends, 9 and 14, and inside at 10 and 12. An old cache is still readable, so it is refused
    // without being kept aside.
    const Case cases[] = {
        {"an hour old", current, 3600, true, false},
        {"a second short of 720 hours", current, 720 * 3600.0 - 1, true, false},
        {"exactly 720 hours", current, 720 * 3600.0, false, false},
        {"cut off", current.left(current.size() / 2), 3600, false, true},
        {"not JSON", QByteArray("\x89PNG"), 3600, false, true},
        {"empty", QByteArray(), 3600, false, true},
        {"version 9", withVersion(9), 3600, false, true},
        {"version 14", withVersion(14), 3600, false, true},
        {"version 12", withVersion(12), 3600, true, false},
        {"version 10", withVersion(10), 3600, true, false},
    };
    // The notices are shared by everything in the program. This empties them, so that none left by
    // another test is counted here.
    StorageNotices::take();
    for (const auto& c : cases) {
        TempStore t;
        // The age is set through the store's clock; the document and its date stay the same in the
        // first three cases.
        t.now = kScanDate.addingSeconds(c.ageSeconds);
        // Written past the store's own saving, which could not produce a broken or foreign
        // document.
        ASSERT_TRUE(AtomicFile::write(t.store.filePath(JSONFileStore::scanCacheFile), c.content));
        // A readable history lies beside the cache in every case. The checks below expect it in
        // the state only when the cache was restored, so the two come together or not at all.
        t.store.saveSnapshot2(snapshotAt(kScanDate));

        StateFixture f;
        AppState& s = f.make();
        bool done = false;
        // The answer comes later through the event loop, so the state is looked at only after the
        // callback has run.
        restoreScanCacheAtStartup(s, t.store, fakeKnowledge, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; })) << c.what;
        EXPECT_EQ(s.cacheDate().has_value(), c.restored) << c.what;
        EXPECT_EQ(s.largeFiles().size(), c.restored ? 2u : 0u) << c.what;
        EXPECT_EQ(s.historicalSnapshots2().size(), c.restored ? 1u : 0u) << c.what;
        EXPECT_EQ(s.currentForecast().has_value(), c.restored) << c.what;
        // The two categories that hold space each give one recommendation, as in the round trip.
        EXPECT_EQ(s.recommendations().size(), c.restored ? 2u : 0u) << c.what;

        const QString path = t.store.filePath(JSONFileStore::scanCacheFile);
        const QStringList kept = QDir(t.dir.path()).entryList({QStringLiteral("scan-cache.json.unreadable-*")});
        // Being kept aside means the file is moved: it is gone from its own place. An outdated
        // cache stays where it was.
        EXPECT_EQ(QFile::exists(path), !c.keptAside) << c.what;
        ASSERT_EQ(kept.size(), c.keptAside ? 1 : 0) << c.what;
        s.collectStorageNotices();
        // Only notices of this kind are counted, as others may be collected along with them.
        std::vector<StorageNotice> told;
        for (const auto& n : s.storageNotices())
            if (n.kind == StorageNotice::Kind::savedResultsUnreadable)
                told.push_back(n);
        ASSERT_EQ(told.size(), c.keptAside ? 1u : 0u) << c.what;
        if (c.keptAside) {
            QFile file(QDir(t.dir.path()).filePath(kept[0]));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The kept file must hold the same bytes as before, and the notice must give its path,
            // so the user can find what could not be read.
            EXPECT_EQ(file.readAll(), c.content) << c.what;
            EXPECT_EQ(told[0].detail, file.fileName()) << c.what;
        }
    }
}

// The store holds a young and valid cache in every case, so the only reason to show nothing is
// what happened in the state before or during the loading.
TEST(ScanCacheState, StartupRestoreGivesWayToAScanOrNewerResults)
{
    StateFixture fa;
    AppState& a = fa.make();
    fillResults(a);
    const ScanCache doc = *buildScanCache(a);

    struct Case {
        // The first step runs before the restore is asked for, the second after that and before
        // its answer is waited for.
        const char* what;
        std::function<void(AppState&)> before;
        std::function<void(AppState&)> meanwhile;
    };
    const auto startScan = [](AppState& s) { s.startScan(kRoot); };
    const Case cases[] = {
        {"a scan runs already", startScan, {}},
        {"a scan starts while loading", {}, startScan},
        {"a scan starts and fails while loading",
         {},
         [](AppState& s) {
             // Here no scan is active any more when the loading ends. Asking only whether one is
             // running would let the old results in, so the restore also has to notice that one
             // has started since.
             s.startScan(kRoot);
             s.finishScanRun(s.activeScanRunID(), ScanPhase::Kind::idle);
         }},
        {"results are published while loading", {},
         [](AppState& s) {
             // No scan is involved in this case. The state simply has results by then, 60 seconds
             // newer than the cached ones.
             s.setStorageSources({StorageSource{QStringLiteral("new"), QStringLiteral("Neu"), {}, {}, {}}});
             s.setLastScanDate(kScanDate.addingSeconds(60));
         }},
    };
    for (const auto& c : cases) {
        TempStore t;
        t.store.saveScanCache(doc);
        StateFixture f;
        // A scan that never answers, so a started run stays active until the test ends it.
        f.services.runScan = [](AppState&, const QUrl&, QUuid, TaskHandle, std::function<void()>) {};
        AppState& s = f.make();
        if (c.before)
            c.before(s);
        bool done = false;
        restoreScanCacheAtStartup(s, t.store, fakeKnowledge, [&] { done = true; });
        // Nothing has been waited for since the restore was asked for, so this step comes before
        // its answer.
        if (c.meanwhile)
            c.meanwhile(s);
        ASSERT_TRUE(waitUntil([&] { return done; })) << c.what;
        // The cache date is written only by a restore, which makes it the surest sign that none
        // took place; the lists below confirm it.
        EXPECT_FALSE(s.cacheDate()) << c.what;
        EXPECT_TRUE(s.largeFiles().empty()) << c.what;
        EXPECT_TRUE(s.installedApps().empty()) << c.what;
    }
}

// The saved results follow each clean-up: started again over them, the program offers none of
// the moved items and shows the figures it showed before it quit. Nothing is saved when
// nothing moved; a clean-up during a scan is saved once the scan is over, after the scan's own.
TEST(ScanCacheState, SavedResultsFollowEveryCleanup)
{
    // One path for each list the first case empties from. The browser cache is not among the
    // shared fixtures and is added further down.
    const QUrl film = fileURL("/home/anna/Filme/Film #1 100%.MKV");
    const QUrl download = fileURL("/home/anna/Downloads/a #2.zip");
    const QUrl copy = fileURL("/home/anna/Kopie/a b.bin");
    const QUrl junk = fileURL("/home/anna/x 1.log");
    const QUrl cache = fileURL("/home/anna/.cache/mozilla/firefox/cache2");
    const QUrl npmFile = fileURL("/home/anna/.npm/_cacache #1 100%/a");
    struct Case {
        const char* what;
        std::vector<QUrl> trashed;
        bool scanning;
        bool saved;
    };
    const Case cases[] = {
        {"files of every list", {film, download, copy, junk, cache, npmFile}, false, true},
        {"one large file", {film}, false, true},
        {"nothing moved", {}, false, false},
        {"moved while a scan runs", {film}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempStore t;
        StateFixture fa;
        CleanupOutcome outcome;
        outcome.trashed = c.trashed;
        outcome.bytesFreed = 4096;
        // Reports the chosen paths as moved without touching the disk. The bytes freed are a fixed
        // 4096, unrelated to the sizes of the items.
        fa.services.cleanup = [outcome](const std::vector<CleanupItem>&, const QString&, const QString&, const QString&) {
            return outcome;
        };
        fa.services.saveScanCache = [&t](const ScanCache& doc) { t.store.saveScanCache(doc); };
        fa.services.runScan = [](AppState&, const QUrl&, QUuid, TaskHandle, std::function<void()>) {};
        AppState& a = fa.make();
        fillResults(a);
        fillStatuses(a);
        // Takes the place of the shared browser entry, which has no cache folder that could be
        // moved.
        BrowserEntry firefox;
        firefox.name = QStringLiteral("Firefox");
        firefox.bundleID = QStringLiteral("org.mozilla.firefox");
        firefox.cachePaths = {cache};
        firefox.totalCacheSize = 50'000'000;
        a.setBrowserEntries({firefox});
        if (c.scanning)
            a.startScan(kRoot);

        std::vector<CleanupItem> items;
        // Each item claims a size of 1. The free space must follow the 4096 of the outcome and not
        // the sum of these.
        for (const QUrl& url : c.trashed)
            items.emplace_back(url, 1, PathGuard::Purpose::general, std::nullopt);
        bool done = false;
        a.performCleanup(items, QStringLiteral("files"), QStringLiteral("large"), QStringLiteral("Große Dateien"),
                         [&](const CleanupOutcome&) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(settle());
        if (c.scanning) {
            // The clean-up is finished and has settled, yet nothing may be on disk while the scan
            // still runs; the save follows when the run ends below.
            EXPECT_FALSE(QFile::exists(t.store.filePath(JSONFileStore::scanCacheFile))) << "saved while the scan runs";
            a.finishScanRun(a.activeScanRunID(), ScanPhase::Kind::idle);
            ASSERT_TRUE(settle());
        }

        const auto loaded = t.store.loadScanCache(720);
        // With nothing moved no file was ever written, so there is nothing to load; the other
        // cases must have one.
        ASSERT_EQ(loaded.has_value(), c.saved);
        if (!loaded)
            continue;
        StateFixture fb;
        AppState& b = fb.make();
        ASSERT_TRUE(restoreScanCache(b, *loaded, std::nullopt, {}, fakeKnowledge));
        // Every list and figure as the window showed it before the restart.
        EXPECT_EQ(encode(*buildScanCache(b)), encode(*buildScanCache(a)));
        EXPECT_EQ(b.availableDiskSpace(), a.availableDiskSpace());
        // 100,000,000,000 bytes free before and 4096 freed: the new figure has to be in the saved
        // document and not just in the window.
        EXPECT_EQ(b.availableDiskSpace(), 100'000'000'000LL + 4096);

        // Gathers each path the restored lists still name. The npm file cannot be among them,
        // since categories come back without files; its loss shows in the category's size, which
        // the comparison of the documents covers.
        QSet<QUrl> offered;
        for (const auto& n : b.largeFiles())
            offered.insert(n->url());
        for (const auto& g : b.duplicateGroups())
            for (const auto& n : g.members())
                offered.insert(n->url());
        for (const auto& d : b.downloadEntries())
            offered.insert(d.url);
        for (const auto& j : b.junkCategories())
            for (const auto& i : j.items)
                offered.insert(i.url);
        for (const auto& e : b.browserEntries())
            for (const auto& p : e.cachePaths)
                offered.insert(p);
        for (const QUrl& url : c.trashed)
            EXPECT_FALSE(offered.contains(url)) << url.toString().toStdString();
        // One file that was never moved must still be offered. Otherwise an empty result would
        // pass the checks above.
        EXPECT_TRUE(offered.contains(fileURL("/home/anna/Filme/Ohne Endung")));
    }
}

// Every list that names a path, against what happened around one of its rows: the row's item
// moved, its folder, a folder above that, a folder whose name begins the folder's name ("Rei"
// beside "Reise"), or its folder newly protected. What lay in a moved folder leaves the list; a
// folder row above a moved item holds what is left (or, for a browser, starts over); a protected
// row stays listed but is not offered. The same in the window, after a new search and after a
// new start over the saved results.
TEST(ScanCacheState, EveryListDropsWhatMovedAndOffersNothingProtected)
{
    // The item lies in "Reise", which lies in "dev", so there is a folder to move at two levels
    // above it.
    const QString home = QStringLiteral("/home/anna/Projekte/dev");
    const QString folder = home + QStringLiteral("/Reise");
    const auto url = [](const QString& path) { return QUrl::fromLocalFile(path); };
    const auto node = [&](const QString& path, qint64 size, bool isFolder = false) {
        return FSNode::create(url(path), path.section(QLatin1Char('/'), -1), isFolder, size, {}, {});
    };
    // The folder's size includes the item's, so 5,000 less 1,000 leaves 4,000 in a folder row
    // after the item has moved.
    constexpr qint64 kItemSize = 1'000;
    constexpr qint64 kFolderSize = 5'000;

    // How a list holds a row at a path, and the row's size as shown (none: not listed).
    struct List {
        const char* what;
        QString item;                    // the row in question, inside `folder`
        bool folderRow;                  // the list also holds a row for `folder` itself
        bool folderRowStartsOver;        // such a row leaves when something inside it moved
        bool saved;                      // the list is in the saved results
        std::function<void(AppState&, const QString& item)> fill;
        std::function<std::optional<qint64>(const AppState&, const QString& path)> sizeOf;
    };
    // No value means that the path is not in the list, which is not the same as a row of size 0.
    const auto nodeSize = [](const std::vector<FSNodePtr>& nodes, const QString& path) -> std::optional<qint64> {
        for (const auto& n : nodes)
            if (n->path() == path)
                return n->size();
        return std::nullopt;
    };
    // Does for records what nodeSize does for nodes. The two functions passed in say where a
    // record keeps its path and its size.
    const auto recordSize = [](const auto& records, const QString& path, const auto& urlOf,
                               const auto& sizeOf) -> std::optional<qint64> {
        for (const auto& r : records)
            if (urlOf(r).toLocalFile() == path)
                return sizeOf(r);
        return std::nullopt;
    };
    // The size of the row at `path` in the first group that holds it.
    const auto sizeInGroups = [](const auto& groups, const QString& path, const auto& sizeIn) -> std::optional<qint64> {
        for (const auto& g : groups)
            if (auto size = sizeIn(g, path))
                return size;
        return std::nullopt;
    };
    // The project itself lies at "dev", above the target, so moving "Reise" takes the target and
    // leaves the project folder in place.
    const auto projectFind = [&](const QString& target, qint64 size) {
        ProjectFind f;
        f.id = ExtentID{Sha256Digest::of(target)};
        f.projectID = ProjectID{QStringLiteral("0f0f")};
        f.toolID = ToolID{QStringLiteral("npm")};
        f.projectURL = url(home);
        f.pattern = {QStringLiteral("package.json"), QStringLiteral("node_modules"), QStringLiteral("npm"),
                     QStringLiteral("npm.node-modules"), QStringLiteral("node_modules")};
        f.targetURL = url(target);
        f.size = size;
        return f;
    };
    const auto junkItem = [&](const QString& path, qint64 size) {
        return JunkItem{newUuid(), url(path), path.section(QLatin1Char('/'), -1), {}, QStringLiteral("logs"), RiskLevel::low, size};
    };
    const auto app = [&](const QString& path, qint64 size) {
        AppUsageInfo::Init init;
        init.url = url(path);
        init.name = path.section(QLatin1Char('/'), -1);
        init.size = size;
        return AppUsageInfo(init);
    };
    const auto package = [&](const QString& path, qint64 size) {
        HomebrewPackage p;
        p.name = path.section(QLatin1Char('/'), -1);
        p.cellarURL = url(path);
        p.sizeBytes = size;
        return p;
    };
    // The path serves as name and id as well, so the folder and the item become two separate
    // browsers. It is entered as a cache path and in a clean-up category, as both name what can be
    // moved.
    const auto browser = [&](const QString& path, qint64 size) {
        BrowserEntry b;
        b.name = path;
        b.bundleID = path;
        b.cachePaths = {url(path)};
        b.totalCacheSize = size;
        BrowserCleanupCategory cache;
        cache.key = QStringLiteral("httpCache");
        cache.paths = {url(path)};
        cache.estimatedSize = size;
        b.cleanupCategories = {cache};
        return b;
    };
    const auto similarImage = [&](const QString& path) {
        SimilarImageEntry e;
        e.id = newUuid();
        e.url = url(path);
        e.fileSize = kItemSize;
        return e;
    };
    // Two more members that lie outside "dev" and are never moved. A group that loses its item
    // still has two members, so the test sees the item go and not the whole group.
    const QString copy1 = QStringLiteral("/home/anna/Kopie/a.jpg");
    const QString copy2 = QStringLiteral("/home/anna/Kopie 2/a.jpg");
    // Each entry fills one list and reads it back by path; the loop below runs all 15 lists
    // through the five events, which makes 75 rounds. A new list that names paths needs an entry
    // here and nothing else.
    const List lists[] = {
        {"large files", folder + QStringLiteral("/film.mkv"), true, false, true,
         [&](AppState& s, const QString& item) { s.setLargeFiles({node(folder, kFolderSize, true), node(item, kItemSize)}); },
         [&](const AppState& s, const QString& p) { return nodeSize(s.largeFiles(), p); }},
        {"forgotten files", folder + QStringLiteral("/backup.tar"), false, false, true,
         [&](AppState& s, const QString& item) { s.setForgottenFiles({node(item, kItemSize)}); },
         [&](const AppState& s, const QString& p) { return nodeSize(s.forgottenFiles(), p); }},
        {"downloads", folder + QStringLiteral("/setup.zip"), true, false, true,
         [&](AppState& s, const QString& item) {
             // The folder and the item are two rows of the same list, so one event has to change
             // both in different ways.
             s.setDownloadEntries({DownloadEntry(url(folder), QStringLiteral("Reise"), kFolderSize, std::nullopt, DownloadEntry::FileType::other),
                                   DownloadEntry(url(item), QStringLiteral("setup.zip"), kItemSize, std::nullopt, DownloadEntry::FileType::archive)});
         },
         [&](const AppState& s, const QString& p) {
             return recordSize(s.downloadEntries(), p, [](const DownloadEntry& d) { return d.url; }, [](const DownloadEntry& d) { return d.size; });
         }},
        {"duplicate members", folder + QStringLiteral("/a.jpg"), false, false, true,
         [&](AppState& s, const QString& item) {
             // The folder has no row here: a duplicate group holds only files, so only the item is
             // followed.
             s.setDuplicateGroups({*DuplicateGroup::make(newUuid(), kItemSize, {node(item, kItemSize), node(copy1, kItemSize), node(copy2, kItemSize)},
                                                         QString(64, QLatin1Char('d')))});
         },
         [&](const AppState& s, const QString& p) {
             return sizeInGroups(s.duplicateGroups(), p, [&](const DuplicateGroup& g, const QString& q) { return nodeSize(g.members(), q); });
         }},
        // Read after a new search, which the stale index (or tree) answers with the item.
        {"search results", folder + QStringLiteral("/notes.txt"), false, false, true,
         [&](AppState& s, const QString& item) { s.setSearchResults({node(item, kItemSize)}); },
         [&](const AppState& s, const QString& p) { return nodeSize(s.searchResults(), p); }},
        {"project finds", folder + QStringLiteral("/node_modules"), true, false, true,
         [&](AppState& s, const QString& item) { s.setProjectFinds({projectFind(folder, kFolderSize), projectFind(item, kItemSize)}); },
         [&](const AppState& s, const QString& p) {
             return recordSize(s.projectFinds(), p, [](const ProjectFind& f) { return f.targetURL; }, [](const ProjectFind& f) { return f.size; });
         }},
        {"similar-image members", folder + QStringLiteral("/b.jpg"), false, false, false,
         [&](AppState& s, const QString& item) {
             s.setSimilarImageGroups({*SimilarImageGroup::make(newUuid(), {similarImage(item), similarImage(copy1), similarImage(copy2)})});
         },
         [&](const AppState& s, const QString& p) {
             return sizeInGroups(s.similarImageGroups(), p, [&](const SimilarImageGroup& g, const QString& q) {
                 return recordSize(g.members(), q, [](const SimilarImageEntry& e) { return e.url; }, [](const SimilarImageEntry& e) { return e.fileSize; });
             });
         }},
        {"near duplicates", folder + QStringLiteral("/Bericht (1).pdf"), false, false, false,
         [&](AppState& s, const QString& item) {
             s.setFuzzyDuplicateGroups({*FuzzyDuplicateGroup::make(newUuid(), {node(item, kItemSize), node(copy1, kItemSize), node(copy2, kItemSize)},
                                                                   FuzzyConfidence::high, 0.9, 0.9)});
         },
         [&](const AppState& s, const QString& p) {
             return sizeInGroups(s.fuzzyDuplicateGroups(), p, [&](const FuzzyDuplicateGroup& g, const QString& q) { return nodeSize(g.members(), q); });
         }},
        {"junk items", folder + QStringLiteral("/x.log"), true, false, true,
         [&](AppState& s, const QString& item) {
             s.setJunkCategories({JunkCategory{QStringLiteral("logs"), QStringLiteral("Protokolle"), QStringLiteral("doc.text"),
                                               {junkItem(folder, kFolderSize), junkItem(item, kItemSize)}}});
         },
         [&](const AppState& s, const QString& p) {
             return sizeInGroups(s.junkCategories(), p, [&](const JunkCategory& c, const QString& q) {
                 return recordSize(c.items, q, [](const JunkItem& i) { return i.url; }, [](const JunkItem& i) { return i.size; });
             });
         }},
        {"app remnants", folder + QStringLiteral("/old.plist"), true, false, true,
         [&](AppState& s, const QString& item) {
             // The remnant has a third part outside the folder, so it does not vanish when the
             // folder and the item are gone.
             s.setAppRemnants({*AppRemnant::make(newUuid(), QStringLiteral("Old App"), QStringLiteral("com.example.old"),
                                                 {node(folder, kFolderSize, true), node(item, kItemSize), node(copy1, kItemSize)},
                                                 TrustLevel::caution)});
         },
         [&](const AppState& s, const QString& p) {
             return sizeInGroups(s.appRemnants(), p, [&](const AppRemnant& r, const QString& q) { return nodeSize(r.remnants(), q); });
         }},
        {"apps", folder + QStringLiteral("/Tool.app"), true, false, true,
         [&](AppState& s, const QString& item) { s.setInstalledApps({app(folder, kFolderSize), app(item, kItemSize)}); },
         [&](const AppState& s, const QString& p) {
             return recordSize(s.installedApps(), p, [](const AppUsageInfo& a) { return a.url; }, [](const AppUsageInfo& a) { return a.size; });
         }},
        {"packages", folder + QStringLiteral("/1.24"), true, false, true,
         [&](AppState& s, const QString& item) { s.setHomebrewPackages({package(folder, kFolderSize), package(item, kItemSize)}); },
         [&](const AppState& s, const QString& p) {
             return recordSize(s.homebrewPackages(), p, [](const HomebrewPackage& k) { return k.cellarURL; },
                               [](const HomebrewPackage& k) { return k.sizeBytes; });
         }},
        // A browser item is a path of a clean-up category, at the category's size.
        {"browser items", folder + QStringLiteral("/Cache"), true, true, true,
         [&](AppState& s, const QString& item) { s.setBrowserEntries({browser(folder, kFolderSize), browser(item, kItemSize)}); },
         [&](const AppState& s, const QString& p) -> std::optional<qint64> {
             for (const auto& b : s.browserEntries())
                 for (const auto& c : b.cleanupCategories)
                     if (std::find(c.paths.begin(), c.paths.end(), QUrl::fromLocalFile(p)) != c.paths.end())
                         return c.estimatedSize;
             return std::nullopt;
         }},
        // The files of a storage source's category. Its folders stay the scanned tree's: the
        // screen shows one that lost a file by what is left in it.
        {"category files", folder + QStringLiteral("/a.o"), false, false, false,
         [&](AppState& s, const QString& item) {
             StorageSource source{QStringLiteral("dev"), QStringLiteral("dev"), QStringLiteral("hammer"), {}, QStringLiteral("dev")};
             // The category is filled with real nodes, which are not saved. That is why this list
             // is checked in the window only.
             source.categories.emplace_back(QStringLiteral("dev.build"), QStringLiteral("Build"), RiskLevel::low, TrustLevel::safe,
                                            BenefitLevel::high, std::vector<FSNodePtr>{node(folder, kFolderSize, true), node(item, kItemSize)},
                                            url(QStringLiteral("/home/anna/Projekte")));
             s.setStorageSources({source});
         },
         [&](const AppState& s, const QString& p) -> std::optional<qint64> {
             for (const auto& source : s.storageSources())
                 for (const auto& c : source.categories)
                     if (auto size = nodeSize(c.nodes, p))
                         return size;
             return std::nullopt;
         }},
        {"device backups", folder + QStringLiteral("/00008030"), true, false, false,
         [&](AppState& s, const QString& item) {
             s.setIosBackupEntries({IOSBackupEntry(url(folder), QStringLiteral("Reise"), std::nullopt, kFolderSize, std::nullopt, std::nullopt),
                                    IOSBackupEntry(url(item), QStringLiteral("iPhone"), std::nullopt, kItemSize, std::nullopt, std::nullopt)});
         },
         [&](const AppState& s, const QString& p) {
             return recordSize(s.iosBackupEntries(), p, [](const IOSBackupEntry& e) { return e.url; }, [](const IOSBackupEntry& e) { return e.size; });
         }},
    };

    // Three of these take the item away and two must not: the folder with the shorter name and the
    // protection.
    enum class Happened { itemMoved, folderMoved, folderAboveMoved, prefixSiblingMoved, folderProtected };
    struct Case {
        const char* what;
        Happened happened;
    };
    const Case cases[] = {{"the item moved", Happened::itemMoved},
                          {"its folder moved", Happened::folderMoved},
                          {"a folder above moved", Happened::folderAboveMoved},
                          {"a folder whose name begins its folder's name moved", Happened::prefixSiblingMoved},
                          {"its folder newly protected", Happened::folderProtected}};

    for (const List& list : lists) {
        for (const Case& c : cases) {
            // List and event together name the round, since a failing check is reported from the
            // shared function and would not say which one it was.
            SCOPED_TRACE(std::string(list.what) + ", " + c.what);
            TempStore t;
            SettingsStore settings{QString()};
            ExclusionList protectedFolders(settings);
            // Asks the list of protected folders on each call, so a folder added later counts at
            // once, and it covers what lies inside such a folder as well.
            const auto isProtected = [&](const QUrl& u) {
                return protectedFolders.isExcludedOrInsideNormalizedPath(standardizedPath(u.toLocalFile()));
            };
            QString moved;
            switch (c.happened) {
            case Happened::itemMoved: moved = list.item; break;
            case Happened::folderMoved: moved = folder; break;
            case Happened::folderAboveMoved: moved = home; break;
            // Two letters are cut off, so "Reise" becomes "Rei": a path with which the item's path
            // begins as text, but which is not one of its folders.
            case Happened::prefixSiblingMoved: moved = folder.left(folder.size() - 2); break;
            case Happened::folderProtected: break;
            }
            // Searches answer as a stale tree or index would: with the item.
            const QString searchedItem = list.item;
            // Answers each query with the item, whatever was searched and whatever has moved
            // since, so leaving it out is up to the state that receives the answer.
            const auto staleIndex = [searchedItem](const std::optional<Date>&, const std::optional<QUrl>&, const FileSearchQuery&, int,
                                                   const std::stop_token&) {
                return std::vector<FSNodePtr>{FSNode::createIndexed(searchedItem, kItemSize)};
            };
            StateFixture fa;
            CleanupOutcome outcome;
            outcome.trashed = {url(moved)};
            fa.services.cleanup = [outcome](const std::vector<CleanupItem>&, const QString&, const QString&, const QString&) {
                return outcome;
            };
            fa.services.saveScanCache = [&t](const ScanCache& doc) { t.store.saveScanCache(doc); };
            fa.services.isProtected = isProtected;
            fa.services.searchIndex = staleIndex;
            AppState& a = fa.make();
            // The shared results come first and one list is then replaced, so the clean-up runs
            // over a full state and not over a single row.
            fillResults(a);
            list.fill(a, list.item);
            if (c.happened == Happened::folderProtected) {
                // The screens are told at once; the saved results stay the scan's.
                protectedFolders.add(url(folder));
                // The change is reported exactly once, without a clean-up and without the lists
                // being written again.
                EXPECT_EQ(fa.changes(Field::protectedFolders, [&] { a.protectedFoldersChanged(); }), 1);
                // Saved by hand, because protecting a folder changes nothing in the results. The
                // document therefore still holds the row, and the new start has to withhold it by
                // asking for the protection.
                t.store.saveScanCache(*buildScanCache(a));
            } else {
                bool done = false;
                // The item has the size the lists show for it, but what is taken out of the lists
                // is decided by the path that moved.
                a.performCleanup({CleanupItem(url(moved), kItemSize, PathGuard::Purpose::general, std::nullopt)},
                                 QStringLiteral("large"), QStringLiteral("large"), QStringLiteral("Große Dateien"),
                                 [&](const CleanupOutcome&) { done = true; });
                ASSERT_TRUE(waitUntil([&] { return done; }));
                // Waits for the save that follows the clean-up; without it the loading below could
                // come too early.
                ASSERT_TRUE(settle());
            }
            const bool gone = c.happened == Happened::itemMoved || c.happened == Happened::folderMoved
                              || c.happened == Happened::folderAboveMoved;
            const bool protectedNow = c.happened == Happened::folderProtected;
            // The folder row: gone with its folder, and holding what is left where the item moved.
            std::optional<qint64> folderRow = kFolderSize;
            // Starts from the 5,000 of the untouched folder. Moving it or a folder above removes
            // the row; moving the item leaves 4,000, except for a browser, whose row goes. The
            // other two events keep the 5,000.
            if (c.happened == Happened::folderMoved || c.happened == Happened::folderAboveMoved)
                folderRow = std::nullopt;
            else if (c.happened == Happened::itemMoved)
                folderRow = list.folderRowStartsOver ? std::nullopt : std::optional<qint64>(kFolderSize - kItemSize);

            // A protected row must still have its size here, as protection does not remove it;
            // that it is not offered is seen from isProtected.
            const auto check = [&](const AppState& s) {
                EXPECT_EQ(list.sizeOf(s, list.item), gone ? std::nullopt : std::optional<qint64>(kItemSize));
                EXPECT_EQ(s.isProtected(url(list.item)), protectedNow);
                if (list.folderRow) {
                    EXPECT_EQ(list.sizeOf(s, folder), folderRow);
                    EXPECT_EQ(s.isProtected(url(folder)), protectedNow);
                }
            };
            {
                SCOPED_TRACE("in the window");
                check(a);
            }
            // Search results can come back after a clean-up, because the index still knows the
            // item. A second search has to leave it out again.
            if (QString(QLatin1String(list.what)) == QLatin1String("search results")) {
                SCOPED_TRACE("searched again");
                a.setSearchText(QStringLiteral("x"));
                a.searchForSearchText();
                ASSERT_TRUE(waitUntil([&] { return !a.isComputingSearch(); }));
                check(a);
            }
            // These lists are not in the document, so there is nothing about them to check after a
            // restart.
            if (!list.saved)
                continue;
            // Started again over the saved results, and searched again over the stale index.
            const auto loaded = t.store.loadScanCache(720);
            ASSERT_TRUE(loaded);
            StateFixture fb;
            fb.services.isProtected = isProtected;
            fb.services.searchIndex = staleIndex;
            AppState& b = fb.make();
            ASSERT_TRUE(restoreScanCache(b, *loaded, std::nullopt, {}, fakeKnowledge));
            // Search results are not saved as such. The new state has to search, and its only
            // knowledge of what has moved comes from the restored document.
            b.setSearchText(QStringLiteral("x"));
            b.searchForSearchText();
            ASSERT_TRUE(waitUntil([&] { return !b.isComputingSearch(); }));
            SCOPED_TRACE("after a new start");
            check(b);
        }
    }
}

// The folder above a moved folder, as a scan lists it: after node_modules (40) moved from a
// project, "dev" (47) ranks at the 7 it holds now, below a file of 10, as the same folder (its
// place, identity and what the scan found below it, which a move of it compares), also after a
// new start. A category restored without its files holds its size less what moved from it.
TEST(ScanCacheState, AFolderAboveAMovedItemRanksAtWhatIsLeft)
{
    TempStore t;
    StateFixture fa;
    fa.services.saveScanCache = [&t](const ScanCache& doc) { t.store.saveScanCache(doc); };
    // Moves the first item as far as the state is told, and reports its own size as freed, here
    // 40.
    fa.services.cleanup = [](const std::vector<CleanupItem>& items, const QString&, const QString&, const QString&) {
        CleanupOutcome outcome;
        outcome.trashed = {items.front().url};
        outcome.bytesFreed = items.front().size;
        return outcome;
    };
    AppState& a = fa.make();
    fillResults(a);

    // The sizes add up through the tree: 57 in the root is 47 for "dev" and 10 for a.iso, and 47
    // is 40 for node_modules and 7 for main.c.
    FSNodePtr root = FSNode::create(kRoot, QStringLiteral("anna"), true, 57, std::nullopt, std::nullopt);
    // The root is given an identity and a place by hand. The nodes below work out their own place
    // from it, so "dev" is expected at /home/anna/dev.
    ExpectedFile rootSeen;
    rootSeen.type = ExpectedFile::Type::folder;
    rootSeen.identity = {64, 2};
    rootSeen.volume = VolumeStamp{std::nullopt, 99};
    rootSeen.place = "/home/anna";
    root->setIdentity(rootSeen);
    // The inode also serves as the age: inode 12 changed 12 seconds before the scan. A higher
    // number is an older change, so each node can be recognised by its date.
    const auto child = [](const FSNodePtr& parent, std::string_view name, bool isFolder, qint64 size, qint64 inode) {
        FSNodePtr node = FSNode::createChild(parent.get(), name, isFolder, size, std::nullopt, std::nullopt);
        node->setDocumentIdentifier(inode);
        node->setLastChanged(kScanDate.addingSeconds(-double(inode)));
        parent->addChild(node);
        return node;
    };
    const FSNodePtr dev = child(root, "dev", true, 47, 10);
    const FSNodePtr modules = child(dev, "node_modules", true, 40, 11);
    child(modules, "left-pad.js", false, 40, 12);
    child(dev, "main.c", false, 7, 13);
    const FSNodePtr iso = child(root, "a.iso", false, 10, 14);
    for (const auto& folder : {root, dev, modules})
        folder->setListed(0);
    dev->setByteSize(4321); // the lengths of its files
    // "dev" stands first with 47 against 10, so the order after the clean-up has to be the
    // reverse.
    a.setLargeFiles({dev, iso});
    StorageSource source{QStringLiteral("dev"), QStringLiteral("dev"), QStringLiteral("hammer"), {}, QStringLiteral("dev")};
    // This category has a size but no files, so the 40 can only be taken off because the moved
    // folder lies below its root.
    source.categories.push_back(SourceCategory::restored(QStringLiteral("dev.all"), QStringLiteral("dev"), 47,
                                                         QUrl::fromLocalFile(QStringLiteral("/home/anna/dev")), RiskLevel::low,
                                                         TrustLevel::safe, BenefitLevel::high));
    a.setStorageSources({source});
    // Taken before the clean-up, as the state in which the scan saw the folder; both later rows
    // have to match it.
    const std::optional<ExpectedFile> devSeen = dev->expectedFileIfKnown();
    ASSERT_TRUE(devSeen && devSeen->place == "/home/anna/dev" && devSeen->identity.inode == 10);

    bool done = false;
    // The item carries what the scan knew of the folder, as a real clean-up would hand it over.
    a.performCleanup({CleanupItem(modules->url(), modules->size(), PathGuard::Purpose::general, modules->expectedFile())},
                     QStringLiteral("developer"), QStringLiteral("npm.node-modules"), QStringLiteral("node_modules"),
                     [&](const CleanupOutcome&) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(settle());

    const auto loaded = t.store.loadScanCache(720);
    ASSERT_TRUE(loaded);
    StateFixture fb;
    AppState& b = fb.make();
    ASSERT_TRUE(restoreScanCache(b, *loaded, std::nullopt, {}, fakeKnowledge));
    // The window and the restored state go through the same checks, so a difference between them
    // fails under its own heading.
    for (const AppState* s : {&a, &b}) {
        SCOPED_TRACE(s == &a ? "in the window" : "after a new start");
        EXPECT_EQ(pathsOf(s->largeFiles()), (std::vector<QString>{QStringLiteral("/home/anna/a.iso"), QStringLiteral("/home/anna/dev")}));
        // 47 less 40 leaves 7, which is below the 10 of the file, so the folder moves to the
        // second place.
        EXPECT_EQ(sizesOf(s->largeFiles()), (std::vector<qint64>{10, 7}));
        const FSNodePtr& row = s->largeFiles()[1];
        EXPECT_TRUE(row->isDirectory());
        // The row has a new size but is still the same folder. A later move compares this with the
        // disk, so a row made afresh without it could not be checked.
        EXPECT_EQ(row->expectedFileIfKnown(), devSeen);
        // Counted as the scan found it: node_modules, left-pad.js and main.c, although two of the
        // three have moved.
        EXPECT_EQ(row->entriesBelow(), std::optional<qint64>(3));
        // The lengths of the files stay at the scan's figure too; only the size that is shown and
        // ranked is lowered.
        EXPECT_EQ(row->byteSize(), std::optional<qint64>(4321));
        // The date is that of left-pad.js. The folder node_modules changed a second later, at 11
        // seconds before the scan, but it does not count here.
        EXPECT_EQ(row->newestChangeBelow(), kScanDate.addingSeconds(-12));
        ASSERT_EQ(s->storageSources().size(), 1u);
        // The category's saved 47 is lowered by the same 40, so list and category agree on the 7
        // that is left.
        EXPECT_EQ(s->storageSources()[0].categories[0].size(), 7);
    }
    // The scanned tree stays as the scan found it.
    EXPECT_EQ(dev->size(), 47);
}
