#include "pipeline/ScanCoordinator.h"

#include "FileSizeLimit.h"
#include "ScopedVariable.h"

#include "analysis/files/DownloadsScanner.h"
#include "analysis/files/FileCategoryScanner.h"
#include "analysis/files/FileSearchEngine.h"
#include "core/CancellationError.h"
#include "persistence/DiagnosticLogger.h"
#include "persistence/FileSearchIndexStore.h"
#include "analysis/files/HashCache.h"
#include "persistence/JSONFileStore.h"
#include "scan/ExclusionList.h"
#include "scan/SourceMapper.h"
#include "scan/TreeFixture.h"
#include "knowledge/KnowledgeBase.h"
#include "state/AppStateTestSupport.h"
#include "state/ScanCacheBuilder.h"
#include "state/ScanCacheRestorer.h"
#include "core/JsonCoding.h"
#include "platform/AppPaths.h"
#include "platform/PathNormalization.h"
#include "platform/Signpost.h"
#include "platform/StorageNotices.h"
#include "platform/UuidText.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>

using namespace drovenkel;
using namespace drovenkel::testing;
using Field = AppState::Field;

namespace {

constexpr qint64 kMiB = 1048576;

// Holds a worker thread at a chosen point until the test lets it go, and tells whether one
// has reached it.
class HoldPoint {
public:
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool entered() const
    {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

// Directory reads that stop at a gate when they reach a chosen folder, and that can claim
// sizes no test should write to disk.
class GatedAccess : public ScriptedAccess {
public:
    // Allocated bytes by path; set between scans only.
    std::map<std::string, qint64> claimedSizes;

    int readBulk(const char* path, const EntryVisitor& visit, const DirectoryFilter* statDirectory = nullptr) override
    {
        const std::string dir(path);
        const EntryVisitor claimed = [&](const DirectoryEntry& entry) {
            const auto it = claimedSizes.find(dir + "/" + std::string(entry.name));
            if (it == claimedSizes.end())
                return visit(entry);
            DirectoryEntry e = entry;
            e.hasAllocatedSize = true;
            e.allocatedSize = it->second;
            return visit(e);
        };
        return ScriptedAccess::readBulk(path, claimed, statDirectory);
    }

    GatedAccess()
    {
        onRead = [this](const char* path) {
            HoldPoint* gate = nullptr;
            {
                std::lock_guard lock(m_mutex);
                if (const auto it = m_gates.find(path); it != m_gates.end())
                    gate = it->second;
            }
            if (gate)
                gate->pass();
        };
    }
    void gateAt(const QString& path, HoldPoint* gate)
    {
        std::lock_guard lock(m_mutex);
        m_gates[path.toStdString()] = gate;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, HoldPoint*> m_gates;
};

// A state whose scans run the real pipeline over fixture folders, with the stores in a
// temporary application-support folder and the home folder at the scanned tree.
struct Pipeline {
    TreeFixture tree;
    QTemporaryDir support;
    SettingsStore settings{QString()};
    ExclusionList exclusions{settings};
    GatedAccess access;
    SourceMapper mapper{tree.root()};
    JSONFileStore::Limits limits;
    std::unique_ptr<JSONFileStore> store;
    std::unique_ptr<FileSearchIndexStore> indexStore;
    qint64 indexBudget = PersistencePolicy::maxSearchIndexBytes;
    // Where the stores write; empty: the temporary support folder.
    QString storeFolder;
    std::vector<std::unique_ptr<StateFixture>> states;
    std::vector<HoldPoint*> gates;
    int runsStarted = 0;
    int runsEnded = 0;
    // Adjusts the environment of every run.
    std::function<void(ScanCoordinator::Environment&)> adjust;

    // The user's caches folder is read by the junk phase: an empty one of the test's own, so
    // the results do not follow the real caches (which change while other programs run).
    QTemporaryDir caches;
    QByteArray savedCaches = qgetenv("XDG_CACHE_HOME");

    Pipeline()
    {
        DiagnosticLogger::shared().clear();
        qputenv("XDG_CACHE_HOME", QFile::encodeName(caches.path()));
    }

    ~Pipeline()
    {
        for (HoldPoint* g : gates)
            g->open();
        EXPECT_TRUE(waitUntil([this] { return runsEnded == runsStarted; }));
        WorkerPool::background().waitForDone();
        if (savedCaches.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", savedCaches);
    }

    HoldPoint& gate()
    {
        gates.push_back(new HoldPoint);
        ownedGates.emplace_back(gates.back());
        return *gates.back();
    }

    ScanCoordinator::Environment environment()
    {
        ScanCoordinator::Environment env;
        env.engine.access = &access;
        env.engine.exclusions = &exclusions;
        env.engine.homePath = tree.root();
        env.engine.trashPath = tree.path(QStringLiteral(".local/share/Trash"));
        env.sourceMapper = &mapper;
        env.store = store.get();
        env.searchIndexStore = indexStore.get();
        env.fileSystemCapacity = [](const QString&) { return FileSystemCapacity{1'000'000'000, 400'000'000}; };
        env.volumeIdentity = [](const QUrl&) {
            return VolumeIdentity(QStringLiteral("VOLUME-1"), QStringLiteral("Data"), std::nullopt, true);
        };
        env.isDirectBuild = true;
        if (adjust)
            adjust(env);
        return env;
    }

    // A new state over the same folders and stores, as at a new start of the application.
    AppState& make()
    {
        if (!store) {
            const QString folder = storeFolder.isEmpty() ? support.path() : storeFolder;
            store = std::make_unique<JSONFileStore>(folder, Clock{}, nullptr, limits);
            indexStore = std::make_unique<FileSearchIndexStore>(folder, indexBudget);
        }
        states.push_back(std::make_unique<StateFixture>());
        StateFixture& f = *states.back();
        // Searches run as the application's do: over the tree, or after a new start over the index.
        f.services.searchTree = [](const FSNodePtr& root, const FileSearchQuery& query, int limit, const std::stop_token& stop) {
            return FileSearchEngine::search(root, query, limit, stop);
        };
        f.services.searchIndex = [this](const std::optional<Date>& scanDate, const std::optional<QUrl>& scanRoot,
                                        const FileSearchQuery& query, int limit, const std::stop_token& stop) {
            const std::optional<FileSearchIndex> index = indexStore->load(scanDate, scanRoot);
            if (!index)
                throw FileSearchError::indexUnavailable();
            return FileSearchEngine::searchIndex(index->entries, query, limit, stop);
        };
        f.services.runScan = [this](AppState& state, const QUrl& folder, QUuid runID, TaskHandle task,
                                    std::function<void()> done) {
            ++runsStarted;
            auto* coordinator = new ScanCoordinator(environment());
            coordinator->run(folder, state, runID, std::move(task), [this, done] {
                ++runsEnded;
                done();
            });
        };
        return f.make();
    }

    void start(const QString& folder = {}) { states.back()->state->startScan(QUrl::fromLocalFile(folder.isEmpty() ? tree.root() : folder)); }

    // While `hold` is set, each run that starts waits at `gate` right after its first publication.
    void holdAfterFirstPublicationWhile(const bool& hold, HoldPoint& gate)
    {
        adjust = [&hold, &gate](ScanCoordinator::Environment& env) {
            if (hold)
                env.beforePostScanAnalysis = [&gate](std::stop_token) { gate.pass(); };
        };
    }

    bool waitForEnd(int ended) { return waitUntil([this, ended] { return runsEnded >= ended; }); }

    bool scan()
    {
        const int before = runsEnded;
        start();
        return waitForEnd(before + 1);
    }

    // Some files, two with the same content, and a cache folder the mapper knows.
    void populate()
    {
        tree.file(QStringLiteral("docs/report.pdf"), 20000);
        tree.file(QStringLiteral("media/a.mov"), 2 * kMiB);
        tree.file(QStringLiteral("media/copy-of-a.mov"), 2 * kMiB);
        tree.file(QStringLiteral(".npm/_cacache/content/blob"), 8192);
        tree.mkdir(QStringLiteral("empty"));
    }

    std::vector<StorageSnapshot2> storedSnapshots() const { return store->loadSnapshots2(90); }

    // Index files written ahead that never became the index.
    QStringList preparedLeftovers() const
    {
        return QDir(support.path()).entryList({QStringLiteral("*.prepared-*")}, QDir::Files | QDir::Hidden);
    }

    using Clock = JSONFileStore::Clock;

private:
    std::vector<std::unique_ptr<HoldPoint>> ownedGates;
};

ScanCache cacheOf(Date scanDate, QUrl scanRoot)
{
    ScanCache cache;
    cache.scanDate = scanDate;
    cache.scanRoot = std::move(scanRoot);
    return cache;
}

std::vector<DiagnosticEvent> errorsWith(const QString& key)
{
    std::vector<DiagnosticEvent> out;
    for (const auto& e : DiagnosticLogger::shared().events(DiagnosticLevel::error))
        if (e.context.contains(key))
            out.push_back(e);
    return out;
}

QStringList labels(const std::vector<ScanPhaseMetric>& metrics)
{
    QStringList out;
    for (const auto& m : metrics)
        out << m.label;
    return out;
}

const ScanPhaseMetric* metric(const ScanRunMetrics& metrics, const char* label)
{
    for (const auto& m : metrics.phases)
        if (m.label == QString::fromUtf8(label))
            return &m;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- a whole run

TEST(ScanCoordinator, ARunPublishesItsResultsPersistsThemAndEndsComplete)
{
    Pipeline p;
    p.populate();
    AppState& s = p.make();
    // A find of an earlier scan does not survive this one's publications.
    ProjectFind earlier;
    earlier.targetURL = QUrl::fromLocalFile(QStringLiteral("/earlier/node_modules"));
    earlier.size = 10;
    s.setProjectFinds({earlier});
    ASSERT_TRUE(p.scan());

    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::complete);
    EXPECT_FALSE(s.activeScanRunID());
    EXPECT_FALSE(s.scanTask());
    EXPECT_FALSE(s.lastError());
    EXPECT_TRUE(s.projectFinds().empty());

    // The tree and what was read from it.
    ASSERT_TRUE(s.scanRootNode());
    EXPECT_EQ(s.scanRootNode()->path(), p.tree.root());
    EXPECT_EQ(s.lastScanRoot(), QUrl::fromLocalFile(p.tree.root()));
    EXPECT_TRUE(s.lastScanDate());
    EXPECT_FALSE(s.cacheDate());
    EXPECT_EQ(s.scanProgress().filesScanned, 4);
    QStringList map;
    for (const auto& n : s.storageMapRootNodes())
        map << n->name();
    EXPECT_EQ(map, (QStringList{QStringLiteral("media"), QStringLiteral("docs"), QStringLiteral(".npm")}));
    EXPECT_TRUE(std::any_of(s.largeFiles().begin(), s.largeFiles().end(),
                            [](const FSNodePtr& n) { return n->name() == QLatin1String("a.mov"); }));
    EXPECT_EQ(s.totalDiskCapacity(), 1'000'000'000);
    EXPECT_EQ(s.availableDiskSpace(), 400'000'000);
    // The applications phase ran and says whether its folders could be read.
    EXPECT_TRUE(s.installedAppsStatus());

    // Sources and their recommendation.
    ASSERT_EQ(s.storageSources().size(), 1u);
    EXPECT_EQ(s.storageSources()[0].id, QStringLiteral("npm"));
    ASSERT_EQ(s.recommendations().size(), 1u);
    EXPECT_EQ(s.recommendations()[0].category().id, QStringLiteral("npm.cache"));
    // The npm cache belongs to the tool as a whole; the package phase says Homebrew is absent.
    const auto accounting = s.developerAccounting();
    ASSERT_EQ(accounting.sharedResources.size(), 1u);
    EXPECT_EQ(accounting.sharedResources[0].toolID.rawValue, QStringLiteral("npm"));
    EXPECT_TRUE(s.homebrewStatus());

    // Duplicates: one group, both copies as candidates, their digests kept for the next scan.
    ASSERT_EQ(s.duplicateGroups().size(), 1u);
    EXPECT_EQ(s.fuzzySearchCandidates().size(), 2u);
    EXPECT_EQ(s.exactDuplicateHashes().size(), 1);
    const HashCache hashes = p.store->loadHashCache();
    EXPECT_EQ(hashes.entries.size(), 2);

    // The metrics: the run's own steps around both groups of phases.
    ASSERT_TRUE(s.lastScanMetrics());
    EXPECT_EQ(labels(s.lastScanMetrics()->phases),
              (QStringList{QStringLiteral("Traversal"), QStringLiteral("Mapping"), QStringLiteral("Empfehlungen"),
                           QStringLiteral("Kategorien"), QStringLiteral("Vergessene Dateien"),
                           QStringLiteral("Große Dateien"), QStringLiteral("Projekte"), QStringLiteral("VMs"),
                           QStringLiteral("Kernprojektionen"), QStringLiteral("Duplikate"), QStringLiteral("App-Reste"),
                           QStringLiteral("Apps"), QStringLiteral("Browser"), QStringLiteral("Downloads"),
                           QStringLiteral("Homebrew"), QStringLiteral("Datenmüll"), QStringLiteral("Software-Updates")}));
    EXPECT_EQ(metric(*s.lastScanMetrics(), "Traversal")->itemCount, 4);
    EXPECT_EQ(metric(*s.lastScanMetrics(), "Duplikate")->itemCount, 1);
    EXPECT_EQ(metric(*s.lastScanMetrics(), "Große Dateien")->resultStatus, ScanPhaseResultStatus::completed);
    // The browser phase publishes its list together with what it could look at.
    EXPECT_EQ(metric(*s.lastScanMetrics(), "Browser")->resultStatus, ScanPhaseResultStatus::completed);
    EXPECT_TRUE(s.browserStatus());
    EXPECT_EQ(metric(*s.lastScanMetrics(), "Projekte")->resultStatus, ScanPhaseResultStatus::completed);
    EXPECT_EQ(s.lastScanMetrics()->filesScanned, 4);

    // History: one snapshot, stored and in the state, nothing to compare with yet.
    ASSERT_TRUE(s.latestSnapshot2());
    EXPECT_EQ(s.latestSnapshot2()->diskCapacity, 1'000'000'000);
    EXPECT_EQ(s.latestSnapshot2()->diskAvailable, 400'000'000);
    EXPECT_FALSE(s.latestSnapshot2()->scanRoot);
    EXPECT_EQ(s.latestSnapshot2()->packID, QStringLiteral("drovenkel.core"));
    ASSERT_TRUE(s.currentCoverage());
    EXPECT_TRUE(s.currentCoverage()->volumeIdentity);
    EXPECT_EQ(s.currentCoverage()->totalBytes, s.latestSnapshot2()->totalBytes);
    EXPECT_EQ(s.historicalSnapshots2().size(), 1u);
    EXPECT_EQ(s.changeSummaryUnavailableReason(), ScanChangeSummary::Unavailability::noComparableSnapshot);
    EXPECT_EQ(p.storedSnapshots().size(), 1u);
    EXPECT_FALSE(s.currentObservations().empty());
    EXPECT_FALSE(s.currentKnowledgeObjects().empty());
    EXPECT_TRUE(s.currentForecast());

    // The search index of this scan, and the log reloaded into the state.
    const auto index = p.indexStore->load(s.lastScanDate(), s.lastScanRoot());
    ASSERT_TRUE(index);
    EXPECT_EQ(index->entries.size(), 4u);
    EXPECT_TRUE(p.preparedLeftovers().isEmpty());
    EXPECT_FALSE(s.diagnosticEvents().empty());
    EXPECT_TRUE(errorsWith(QStringLiteral("operation")).empty());

    // A second scan of the same folder adds a snapshot that has an earlier one to compare with.
    ASSERT_TRUE(p.scan());
    EXPECT_EQ(p.storedSnapshots().size(), 2u);
    EXPECT_EQ(s.historicalSnapshots2().size(), 2u);
    EXPECT_EQ(s.historicalSnapshots2()[0].id, s.latestSnapshot2()->id);
    EXPECT_FALSE(s.changeSummaryUnavailableReason());
}

TEST(ScanCoordinator, VirtualMachinesFoundInTheTreeReachTheStateAndTheScanCache)
{
    Pipeline p;
    p.populate();
    // The providers' default folders here: VirtualBox's machine folder, with its settings in
    // the configuration folder, and libvirt's image folder.
    p.tree.file(QStringLiteral("VirtualBox VMs/Box/Box.vbox"), 600);
    p.tree.file(QStringLiteral("VirtualBox VMs/Box/Box.vdi"), 64 * 1024);
    p.tree.file(QStringLiteral(".config/VirtualBox/VirtualBox.xml"), 900);
    // A real copy-on-write image from the system's own tool.
    p.tree.mkdir(QStringLiteral(".local/share/libvirt/images"));
    const QString image = p.tree.path(QStringLiteral(".local/share/libvirt/images/disk.qcow2"));
    QProcess tool;
    tool.start(QStringLiteral("qemu-img"), {QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-f"),
                                            QStringLiteral("qcow2"), image, QStringLiteral("64M")});
    ASSERT_TRUE(tool.waitForFinished(30000)) << "qemu-img (package qemu-utils) is needed";
    ASSERT_EQ(tool.exitCode(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(image).constData(), &st), 0);

    AppState& s = p.make();
    ASSERT_TRUE(p.scan());
    const VMInventory& inventory = s.vmInventory();
    ASSERT_EQ(inventory.machines.size(), 1u);
    const VirtualMachine& box = inventory.machines[0];
    EXPECT_EQ(box.provider, VMProvider::virtualBox);
    EXPECT_EQ(box.package->url, QUrl::fromLocalFile(p.tree.path(QStringLiteral("VirtualBox VMs/Box"))));
    ASSERT_EQ(box.disks.size(), 1u);
    EXPECT_EQ(box.disks[0].format, VirtualDiskFormat::vdi);

    ASSERT_EQ(inventory.unassignedDisks.size(), 1u);
    const VirtualDisk& disk = inventory.unassignedDisks[0];
    EXPECT_EQ(disk.format, VirtualDiskFormat::qcow2);
    EXPECT_EQ(disk.storage->allocatedSize, qint64(st.st_blocks) * 512) << "the space the image occupies";
    EXPECT_GT(*disk.storage->allocatedSize, 0);
    EXPECT_LT(*disk.storage->allocatedSize, 64 * kMiB) << "not what the guest sees";
    EXPECT_FALSE(disk.virtualCapacity) << "discovery reads no image header";
    EXPECT_EQ(metric(*s.lastScanMetrics(), "VMs")->itemCount, 1);
    EXPECT_EQ(metric(*s.lastScanMetrics(), "VMs")->resultStatus, ScanPhaseResultStatus::completed);

    ASSERT_EQ(s.vmEntries().size(), 1u);
    EXPECT_EQ(s.vmEntries()[0].name, QStringLiteral("Box"));
    EXPECT_EQ(s.vmEntries()[0].vmType, VMType::virtualBox);
    EXPECT_EQ(s.vmEntries()[0].size, box.allocatedSize());

    // The scan cache keeps the inventory; a new start restores it.
    const auto cache = p.store->loadScanCache(720);
    ASSERT_TRUE(cache && cache->vmInventory);
    EXPECT_EQ(cache->vmInventory->machines.size(), 1u);
    EXPECT_EQ(cache->vmInventory->unassignedDisks.size(), 1u);
    AppState& again = p.make();
    bool restored = false;
    restoreScanCacheAtStartup(again, *p.store, [](const QString& id) { return KnowledgeBase::shared().object(id); },
                              [&] { restored = true; });
    ASSERT_TRUE(waitUntil([&] { return restored; }));
    EXPECT_EQ(again.vmInventory(), *cache->vmInventory);
    ASSERT_EQ(again.vmInventory().machines.size(), 1u);
    EXPECT_EQ(again.vmInventory().machines[0].id, box.id);
    EXPECT_EQ(again.vmEntries().size(), 1u);
}

// What a second start of the application sees: the last results restored from the scan
// cache, and a scan that then has the earlier snapshot to compare with.
TEST(ScanCoordinator, ANewStartRestoresTheLastRunAndTheNextScanComparesWithIt)
{
    Pipeline p;
    p.populate();
    AppState& first = p.make();
    ASSERT_TRUE(p.scan());
    ASSERT_TRUE(QFile::exists(p.store->filePath(JSONFileStore::scanCacheFile)));

    AppState& again = p.make();
    bool restored = false;
    restoreScanCacheAtStartup(again, *p.store, [](const QString& id) { return KnowledgeBase::shared().object(id); },
                              [&] { restored = true; });
    ASSERT_TRUE(waitUntil([&] { return restored; }));
    EXPECT_TRUE(again.isShowingCachedResults());
    EXPECT_EQ(again.lastScanRoot(), first.lastScanRoot());
    ASSERT_TRUE(again.cacheDate());
    EXPECT_LT(std::abs(again.cacheDate()->secondsSince(*first.lastScanDate())), 1.0);
    QStringList firstLarge, restoredLarge;
    for (const auto& n : first.largeFiles())
        firstLarge << n->path();
    for (const auto& n : again.largeFiles())
        restoredLarge << n->path();
    EXPECT_EQ(restoredLarge, firstLarge);
    ASSERT_EQ(again.storageSources().size(), 1u);
    EXPECT_EQ(again.storageSources()[0].totalSize(), first.storageSources()[0].totalSize());
    EXPECT_EQ(again.recommendations().size(), first.recommendations().size());
    EXPECT_EQ(again.duplicateGroups().size(), 1u);
    EXPECT_EQ(again.historicalSnapshots2().size(), 1u);

    ASSERT_TRUE(p.scan());
    EXPECT_FALSE(again.cacheDate());
    EXPECT_EQ(p.storedSnapshots().size(), 2u);
    ASSERT_EQ(again.historicalSnapshots2().size(), 2u);
    EXPECT_FALSE(again.changeSummaryUnavailableReason());
}

// A scan of a folder whose npm cache grew: the history compares it with the earlier scan and
// publishes what changed; a new start shows the same without scanning.
TEST(ScanCoordinator, ASecondScanOfAChangedFolderPublishesTheHistoryAndANewStartShowsIt)
{
    Pipeline p;
    p.populate();
    const std::string blob = p.tree.path(QStringLiteral(".npm/_cacache/content/blob")).toStdString();
    p.access.claimedSizes[blob] = 3'000'000'000;
    AppState& s = p.make();
    ASSERT_TRUE(p.scan());

    const auto rules = [](const std::vector<Insight>& insights) {
        QStringList out;
        for (const auto& i : insights)
            out << i.ruleID;
        return out;
    };
    const auto tags = [](const std::vector<ThematicCollection>& collections) {
        QStringList out;
        for (const auto& c : collections)
            out << c.tag;
        return out;
    };
    EXPECT_EQ(rules(s.currentInsights()), QStringList{"dominant"});
    EXPECT_FALSE(s.currentChangeSummary());
    EXPECT_EQ(s.changeSummaryUnavailableReason(), ScanChangeSummary::Unavailability::noComparableSnapshot);
    EXPECT_TRUE(s.currentGrowthRecords().empty());
    const QStringList npmTags{"development", "cache", "regenerable", "package-manager"};
    EXPECT_EQ(tags(s.currentCollections()), npmTags);
    EXPECT_TRUE(s.personalInsights().empty()); // two scans hours apart are no history yet

    // The first scan as if it had run two hours ago: stored time stamps keep whole seconds,
    // and two scans within one second are one moment.
    StorageSnapshot2 earlier = p.storedSnapshots().at(0);
    earlier.timestamp = earlier.timestamp.addingSeconds(-7200);
    p.store->saveSnapshot2(earlier);
    p.access.claimedSizes[blob] = 5'000'000'000;
    ASSERT_TRUE(p.scan());
    ASSERT_TRUE(s.currentChangeSummary());
    EXPECT_FALSE(s.changeSummaryUnavailableReason());
    const auto& summary = *s.currentChangeSummary();
    const auto grown = summary.grewRecords();
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_EQ(grown[0].objectID, "npm.cache");
    EXPECT_EQ(grown[0].deltaBytes, 2'000'000'000);
    EXPECT_NE(grown[0].objectDisplayName, "npm.cache"); // named by the knowledge base
    EXPECT_EQ(s.currentGrowthRecords().size(), summary.records.size());
    EXPECT_EQ(rules(s.currentInsights()), (QStringList{"dominant", "grew"}));
    EXPECT_EQ(s.currentInsights()[1].deltaBytes, 2'000'000'000);
    ASSERT_EQ(s.currentHotspots().size(), 1u);
    EXPECT_EQ(s.currentHotspots()[0].objectID, "npm.cache");
    EXPECT_NEAR(static_cast<double>(s.currentHotspots()[0].dailyRateBytes), 24'000'000'000.0, 1e8);
    EXPECT_EQ(s.currentCollections().at(1).totalBytes, 5'000'000'000);

    AppState& again = p.make();
    bool restored = false;
    restoreScanCacheAtStartup(again, *p.store, [](const QString& id) { return KnowledgeBase::shared().object(id); },
                              [&] { restored = true; });
    ASSERT_TRUE(waitUntil([&] { return restored; }));
    ASSERT_TRUE(again.latestSnapshot2());
    EXPECT_EQ(again.latestSnapshot2()->id, s.latestSnapshot2()->id);
    ASSERT_TRUE(again.currentChangeSummary());
    EXPECT_FALSE(again.changeSummaryUnavailableReason());
    EXPECT_EQ(again.currentChangeSummary()->grewRecords().at(0).deltaBytes, 2'000'000'000);
    EXPECT_EQ(again.currentGrowthRecords().size(), s.currentGrowthRecords().size());
    EXPECT_EQ(rules(again.currentInsights()), rules(s.currentInsights()));
    EXPECT_EQ(again.currentHotspots().size(), 1u);
    EXPECT_EQ(tags(again.currentCollections()), npmTags);
    EXPECT_EQ(again.currentCollections().at(1).totalBytes, 5'000'000'000);
}

TEST(ScanCoordinator, TheSearchIndexIsDeletedWhenSwitchedOff)
{
    Pipeline p;
    p.populate();
    AppState& s = p.make();
    ASSERT_TRUE(p.scan());
    ASSERT_TRUE(QFile::exists(p.indexStore->filePath()));
    s.setPersistentSearchIndexEnabled(false);
    ASSERT_TRUE(p.scan());
    EXPECT_FALSE(QFile::exists(p.indexStore->filePath()));
}

// The search of the old tree ends with it: a screen shows neither its text nor its hits, nor
// "nothing found" for a search of the new tree that never ran, and a search still running
// never answers.
TEST(ScanCoordinator, ANewScanEndsTheSearchOfTheOldTree)
{
    Pipeline p;
    p.populate();
    AppState& s = p.make();
    ASSERT_TRUE(p.scan());
    s.setSearchText(QStringLiteral("report"));
    ASSERT_TRUE(s.scanRootNode());
    s.setSearchResults({s.scanRootNode()});
    s.setFileSearchHasRun(true);
    s.setSearchError(FileSearchError::indexUnavailable());
    s.setGlobalSearchResults({GlobalSearchResult(AppSection::largeFiles)});
    const TaskHandle running = TaskHandle::create();
    s.setSearchTask(running);
    s.setIsComputingSearch(true);

    p.start();
    EXPECT_TRUE(running.isCancelled());
    EXPECT_FALSE(s.isComputingSearch());
    EXPECT_EQ(s.searchText(), QString());
    EXPECT_TRUE(s.searchResults().empty());
    EXPECT_FALSE(s.fileSearchHasRun());
    EXPECT_FALSE(s.searchError());
    EXPECT_TRUE(s.globalSearchResults().empty());
    ASSERT_TRUE(p.waitForEnd(2));
}

TEST(ScanCoordinator, ProgressReachesTheStateInOrderAndNeverAfterTheWalk)
{
    Pipeline p;
    for (int i = 0; i < 30; ++i)
        p.tree.file(QStringLiteral("d%1/f").arg(i), 100);
    double now = 0;
    std::mutex clockMutex;
    p.adjust = [&](ScanCoordinator::Environment& env) {
        // Every directory finished is a report.
        env.engine.clock = [&] {
            std::lock_guard lock(clockMutex);
            return now += 1.0;
        };
    };
    AppState& s = p.make();
    std::vector<ScanPhase::Kind> phases;
    std::vector<qint64> files;
    QObject::connect(&s, &AppState::changed, [&](Field field) {
        if (field == Field::scanPhase)
            phases.push_back(s.scanPhase().kind());
        if (field == Field::scanProgress)
            files.push_back(s.scanProgress().filesScanned);
    });
    ASSERT_TRUE(p.scan());

    EXPECT_GT(files.size(), 2u);
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
    EXPECT_EQ(files.back(), 30);
    const auto mapping = std::find(phases.begin(), phases.end(), ScanPhase::Kind::mapping);
    ASSERT_NE(mapping, phases.end());
    EXPECT_EQ(std::find(mapping, phases.end(), ScanPhase::Kind::scanning), phases.end());
    EXPECT_EQ(phases.back(), ScanPhase::Kind::complete);
}

// ---------------------------------------------------------------- cancellation

TEST(ScanCoordinator, CancelDuringTheWalkKeepsEarlierResultsAndEndsIdle)
{
    Pipeline p;
    p.populate();
    HoldPoint& gate = p.gate();
    AppState& s = p.make();
    ASSERT_TRUE(p.scan()); // an earlier result in the state
    const auto earlierDate = s.lastScanDate();
    const auto earlierLarge = s.largeFiles();
    const qint64 npmSize = s.storageSources().at(0).totalSize();
    const size_t snapshots = p.storedSnapshots().size();

    p.access.gateAt(p.tree.root(), &gate);
    p.start();
    ASSERT_TRUE(waitUntil([&] { return gate.entered(); }));
    s.cancelScan();
    gate.open();
    ASSERT_TRUE(p.waitForEnd(2));

    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::idle);
    EXPECT_FALSE(s.activeScanRunID());
    EXPECT_FALSE(s.lastError());
    EXPECT_EQ(s.lastScanDate(), earlierDate);
    EXPECT_EQ(s.largeFiles(), earlierLarge);
    // The sources keep their sizes but let go of the old tree.
    ASSERT_EQ(s.storageSources().size(), 1u);
    EXPECT_EQ(s.storageSources()[0].totalSize(), npmSize);
    EXPECT_TRUE(s.storageSources()[0].categories[0].nodes.empty());
    EXPECT_FALSE(s.scanRootNode());
    EXPECT_TRUE(s.storageMapRootNodes().empty());
    EXPECT_EQ(p.storedSnapshots().size(), snapshots);
}

TEST(ScanCoordinator, CancelDuringTheFirstWalkRestoresTheScanCache)
{
    for (const bool cacheStored : {true, false}) {
        SCOPED_TRACE(cacheStored ? "cache stored" : "no cache");
        Pipeline p;
        p.populate();
        HoldPoint& gate = p.gate();
        struct Restore {
            int calls = 0;
            QUrl root;
            std::optional<QUuid> runID;
        } restore;
        p.adjust = [&](ScanCoordinator::Environment& env) {
            env.restoreScanCache = [&](AppState&, const ScanCache& cache, std::optional<QUuid> runID,
                                       std::vector<StorageSnapshot2>) {
                ++restore.calls;
                restore.root = cache.scanRoot;
                restore.runID = runID;
                return true;
            };
        };
        AppState& s = p.make();
        const QUrl cachedRoot = QUrl::fromLocalFile(QStringLiteral("/earlier/scan"));
        if (cacheStored)
            p.store->saveScanCache(cacheOf(Date::now(), cachedRoot));

        p.access.gateAt(p.tree.root(), &gate);
        p.start();
        const auto runID = s.activeScanRunID();
        ASSERT_TRUE(waitUntil([&] { return gate.entered(); }));
        s.cancelScan();
        gate.open();
        ASSERT_TRUE(p.waitForEnd(1));

        EXPECT_EQ(restore.calls, cacheStored ? 1 : 0);
        if (cacheStored) {
            EXPECT_EQ(restore.root, cachedRoot);
            EXPECT_EQ(restore.runID, runID);
        }
        EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::idle);
        EXPECT_FALSE(s.activeScanRunID());
    }
}

TEST(ScanCoordinator, CancelAfterTheFirstPublicationKeepsItAndEndsComplete)
{
    Pipeline p;
    p.populate();
    HoldPoint& gate = p.gate();
    bool holdAfterPublication = false;
    p.holdAfterFirstPublicationWhile(holdAfterPublication, gate);
    AppState& s = p.make();
    ASSERT_TRUE(p.scan());
    const auto earlierGroups = s.duplicateGroups();
    ASSERT_EQ(earlierGroups.size(), 1u);
    const Date earlierCacheDate = Date::now();
    s.setCacheDate(earlierCacheDate); // as if the earlier results had come from the cache
    ASSERT_EQ(p.store->loadHashCache().entries.size(), 2);
    const size_t snapshots = p.storedSnapshots().size();
    const auto earlierDate = s.lastScanDate();
    const FSNodePtr earlierRoot = s.scanRootNode();

    p.tree.file(QStringLiteral("media/third.mov"), 2 * kMiB);
    holdAfterPublication = true;
    p.start();
    ASSERT_TRUE(waitUntil([&] { return gate.entered(); }));
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::complete);
    s.cancelScan();
    gate.open();
    ASSERT_TRUE(p.waitForEnd(2));

    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::complete);
    EXPECT_FALSE(s.activeScanRunID());
    // The first publication stays ...
    ASSERT_TRUE(s.scanRootNode());
    EXPECT_NE(s.scanRootNode(), earlierRoot);
    EXPECT_NE(s.lastScanDate(), earlierDate);
    EXPECT_TRUE(std::any_of(s.largeFiles().begin(), s.largeFiles().end(),
                            [](const FSNodePtr& n) { return n->name() == QLatin1String("third.mov"); }));
    // ... while the duplicates, the cache date and the history are still the earlier scan's.
    ASSERT_EQ(s.duplicateGroups().size(), 1u);
    EXPECT_EQ(s.duplicateGroups()[0].id(), earlierGroups[0].id());
    EXPECT_EQ(s.cacheDate(), earlierCacheDate);
    EXPECT_EQ(p.storedSnapshots().size(), snapshots);
    // The index written ahead is dropped once its hand-back reaches the event loop, which
    // may be after the run has ended.
    WorkerPool::background().waitForDone();
    EXPECT_TRUE(waitUntil([&] { return p.preparedLeftovers().isEmpty(); }));
    // The duplicate search did not run, so the third file's digest was never stored.
    EXPECT_EQ(p.store->loadHashCache().entries.size(), 2);
}

namespace {

// The deep analyses of one run, each finding one entry named after the run: "run-1", "run-2", …
std::vector<AnyScanAnalysisPhase> namedDeepPhases(int run)
{
    using P = ScanAnalysisPayload;
    const QString name = QStringLiteral("run-%1").arg(run);
    const auto phase = [](const char* id, P value) {
        AnyScanAnalysisPhase p;
        p.id = QString::fromLatin1(id);
        p.label = p.id;
        p.executionClass = ScanAnalysisExecutionClass::localMetadata;
        p.isEnabled = [] { return true; };
        p.fallback = value;
        p.operation = [value = std::move(value)](const ScanAnalysisContext&, const std::stop_token&) { return value; };
        return p;
    };
    const SourceStatus ok = SourceStatus::available();
    AppUsageInfo::Init app;
    app.name = name;
    app.url = QUrl::fromLocalFile(QStringLiteral("/Applications/") + name + QStringLiteral(".app"));
    HomebrewPackage package;
    package.name = name;
    BrowserEntry browser;
    browser.name = name;
    JunkCategory junk{name, QStringLiteral("junk.category.logs"), QStringLiteral("doc"), {}};
    junk.items.push_back({newUuid(), QUrl::fromLocalFile(QStringLiteral("/cache/") + name), name, {}, name, RiskLevel::low, 10});
    return {
        phase("app-remnants", P::AppRemnants{{*AppRemnant::make(newUuid(), name, QStringLiteral("com.example.") + name, {}, TrustLevel::review)}, ok}),
        phase("junk", P::Junk{{junk}, {{name, junk.displayName, junk.sfSymbol, ok}}}),
        phase("apps", P::Apps{{AppUsageInfo(app)}, false, ok}),
        phase("homebrew", P::Homebrew{{package}, ok}),
        phase("browser", P::Browsers{{browser}, ok}),
        phase("downloads", P::Downloads{{DownloadEntry(QUrl::fromLocalFile(QStringLiteral("/dl/") + name), name, 1, std::nullopt,
                                                       DownloadEntry::FileType::other)},
                                        ok}),
        phase("software-updates", P::SoftwareUpdates{{SoftwareUpdate{name, name, QStringLiteral("1"), 1, false, false}}, ok}),
    };
}

// One list of the later phases as the state holds it: the name of its first entry (empty when
// there is none) and its status (a junk list's first category status).
struct LaterList {
    const char* name;
    bool readFromTree; // else from the home folder or the system
    std::function<QString(const AppState&)> first;
    std::function<std::optional<SourceStatus>(const AppState&)> status;
};

const std::vector<LaterList>& laterLists()
{
    static const std::vector<LaterList> lists{
        {"duplicates", true,
         [](const AppState& s) { return s.duplicateGroups().empty() ? QString() : s.duplicateGroups().front().members().front()->name(); },
         [](const AppState& s) { return s.duplicatesStatus(); }},
        {"downloads", true, [](const AppState& s) { return s.downloadEntries().empty() ? QString() : s.downloadEntries().front().name; },
         [](const AppState& s) { return s.downloadsStatus(); }},
        {"app remnants", false, [](const AppState& s) { return s.appRemnants().empty() ? QString() : s.appRemnants().front().appName(); },
         [](const AppState& s) { return s.appRemnantsStatus(); }},
        {"junk", false, [](const AppState& s) { return s.junkCategories().empty() ? QString() : s.junkCategories().front().id; },
         [](const AppState& s) {
             return s.junkStatuses().empty() ? std::nullopt : std::optional<SourceStatus>(s.junkStatuses().front().status);
         }},
        {"installed apps", false, [](const AppState& s) { return s.installedApps().empty() ? QString() : s.installedApps().front().name; },
         [](const AppState& s) { return s.installedAppsStatus(); }},
        {"packages", false, [](const AppState& s) { return s.homebrewPackages().empty() ? QString() : s.homebrewPackages().front().name; },
         [](const AppState& s) { return s.homebrewStatus(); }},
        {"browsers", false, [](const AppState& s) { return s.browserEntries().empty() ? QString() : s.browserEntries().front().name; },
         [](const AppState& s) { return s.browserStatus(); }},
        {"software updates", false,
         [](const AppState& s) { return s.softwareUpdates().empty() ? QString() : s.softwareUpdates().front().title; },
         [](const AppState& s) { return s.softwareUpdatesStatus(); }},
    };
    return lists;
}

} // namespace

// A scan cancelled between its two publications: what the later phases read from the scanned
// tree belongs to the folder scanned before, so after a scan of another folder those lists are
// empty and not checked; what they read from the home folder and the system stays, as it does
// after a scan of the same folder. Without any earlier scan nothing is there to keep: not checked.
TEST(ScanCoordinator, ACancelBetweenThePublicationsKeepsWhatIsNotReadFromTheFolder)
{
    enum class Before { sameFolder, otherFolder, noScan };
    for (const Before before : {Before::sameFolder, Before::otherFolder, Before::noScan}) {
        const char* column = before == Before::sameFolder ? "same folder" : before == Before::otherFolder ? "other folder" : "no scan";
        Pipeline p;
        for (int i = 0; i < 3; ++i) { // three pairs of copies
            p.tree.file(QStringLiteral("a/one-%1.bin").arg(i), 2 * kMiB + i);
            p.tree.file(QStringLiteral("a/two-%1.bin").arg(i), 2 * kMiB + i);
        }
        for (int i = 0; i < 3; ++i) // all different
            p.tree.file(QStringLiteral("b/single-%1.bin").arg(i), 2 * kMiB + 10 + i);
        HoldPoint& gate = p.gate();
        bool holdAfterPublication = false;
        int run = 0;
        p.adjust = [&](ScanCoordinator::Environment& env) {
            const int thisRun = ++run;
            env.deepAnalysisPhases = [thisRun] { return namedDeepPhases(thisRun); };
            if (holdAfterPublication)
                env.beforePostScanAnalysis = [&gate](std::stop_token) { gate.pass(); };
        };
        AppState& s = p.make();
        int ended = 0;
        if (before != Before::noScan) {
            p.start(p.tree.path(QStringLiteral("a")));
            ASSERT_TRUE(p.waitForEnd(++ended)) << column;
            ASSERT_EQ(s.duplicateGroups().size(), 3u) << column;
            s.setCacheDate(Date::now()); // as if folder a's results had come from the cache
        }

        const QString folder = p.tree.path(before == Before::sameFolder ? QStringLiteral("a") : QStringLiteral("b"));
        holdAfterPublication = true;
        p.start(folder);
        ASSERT_TRUE(waitUntil([&] { return gate.entered(); })) << column;
        s.cancelScan();
        gate.open();
        ASSERT_TRUE(p.waitForEnd(++ended)) << column;

        EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::complete) << column;
        EXPECT_EQ(s.lastScanRoot(), QUrl::fromLocalFile(folder)) << column;
        EXPECT_EQ(s.cacheDate().has_value(), before == Before::sameFolder) << column << ": the tree shown is no saved result";
        for (const LaterList& list : laterLists()) {
            const QString first = list.first(s);
            const std::optional<SourceStatus> status = list.status(s);
            if (before == Before::noScan || (before == Before::otherFolder && list.readFromTree)) {
                EXPECT_TRUE(first.isEmpty()) << column << ", " << list.name << ": " << first.toStdString();
                if (QLatin1String(list.name) == QLatin1String("junk")) {
                    EXPECT_FALSE(status) << column << ": no category of the junk analysis is known before it ran";
                    continue;
                }
                ASSERT_TRUE(status) << column << ", " << list.name;
                EXPECT_EQ(status->kind, SourceStatus::Kind::notChecked) << column << ", " << list.name;
                EXPECT_EQ(status->detail, folder) << column << ", " << list.name;
            } else {
                EXPECT_FALSE(first.isEmpty()) << column << ", " << list.name << ": kept";
                if (!list.readFromTree) {
                    EXPECT_EQ(first, QStringLiteral("run-1")) << column << ", " << list.name;
                }
                EXPECT_EQ(status, SourceStatus::available()) << column << ", " << list.name;
            }
        }
        if (before == Before::otherFolder) {
            for (const FSNodePtr& n : s.largeFiles())
                EXPECT_TRUE(n->name().startsWith(QLatin1String("single-"))) << n->name().toStdString();
        }

        // Scanned through, the folder's own results replace the marks.
        holdAfterPublication = false;
        p.start(folder);
        ASSERT_TRUE(p.waitForEnd(++ended)) << column;
        for (const LaterList& list : laterLists()) {
            const std::optional<SourceStatus> status = list.status(s);
            EXPECT_EQ(status, SourceStatus::available()) << column << ", " << list.name << ": after a full scan";
            if (!list.readFromTree) {
                EXPECT_EQ(list.first(s), QStringLiteral("run-%1").arg(run)) << column << ", " << list.name;
            }
        }
    }
}

TEST(ScanCoordinator, ACancelDuringTheTailEndsCompleteNotCancelling)
{
    Pipeline p;
    p.populate();
    AppState& s = p.make();
    // The tail's first writes are the observations; cancel right there.
    bool cancelled = false;
    QObject::connect(&s, &AppState::changed, [&](Field field) {
        if (field == Field::currentObservations && !cancelled) {
            cancelled = true;
            s.cancelScan();
        }
    });
    ASSERT_TRUE(p.scan());
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::complete);
    EXPECT_FALSE(s.activeScanRunID());
    EXPECT_FALSE(s.lastError());
    // The tail went on; the stores refused the cancelled writes and that was logged.
    EXPECT_TRUE(s.latestSnapshot2());
    EXPECT_FALSE(errorsWith(QStringLiteral("operation")).empty());
    EXPECT_FALSE(s.diagnosticEvents().empty());
}

// ---------------------------------------------------------------- superseded runs

// A run that is no longer current (its results were deleted and another scan started)
// writes nothing at all: no phase, no candidates, no hashes, no history.
TEST(ScanCoordinator, ASupersededRunWritesNothing)
{
    enum class Point { endOfWalk, duplicateStage };
    for (const Point point : {Point::endOfWalk, Point::duplicateStage}) {
        SCOPED_TRACE(point == Point::endOfWalk ? "end of walk" : "duplicate stage");
        Pipeline p;
        // One folder below the root: reading it is the last step of the walk.
        p.tree.file(QStringLiteral("media/a.mov"), 2 * kMiB);
        p.tree.file(QStringLiteral("media/copy-of-a.mov"), 2 * kMiB);
        TreeFixture other;
        other.file(QStringLiteral("x"), 100);
        HoldPoint& first = p.gate();
        HoldPoint& second = p.gate();
        p.access.gateAt(other.root(), &second);
        if (point == Point::endOfWalk) {
            p.access.gateAt(p.tree.path(QStringLiteral("media")), &first);
        } else {
            p.adjust = [&](ScanCoordinator::Environment& env) {
                env.duplicates.saveHashCache = [&first](const HashCache&) { first.pass(); };
            };
        }
        AppState& s = p.make();

        p.start();
        ASSERT_TRUE(waitUntil([&] { return first.entered(); }));
        bool deleted = false;
        s.deleteAnalysisCache([&] { deleted = true; });
        ASSERT_TRUE(waitUntil([&] { return deleted; }));
        p.start(other.root());
        const auto newer = s.activeScanRunID();
        ASSERT_TRUE(newer);
        ASSERT_TRUE(waitUntil([&] { return second.entered(); }));
        const ScanProgress progress = s.scanProgress();

        int phaseChanges = 0;
        auto c = QObject::connect(&s, &AppState::changed, [&](Field field) { phaseChanges += field == Field::scanPhase; });
        first.open();
        ASSERT_TRUE(p.waitForEnd(1));
        QObject::disconnect(c);

        EXPECT_EQ(phaseChanges, 0);
        EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::scanning);
        EXPECT_EQ(s.activeScanRunID(), newer);
        EXPECT_EQ(s.scanProgress().filesScanned, progress.filesScanned);
        EXPECT_FALSE(s.scanRootNode());
        EXPECT_FALSE(s.lastScanDate());
        EXPECT_TRUE(s.fuzzySearchCandidates().empty());
        EXPECT_TRUE(s.exactDuplicateHashes().isEmpty());
        EXPECT_TRUE(s.duplicateGroups().empty());
        EXPECT_FALSE(s.lastError());
        EXPECT_TRUE(p.storedSnapshots().empty());
        EXPECT_FALSE(QFile::exists(p.indexStore->filePath()));

        second.open();
        ASSERT_TRUE(p.waitForEnd(2));
        EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::complete);
        EXPECT_EQ(s.lastScanRoot(), QUrl::fromLocalFile(other.root()));
        // The index the superseded run had written ahead is gone; the newer run's is in place.
        WorkerPool::background().waitForDone();
        EXPECT_TRUE(p.preparedLeftovers().isEmpty());
        const auto index = p.indexStore->load(s.lastScanDate(), s.lastScanRoot());
        ASSERT_TRUE(index);
        EXPECT_EQ(index->entries.size(), 1u);
    }
}

// ---------------------------------------------------------------- failures

TEST(ScanCoordinator, EachPersistenceFailureIsLoggedAndTheTailGoesOn)
{
    Pipeline p;
    p.populate();
    // Budgets nothing fits into, and unreadable user files.
    p.limits.snapshotFileBytes = 10;
    p.limits.scanCacheBytes = 10;
    p.limits.hashCacheBytes = 10;
    p.indexBudget = 10;
    for (const char* name : {"cleanup-records.json", "storage-snapshots.json"}) {
        QFile f(QDir(p.support.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
    }
    AppState& s = p.make();
    s.setCleanupHistory({CleanupRecord{newUuid(), Date::now(), QStringLiteral("s"), QStringLiteral("c"),
                                       QStringLiteral("C"), 1, 1, true}});
    ASSERT_TRUE(p.scan());

    QStringList operations;
    for (const auto& e : errorsWith(QStringLiteral("operation"))) {
        EXPECT_EQ(e.component, QStringLiteral("ScanCoordinator"));
        EXPECT_EQ(e.message, QStringLiteral("Fehler aufgetreten"));
        operations << e.context.value(QStringLiteral("operation"));
    }
    operations.sort();
    EXPECT_EQ(operations, (QStringList{QStringLiteral("cache-save"), QStringLiteral("hash-cache-save"),
                                       QStringLiteral("history-load"), QStringLiteral("search-index-save"),
                                       QStringLiteral("snapshot2-save"), QStringLiteral("snapshots-load")}));

    // None of them reached the run's outcome.
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::complete);
    EXPECT_FALSE(s.lastError());
    EXPECT_FALSE(s.activeScanRunID());
    EXPECT_EQ(s.duplicateGroups().size(), 1u);
    // The scan keeps its snapshot, but the history shows what its file holds: the snapshot
    // that could not be stored is not counted as kept.
    ASSERT_TRUE(s.latestSnapshot2());
    EXPECT_TRUE(s.historicalSnapshots2().empty());
    // The reload went on after the unreadable protocol: events in, the lists empty.
    EXPECT_TRUE(s.cleanupHistory().empty());
    EXPECT_TRUE(s.storageSnapshots().empty());
    ASSERT_FALSE(s.diagnosticEvents().empty());
    // The events are taken between the two loads, newest first.
    EXPECT_EQ(s.diagnosticEvents().front().context.value(QStringLiteral("operation")), QStringLiteral("history-load"));
}

// Two scans are in the history and a third cannot be stored (the disk takes no more): the
// third is still compared with the second, but the history counts the two its file holds.
TEST(ScanCoordinator, ASnapshotTheHistoryCouldNotKeepIsComparedButNotCounted)
{
    Pipeline p;
    p.populate();
    AppState& s = p.make();
    ASSERT_TRUE(p.scan());
    ASSERT_TRUE(p.scan());
    const auto stored = p.storedSnapshots();
    ASSERT_EQ(stored.size(), 2u);
    StorageNotices::take();
    {
        FileSizeLimit full(static_cast<rlim_t>(QFileInfo(p.store->filePath(JSONFileStore::snapshots2File)).size()));
        ASSERT_TRUE(p.scan());
    }
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::complete);
    EXPECT_EQ(p.storedSnapshots().size(), 2u);
    ASSERT_EQ(s.historicalSnapshots2().size(), 2u);
    for (const auto& kept : s.historicalSnapshots2())
        EXPECT_NE(kept.id, s.latestSnapshot2()->id);
    EXPECT_TRUE(s.currentChangeSummary());
    bool told = false;
    for (const auto& n : StorageNotices::take())
        told = told || n.kind == StorageNotice::Kind::historyNotSaved;
    EXPECT_TRUE(told);
}

TEST(ScanCoordinator, ErrorsEndTheRunFailedWithTheErrorKept)
{
    enum class Where { walk, capacity };
    for (const Where where : {Where::walk, Where::capacity}) {
        SCOPED_TRACE(where == Where::walk ? "walk" : "capacity");
        Pipeline p;
        p.populate();
        ScriptedAccess throwing;
        throwing.onRead = [](const char*) { throw std::runtime_error("broken"); };
        p.adjust = [&](ScanCoordinator::Environment& env) {
            if (where == Where::walk)
                env.engine.access = &throwing;
            else
                env.fileSystemCapacity = [](const QString&) -> FileSystemCapacity { throw std::runtime_error("statvfs"); };
        };
        AppState& s = p.make();
        ASSERT_TRUE(p.scan());
        ASSERT_EQ(s.scanPhase().kind(), ScanPhase::Kind::failed);
        ASSERT_TRUE(s.lastError());
        EXPECT_EQ(s.lastError()->kind(), DrovenkelError::Kind::unknown);
        ASSERT_TRUE(s.scanPhase().error());
        EXPECT_EQ(s.scanPhase().error()->domain, s.lastError()->info().domain);
        EXPECT_FALSE(s.activeScanRunID());
        EXPECT_FALSE(s.lastScanDate());
    }
}

TEST(ScanCoordinator, AFailingHookAfterTheFirstPublicationIsLoggedAndTheRunGoesOn)
{
    Pipeline p;
    p.populate();
    p.adjust = [](ScanCoordinator::Environment& env) {
        env.beforePostScanAnalysis = [](std::stop_token) { throw std::runtime_error("hook"); };
    };
    AppState& s = p.make();
    ASSERT_TRUE(p.scan());
    const auto errors = errorsWith(QStringLiteral("phase"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].context.value(QStringLiteral("phase")), QStringLiteral("post-scan-barrier"));
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::complete);
    EXPECT_EQ(s.duplicateGroups().size(), 1u);
    EXPECT_EQ(p.storedSnapshots().size(), 1u);
}

// ---------------------------------------------------------------- pieces

TEST(ScanCoordinator, InstalledBundleIdentifiersReachTheStateAndTheDeepAnalyses)
{
    // The direct build lists the application folders of the user's home by default.
    QTemporaryDir home;
    const QString apps = home.path() + QStringLiteral("/Applications/Tool.app/Contents");
    ASSERT_TRUE(QDir().mkpath(apps));
    QFile info(apps + QStringLiteral("/Info.plist"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
               "<string>com.example.tool</string></dict></plist>");
    info.close();
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));

    Pipeline p;
    p.populate();
    std::mutex lock;
    QSet<QString> seenByDeepPhase;
    p.adjust = [&](ScanCoordinator::Environment& env) {
        env.deepAnalysisPhases = [&] {
            AnyScanAnalysisPhase phase;
            phase.id = QStringLiteral("app-remnants");
            phase.label = QStringLiteral("App-Reste");
            phase.executionClass = ScanAnalysisExecutionClass::localMetadata;
            phase.isEnabled = [] { return true; };
            phase.fallback = ScanAnalysisPayload::AppRemnants{};
            phase.operation = [&](const ScanAnalysisContext& context, const std::stop_token&) -> ScanAnalysisPayload {
                std::lock_guard guard(lock);
                seenByDeepPhase = context.installedBundleIDs;
                return ScanAnalysisPayload::AppRemnants{};
            };
            return std::vector<AnyScanAnalysisPhase>{phase};
        };
    };
    AppState& s = p.make();
    const bool ended = p.scan();
    qputenv("HOME", oldHome);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(s.installedBundleIDs().contains(QStringLiteral("com.example.tool")));
    std::lock_guard guard(lock);
    EXPECT_TRUE(seenByDeepPhase.contains(QStringLiteral("com.example.tool")));
}

TEST(ScanCoordinator, CoreGroupMetricSumsCountsAndMeasuresItsBudget)
{
    ScanPhaseMetric counted;
    counted.itemCount = 3;
    ScanPhaseMetric unavailable; // no count: nothing was looked at
    ScanPhaseMetric more;
    more.itemCount = 4;
    struct Row {
        qint64 ms;
        ScanPhaseResultStatus status;
        std::optional<QString> reason;
    };
    for (const Row& r : {Row{5000, ScanPhaseResultStatus::completed, std::nullopt},
                         Row{5001, ScanPhaseResultStatus::budgetExceeded, QStringLiteral("soft-budget-exceeded")}}) {
        const auto m = ScanCoordinator::coreGroupMetric(r.ms, {counted, unavailable, more});
        EXPECT_EQ(m.label, QStringLiteral("Kernprojektionen"));
        EXPECT_EQ(m.durationMs, r.ms);
        EXPECT_EQ(m.itemCount, 7);
        EXPECT_EQ(m.budgetMs, 5000);
        EXPECT_EQ(m.resultStatus, r.status);
        EXPECT_EQ(m.fallbackReason, r.reason);
    }
}

TEST(ScanCoordinator, StorageMapHoldsTheRootsChildrenWithSpaceLargestFirst)
{
    const auto root = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/r")), QStringLiteral("r"), true, 0,
                                     std::nullopt, std::nullopt);
    for (const auto& [name, size] : std::vector<std::pair<const char*, qint64>>{
             {"a", 10}, {"zero", 0}, {"b", 30}, {"c", 10}, {"d", 30}}) {
        root->addChild(FSNode::create(QUrl::fromLocalFile(QStringLiteral("/r/") + QLatin1String(name)),
                                      QString::fromLatin1(name), false, size, std::nullopt, std::nullopt));
    }
    QStringList names;
    for (const auto& n : ScanCoordinator::storageMapRootNodes(root))
        names << n->name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("c")}));

    const auto bare = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/e")), QStringLiteral("e"), true, 0,
                                     std::nullopt, std::nullopt);
    bare->addChild(FSNode::create(QUrl::fromLocalFile(QStringLiteral("/e/x")), QStringLiteral("x"), false, 0,
                                  std::nullopt, std::nullopt));
    EXPECT_TRUE(ScanCoordinator::storageMapRootNodes(bare).empty());
}

// ---------------------------------------------------------------- scheduling

namespace {

// What a run published, with the fixture's root taken out and the values that differ from
// run to run by design (dates, random identifiers, inode numbers and the rest of what the scan
// saw of each entry, timings, project ids, which are digests over the scanned root's path) left
// out.
QString publishedOutcome(const AppState& s, const QString& root)
{
    Json cache = *buildScanCache(s);
    const std::function<void(Json&)> scrub = [&](Json& j) {
        if (j.is_object()) {
            for (const char* key : {"id", "projectID", "fileIDs", "scanDate", "lastModified", "lastAccessed", "modificationDate", "lastUsed",
                                    "identity", "rootIdentity", "memberIdentities", "remnantIdentities", "identities",
                                    "newestChangeBelow"})
                j.erase(key);
            for (auto& [key, value] : j.items())
                scrub(value);
        } else if (j.is_array()) {
            for (Json& value : j)
                scrub(value);
        }
    };
    scrub(cache);
    QStringList lines{QString::fromStdString(cache.dump())};
    for (const auto& m : s.lastScanMetrics()->phases)
        lines << QStringLiteral("metric %1 %2 %3").arg(m.label).arg(m.itemCount.value_or(-1)).arg(m.resultStatus ? rawValue(*m.resultStatus) : QString());
    QStringList candidates;
    for (const FSNodePtr& n : s.fuzzySearchCandidates())
        candidates << n->path();
    candidates.sort();
    lines << candidates;
    QStringList hashes(s.exactDuplicateHashes().begin(), s.exactDuplicateHashes().end());
    hashes.sort();
    lines << hashes;
    for (const ProjectFind& f : s.projectFinds())
        lines << QStringLiteral("project %1 %2 %3").arg(f.targetURL.toLocalFile()).arg(f.size).arg(f.physicalExtents.size());
    lines << QStringLiteral("files %1 bytes %2 skipped %3")
                 .arg(s.scanProgress().filesScanned)
                 .arg(s.scanProgress().bytesScanned)
                 .arg(s.scanProgress().skipped);
    lines << QStringLiteral("snapshot %1").arg(s.latestSnapshot2() ? s.latestSnapshot2()->totalBytes : -1);
    return lines.join(QLatin1Char('\n')).replace(root, QStringLiteral("<root>"));
}

} // namespace

TEST(ScanCoordinator, StartingTheDuplicateSearchWithTheFirstPhasesPublishesTheSameResults)
{
    std::map<bool, QString> outcomes;
    std::map<bool, qint64> storedDigests;
    for (const bool early : {false, true}) {
        Pipeline p;
        p.populate();
        p.tree.file(QStringLiteral("media/b.mov"), 3 * kMiB);
        p.tree.file(QStringLiteral("media/old/b-again.mov"), 3 * kMiB);
        p.tree.file(QStringLiteral("code/app/package.json"), 100);
        p.tree.file(QStringLiteral("code/app/node_modules/left/index.js"), 5000);
        p.tree.file(QStringLiteral("code/app/node_modules/left/big.bin"), 2 * kMiB);
        p.adjust = [early](ScanCoordinator::Environment& env) { env.searchDuplicatesEarly = early; };
        AppState& s = p.make();
        ASSERT_TRUE(p.scan());
        ASSERT_EQ(s.scanPhase().kind(), ScanPhase::Kind::complete);
        EXPECT_EQ(s.duplicateGroups().size(), 2u);
        outcomes[early] = publishedOutcome(s, p.tree.root());
        storedDigests[early] = p.store->loadHashCache().entries.size();
    }
    const QStringList early = outcomes[true].split(QLatin1Char('\n'));
    const QStringList late = outcomes[false].split(QLatin1Char('\n'));
    ASSERT_EQ(early.size(), late.size());
    for (qsizetype i = 0; i < early.size(); ++i)
        EXPECT_EQ(early[i].toStdString(), late[i].toStdString());
    EXPECT_EQ(storedDigests[true], storedDigests[false]);
}

TEST(ScanCoordinator, ADuplicateSearchStartedEarlyLeavesTheHashCacheAloneWhenTheRunIsCancelled)
{
    Pipeline p;
    p.populate();
    HoldPoint& gate = p.gate();
    p.adjust = [&gate](ScanCoordinator::Environment& env) {
        env.searchDuplicatesEarly = true;
        env.beforePostScanAnalysis = [&gate](std::stop_token) { gate.pass(); };
    };
    AppState& s = p.make();
    Signpost::startRecording();
    p.start();
    ASSERT_TRUE(waitUntil([&] { return gate.entered(); }));
    // The search is done by now; its digests are still not stored.
    ASSERT_TRUE(waitUntil([] {
        const auto done = Signpost::recorded();
        return std::any_of(done.begin(), done.end(), [](const auto& i) { return i.name == "Duplicates.Search"; });
    }));
    Signpost::stopRecording();
    s.cancelScan();
    gate.open();
    ASSERT_TRUE(p.waitForEnd(1));
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::complete);
    EXPECT_TRUE(s.duplicateGroups().empty());
    EXPECT_TRUE(p.store->loadHashCache().entries.isEmpty());
}

// The download folder is read from the tree: a scan that does not cover it says so instead of
// listing no downloads.
TEST(ScanCoordinator, TheDownloadsPhaseSaysWhenTheDownloadFolderWasNotScanned)
{
    const QByteArray home = qgetenv("HOME");
    Pipeline p;
    p.populate();
    p.tree.file(QStringLiteral("Downloads/setup.iso"), 3 * kMiB);
    AppState& s = p.make();

    qputenv("HOME", p.tree.root().toUtf8());
    ASSERT_TRUE(p.scan());
    ASSERT_TRUE(s.downloadsStatus());
    EXPECT_TRUE(s.downloadsStatus()->isAvailable());
    ASSERT_EQ(s.downloadEntries().size(), 1u);

    qputenv("HOME", p.tree.path(QStringLiteral("elsewhere")).toUtf8());
    ASSERT_TRUE(p.scan());
    qputenv("HOME", home);
    ASSERT_TRUE(s.downloadsStatus());
    EXPECT_EQ(s.downloadsStatus()->kind, SourceStatus::Kind::failed);
    EXPECT_EQ(s.downloadsStatus()->reasonKey, QStringLiteral("downloads.reason.outsideScannedFolder"));
    EXPECT_EQ(s.downloadsStatus()->detail, p.tree.path(QStringLiteral("elsewhere/Downloads")));
    EXPECT_TRUE(s.downloadEntries().empty());
}

// The index is switched off and a folder stands where its file was: the scan still completes,
// and the user hears that the index cannot be removed.
TEST(ScanCoordinator, AnIndexThatCannotBeRemovedLeavesTheScanComplete)
{
    Pipeline p;
    p.populate();
    AppState& s = p.make();
    s.setPersistentSearchIndexEnabled(false);
    ASSERT_TRUE(QDir().mkpath(p.indexStore->filePath() + QStringLiteral("/inside")));
    StorageNotices::take();
    ASSERT_TRUE(p.scan());
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::complete);
    EXPECT_FALSE(s.lastError());
    bool told = false;
    for (const auto& n : StorageNotices::take())
        told = told || (n.kind == StorageNotice::Kind::notWritable && n.path == p.indexStore->filePath());
    EXPECT_TRUE(told);
}

namespace {

// The allocated bytes of the files below `folder`, each counted once, those inside one of
// `leftOut` not at all: what du counts of the files.
qint64 allocatedBytesOfFiles(const QString& folder, const QStringList& leftOut)
{
    qint64 total = 0;
    std::set<std::pair<dev_t, ino_t>> seen;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (std::any_of(leftOut.begin(), leftOut.end(), [&](const QString& f) { return pathIsWithin(path, f); })
            || ::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)
            || !seen.insert({st.st_dev, st.st_ino}).second)
            continue;
        total += static_cast<qint64>(st.st_blocks) * 512;
    }
    return total;
}

// The rows of a list as path and size, in no order.
std::multiset<std::pair<QString, qint64>> rowsOf(const std::vector<FSNodePtr>& nodes)
{
    std::multiset<std::pair<QString, qint64>> rows;
    for (const FSNodePtr& n : nodes)
        rows.emplace(n->path(), n->size());
    return rows;
}

} // namespace

// A scan of "/" leaves a search index of hundreds of megabytes in the program's data folder,
// and the next scan of the home walks it before the same run rewrites it to a few kilobytes;
// the settings folder holds the settings file and the lock of its writers, rewritten whenever
// a setting changes. No list offers a file of either folder and no figure counts one: the
// home's "analysed" total is what its other files take. The data folder lies in the download
// folder here, so that the downloads meet it too; folders whose names only begin the same way
// are the user's. Results saved by a version that counted both folders read after a new start
// as if the two had moved: no row of them, and every folder above them at what lies beside them.
TEST(ScanCoordinator, TheProgramsOwnFoldersAreInNoListAndNoFigure)
{
    const QByteArray home = qgetenv("HOME");
    Pipeline p;
    p.populate();
    // The program's folders where the desktop names them.
    const ScopedVariable dataHome("XDG_DATA_HOME", QFile::encodeName(p.tree.path(QStringLiteral("Downloads"))));
    const ScopedVariable configHome("XDG_CONFIG_HOME", QFile::encodeName(p.tree.path(QStringLiteral(".config"))));
    p.storeFolder = AppPaths::applicationSupportDirectory();
    ASSERT_EQ(p.storeFolder, p.tree.path(QStringLiteral("Downloads/Drovenkel")));
    p.tree.mkdir(QStringLiteral("Downloads/Drovenkel"));
    // A copy set aside once, unused for two years, and two equal files: a forgotten file, a
    // large one and a group of copies, were they walked.
    const QString setAside = p.tree.path(QStringLiteral("Downloads/Drovenkel/history.json.unreadable-2023"));
    p.tree.file(QStringLiteral("Downloads/Drovenkel/history.json.unreadable-2023"), 3000);
    p.tree.file(QStringLiteral("Downloads/Drovenkel/snapshots/a.json"), 2 * kMiB);
    ASSERT_TRUE(QFile::copy(p.tree.path(QStringLiteral("Downloads/Drovenkel/snapshots/a.json")),
                            p.tree.path(QStringLiteral("Downloads/Drovenkel/snapshots/b.json"))));
    p.tree.file(QStringLiteral("Downloads/Drovenkel-alt/old.bin"), 3001);
    p.tree.file(QStringLiteral("Downloads/setup.iso"), 3 * kMiB);
    // The settings as the program writes them, beside the user's own.
    const QString settingsFolder = AppPaths::configDirectory();
    ASSERT_EQ(settingsFolder, p.tree.path(QStringLiteral(".config/Drovenkel")));
    ASSERT_TRUE(SettingsStore(settingsFolder + QStringLiteral("/settings.json")).setString(QStringLiteral("drovenkel.language"), QStringLiteral("de")));
    ASSERT_TRUE(QFile::exists(settingsFolder + QStringLiteral("/.lock")));
    p.tree.file(QStringLiteral(".config/Drovenkel-alt/settings.json"), 3002);
    p.tree.file(QStringLiteral(".config/editor/settings.json"), 5000);

    // The program's own folders.
    struct Own {
        const char* what;
        QString folder;
    };
    const Own ownFolders[] = {{"the data folder", p.storeFolder}, {"the settings folder", settingsFolder}};

    AppState& s = p.make();
    const int before = p.runsEnded;
    p.start(p.tree.path(QStringLiteral("media")));
    ASSERT_TRUE(p.waitForEnd(before + 1));
    const QString index = p.indexStore->filePath();
    ASSERT_TRUE(QFile::exists(index));

    // The index as large as a scan of "/" makes it.
    const qint64 indexBytes = 228'000'000;
    p.access.claimedSizes[index.toStdString()] = indexBytes;
    p.access.claimedSizes[setAside.toStdString()] = 600'000'000;
    const timespec twoYearsAgo{std::time(nullptr) - 2 * 365 * 86400, 0};
    const timespec times[2] = {twoYearsAgo, twoYearsAgo};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(setAside).constData(), times, 0), 0);
    struct stat indexBefore;
    ASSERT_EQ(::stat(QFile::encodeName(index).constData(), &indexBefore), 0);

    qputenv("HOME", p.tree.root().toUtf8());
    ASSERT_TRUE(p.scan());

    // What a version that counted the two folders saved: the lists of a walk that enters them.
    const FSNodePtr walked = ScanEngine(p.environment().engine).scan(QUrl::fromLocalFile(p.tree.root()), {}, {}).root;
    StateFixture earlierFixture;
    AppState& earlier = earlierFixture.make();
    earlier.setLastScanRoot(s.lastScanRoot());
    earlier.setLastScanDate(s.lastScanDate());
    earlier.setLargeFiles(ScanEngine::largeFiles(walked, 50));
    earlier.setForgottenFiles(ScanEngine::forgottenFiles(walked, 365, 500'000'000, 10000));
    earlier.setDownloadEntries(DownloadsScanner::scanDirectory(walked));
    earlier.setStorageMapRootNodes(ScanCoordinator::storageMapRootNodes(walked));
    earlier.setCategoryResults(FileCategoryScanner().scan(walked));
    const std::optional<ScanCache> earlierResults = buildScanCache(earlier);
    ASSERT_TRUE(earlierResults);
    qputenv("HOME", home);
    ASSERT_EQ(s.scanPhase().kind(), ScanPhase::Kind::complete);
    ASSERT_EQ(s.lastScanRoot(), QUrl::fromLocalFile(p.tree.root()));
    // The run rewrote the index the walk would have met.
    struct stat indexAfter;
    ASSERT_EQ(::stat(QFile::encodeName(index).constData(), &indexAfter), 0);
    EXPECT_NE(indexAfter.st_ino, indexBefore.st_ino);

    const ScanCacheKnowledgeLookup knowledge = [](const QString& id) { return KnowledgeBase::shared().object(id); };
    AppState& again = p.make();
    bool restored = false;
    restoreScanCacheAtStartup(again, *p.store, knowledge, [&] { restored = true; });
    ASSERT_TRUE(waitUntil([&] { return restored; }));
    StateFixture afterEarlierFixture;
    AppState& afterEarlier = afterEarlierFixture.make();
    ASSERT_TRUE(restoreScanCache(afterEarlier, *earlierResults, std::nullopt, {}, knowledge));
    // A search for "json" would find files of both folders: the settings file, the stores' files.
    for (AppState* searched : {&s, &again}) {
        searched->setSearchText(QStringLiteral("json"));
        searched->searchForSearchText();
        ASSERT_TRUE(waitUntil([&] { return !searched->isComputingSearch(); }));
        ASSERT_FALSE(searched->searchError());
    }

    // Each list as paths, and the largest figure it shows.
    struct Listed {
        QStringList paths;
        qint64 figure = 0;
        Listed& add(const QString& path, qint64 size)
        {
            paths << path;
            figure = std::max(figure, size);
            return *this;
        }
        Listed& add(const std::vector<FSNodePtr>& nodes)
        {
            for (const FSNodePtr& n : nodes)
                add(n->path(), n->size());
            return *this;
        }
        Listed& add(const std::vector<DownloadEntry>& entries)
        {
            for (const DownloadEntry& d : entries)
                add(d.url.toLocalFile(), d.size);
            return *this;
        }
        // The categories' files, and their sum as the screen's "analysed" total.
        Listed& add(const std::vector<FileCategoryResult>& categories)
        {
            qint64 total = 0;
            for (const FileCategoryResult& r : categories) {
                total += r.totalSize;
                add(r.topNodes);
            }
            figure = std::max(figure, total);
            return *this;
        }
        Listed& addSaved(const AppState& restarted)
        {
            return add(restarted.largeFiles())
                .add(restarted.forgottenFiles())
                .add(restarted.downloadEntries())
                .add(restarted.storageMapRootNodes())
                .add(restarted.categoryResults());
        }
    };
    struct Row {
        const char* list;
        std::function<Listed()> listed;
    };
    const Row rows[] = {
        {"large and forgotten files", [&] { return Listed().add(s.largeFiles()).add(s.forgottenFiles()); }},
        {"categories, their files and the analysed total", [&] { return Listed().add(s.categoryResults()); }},
        {"groups of copies", [&] {
             Listed l;
             for (const DuplicateGroup& g : s.duplicateGroups())
                 l.add(g.members());
             return l;
         }},
        {"candidates for similar files", [&] { return Listed().add(s.fuzzySearchCandidates()); }},
        {"downloads", [&] { return Listed().add(s.downloadEntries()); }},
        {"the storage map", [&] { return Listed().add(s.storageMapRootNodes()); }},
        {"file search hits", [&] { return Listed().add(s.searchResults()); }},
        {"file search hits after a new start", [&] { return Listed().add(again.searchResults()); }},
        {"the search index", [&] {
             Listed l;
             const auto stored = p.indexStore->load(s.lastScanDate(), s.lastScanRoot());
             EXPECT_TRUE(stored);
             for (const FileSearchIndexEntry& e : stored ? stored->entries : std::vector<FileSearchIndexEntry>{})
                 l.add(e.path, e.size);
             return l;
         }},
        {"the scan's totals and the history", [&] {
             Listed l = Listed().add({s.scanRootNode()});
             l.figure = std::max({l.figure, s.scanProgress().bytesScanned,
                                  s.latestSnapshot2() ? s.latestSnapshot2()->totalBytes : 0});
             return l;
         }},
        {"saved results after a new start", [&] { return Listed().addSaved(again); }},
        {"results a version that counted the folders saved, after a new start", [&] { return Listed().addSaved(afterEarlier); }},
    };
    const qint64 usersBytes = allocatedBytesOfFiles(p.tree.root(), {p.storeFolder, settingsFolder});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.list);
        const Listed l = row.listed();
        EXPECT_FALSE(l.paths.isEmpty());
        for (const Own& own : ownFolders) {
            SCOPED_TRACE(own.what);
            QStringList inside;
            for (const QString& path : l.paths)
                if (pathIsWithin(path, own.folder))
                    inside << path;
            EXPECT_EQ(inside, QStringList());
        }
        EXPECT_LE(l.figure, usersBytes);
    }
    // What the Categories screen reads as analysed is what the home's other files take.
    EXPECT_EQ(Listed().add(s.categoryResults()).figure, usersBytes);
    ASSERT_TRUE(s.scanRootNode());
    EXPECT_EQ(s.scanRootNode()->size(), usersBytes);
    for (const QString& users : {QStringLiteral("Downloads/Drovenkel-alt/old.bin"), QStringLiteral(".config/Drovenkel-alt/settings.json")})
        EXPECT_TRUE(std::any_of(s.largeFiles().begin(), s.largeFiles().end(), [&](const FSNodePtr& n) {
            return n->path() == p.tree.path(users);
        })) << "a folder whose name begins the same way is the user's: " << users.toStdString();

    // The earlier results held the folders above at what the two folders added to them; after
    // a new start they read as this version's: the same rows at the same sizes, the same totals.
    const auto savedSize = [&](const QString& relative) -> qint64 {
        for (const CachedListNode& n : earlierResults->largeFiles)
            if (n.path == p.tree.path(relative))
                return n.size;
        return -1;
    };
    EXPECT_GT(savedSize(QStringLiteral("Downloads")), indexBytes);
    EXPECT_GT(savedSize(QStringLiteral(".config")), 8000);
    EXPECT_EQ(rowsOf(afterEarlier.largeFiles()), rowsOf(again.largeFiles()));
    EXPECT_EQ(rowsOf(afterEarlier.storageMapRootNodes()), rowsOf(again.storageMapRootNodes()));
    const auto totals = [](const AppState& restarted) {
        std::set<std::tuple<FileCategory, qint64, qint64>> out;
        for (const FileCategoryResult& r : restarted.categoryResults())
            out.emplace(r.id, r.totalSize, r.fileCount);
        return out;
    };
    EXPECT_EQ(totals(afterEarlier), totals(again));
}
