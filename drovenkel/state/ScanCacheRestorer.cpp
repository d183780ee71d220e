#include "state/ScanCacheRestorer.h"

#include "knowledge/RecommendationScoring.h"

#include "analysis/files/HashCache.h"
#include "core/Grades.h"
#include "core/Mapped.h"
#include "core/SaturatingMath.h"
#include "core/StablePathFingerprint.h"
#include "history/PersonalInsightsEngine.h"
#include "history/ScanHistory.h"
#include "history/StorageForecastEngine.h"
#include "history/ThematicCollectionEngine.h"
#include "knowledge/KnowledgeBase.h"
#include "knowledge/ObjectResolver.h"
#include "knowledge/ObservationNormalizer.h"
#include "persistence/JSONFileStore.h"
#include "persistence/PersistencePolicy.h"
#include "platform/AppPaths.h"
#include "platform/BootId.h"
#include "platform/PathNormalization.h"
#include "platform/trash/TrashPlaces.h"
#include "platform/UuidText.h"
#include "state/AppState.h"
#include "state/MovedItems.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>

namespace drovenkel {

namespace {

const QString kScanCacheComponent = QStringLiteral("ScanCache");

// The live records of a document, converted before anything is written.
struct Restored {
    AppState::SourceList sources;
    AppState::NodeList largeFiles;
    AppState::NodeList forgottenFiles;
    AppState::DuplicateGroupList duplicateGroups;
    AppState::AppRemnantList appRemnants;
    AppState::JunkCategoryList junkCategories;
    AppState::AppList installedApps;
    AppState::CategoryResultList categoryResults;
    AppState::VMEntryList vmEntries;
    VMInventory vmInventory;
    AppState::DownloadList downloadEntries;
    AppState::ProjectFindList projectFinds;
    AppState::NodeList storageMapRootNodes;
    AppState::StringSet installedBundleIDs;
    AppState::BrowserList browserEntries;
    qint64 unknownCategories = 0;
    qint64 verifiedRemnants = 0;
    qint64 outsideScannedFolder = 0;
    // The program's own folders, where the results counted them, at what they counted of them.
    std::optional<MovedItems> countedOwnFolders;
};

// Whether a saved path lies inside the folder the saved scan walked, by whole components. A row
// of a list read from the scanned tree that lies outside it is nothing a scan could have listed
// (a document edited by hand): it is never offered.
class InsideScannedFolder {
public:
    explicit InsideScannedFolder(const QUrl& scanRoot)
        : m_root(scanRoot.isLocalFile() ? absoluteNativePath(nativePathFromFileUrl(scanRoot), "/") : QByteArray())
    {
        for (const QString& folder : AppPaths::ownFolders())
            if (QByteArray own = pathInWalk(folder, m_root); !own.isEmpty())
                m_ownFolders.push_back(std::move(own));
    }
    bool operator()(const QString& storedPath) const
    {
        return !m_root.isEmpty() && TrashPlaces::isWithin(nativePathFromStored(storedPath), m_root);
    }
    // Whether it lies in one of the program's own folders.
    bool inOwnFolder(const QString& storedPath) const
    {
        if (m_ownFolders.empty())
            return false;
        const QByteArray path = nativePathFromStored(storedPath);
        return std::any_of(m_ownFolders.begin(), m_ownFolders.end(),
                           [&](const QByteArray& own) { return TrashPlaces::isWithin(path, own); });
    }
    // The program's own folders the walk meets.
    const std::vector<QByteArray>& ownFolders() const { return m_ownFolders; }

private:
    QByteArray m_root;
    std::vector<QByteArray> m_ownFolders; // those the walk meets, as its paths name them
};

// The program's own folders as moved items, each at the size that results which counted them
// gave it: that of a row naming the folder itself, else what the rows inside it add up to
// (each counted once, as moved items are). What no row names is not known, and not taken.
MovedItems countedOwnFolders(const std::vector<QByteArray>& folders, const std::vector<std::pair<QString, qint64>>& rows)
{
    std::vector<QUrl> rowURLs;
    std::vector<CleanupItem> rowItems;
    QHash<QByteArray, qint64> named;
    for (const auto& [path, size] : rows) {
        rowURLs.push_back(storedFileUrl(path));
        rowItems.emplace_back(rowURLs.back(), size);
        qint64& largest = named[nativePathFromFileUrl(rowURLs.back().adjusted(QUrl::StripTrailingSlash))];
        largest = std::max(largest, size);
    }
    const MovedItems listed(rowURLs, rowItems);
    std::vector<QUrl> folderURLs;
    std::vector<CleanupItem> folderItems;
    for (const QByteArray& folder : folders) {
        folderURLs.push_back(fileUrlFromNativePath(folder));
        const auto own = named.constFind(folder);
        folderItems.emplace_back(folderURLs.back(), own != named.cend() ? *own : listed.placeOf(folderURLs.back()).movedBelow);
    }
    return MovedItems(folderURLs, folderItems);
}

// The category totals less the files of the program's own folders that rows name, each in the
// category of its extension, as a scan counts it; a category left with nothing is none, as a
// scan lists only those that hold something.
void takeOutOwnFiles(AppState::CategoryResultList& totals, const std::vector<FSNodePtr>& ownFiles)
{
    for (const FSNodePtr& file : ownFiles) {
        const FileCategory category = fileCategoryForExtension(file->fileExtension().value_or(QString()));
        for (FileCategoryResult& total : totals)
            if (total.id == category) {
                total.totalSize = std::max<qint64>(saturatingSubtract(total.totalSize, file->size()), 0);
                total.fileCount = std::max<qint64>(total.fileCount - 1, 0);
            }
    }
    std::erase_if(totals, [](const FileCategoryResult& r) { return r.totalSize <= 0; });
    std::stable_sort(totals.begin(), totals.end(),
                     [](const FileCategoryResult& a, const FileCategoryResult& b) { return a.totalSize > b.totalSize; });
}

// A row of the large-file or forgotten-file list as the scan listed it: of its kind, and a
// folder with its category or, for one of the user's, the newest change the scan found in it.
FSNodePtr restoredListNode(const CachedListNode& row, const std::optional<ExpectedFile>& identity)
{
    FSNodePtr node = row.kind == CachedListNode::Kind::folder
        ? FSNode::create(storedFileUrl(row.path), QFile::decodeName(nativePathFromStored(row.name)), true, row.size,
                         row.lastAccessed, row.lastModified)
        : row.fileNode();
    if (row.kind == CachedListNode::Kind::package)
        node->setFolderOnDisk(true);
    if (row.kind != CachedListNode::Kind::file) {
        node->setCategoryID(row.categoryID);
        node->setNewestChangeBelow(row.newestChangeBelow ? std::optional<Date>(Date(*row.newestChangeBelow)) : std::nullopt);
        node->setEntriesBelow(row.entriesBelow);
        node->setByteSize(row.bytesBelow);
    }
    node->setIdentity(identity);
    node->setFromSavedResults(true);
    return node;
}

Restored convert(const ScanCache& cache)
{
    Restored r;
    const InsideScannedFolder inside(cache.scanRoot);
    // Results saved before the walk left the program's own folders out may still name their
    // files (its search index, rewritten by the very run that listed it; its settings): they
    // are not offered, and what they name is taken from the folders above them.
    std::vector<std::pair<QString, qint64>> ownRows;
    // The rows of a list read from the scanned tree that lie inside it.
    const auto scanned = [&](const auto& rows, const auto& pathOf, const auto& sizeOf) {
        std::remove_cvref_t<decltype(rows)> kept;
        for (const auto& row : rows)
            if (!inside(pathOf(row)))
                ++r.outsideScannedFolder;
            else if (inside.inOwnFolder(pathOf(row)))
                ownRows.emplace_back(pathOf(row), sizeOf(row));
            else
                kept.push_back(row);
        return kept;
    };
    const auto nodePath = [](const CachedNode& n) -> const QString& { return n.path; };
    const auto nodeSize = [](const CachedNode& n) { return n.size; };
    // What a clean-up compares: an identity that cannot be compared on this boot is none, and
    // an item without one is refused.
    const std::optional<QString> boot = BootId::current();
    const auto expected = [&](const std::optional<CachedIdentity>& kept) {
        return kept ? kept->expectedFile(boot) : std::nullopt;
    };
    const auto expectedAt = [&](const CachedIdentities& kept, size_t i) {
        return i < kept.size() ? expected(kept[i]) : std::nullopt;
    };
    r.sources = mapped<StorageSource>(cache.sources, [&](const CachedStorageSource& s) {
        StorageSource source;
        source.id = s.id;
        source.displayName = s.displayName;
        source.icon = s.icon;
        source.knowledgeID = s.knowledgeID;
        source.categories = mapped<SourceCategory>(s.categories, [&](const CachedSourceCategory& c) {
            // Its root is a folder of the scanned tree; one outside it is not offered for removal.
            const bool rootInside = c.rootPath && inside(*c.rootPath);
            if (c.rootPath && !rootInside)
                ++r.outsideScannedFolder;
            SourceCategory category = SourceCategory::restored(
                c.id, c.displayName, c.size, rootInside ? std::optional<QUrl>(storedFileUrl(*c.rootPath)) : std::nullopt,
                c.riskLevel, c.trustLevel, c.benefitLevel);
            category.rootIdentity = rootInside ? expected(c.rootIdentity) : std::nullopt;
            category.fromSavedResults = true;
            return category;
        });
        return source;
    });

    // The inode the scan knew of a file; one that is not positive (an edited file) is none.
    const auto identify = [&](const FSNodePtr& node, const QString& storedPath) {
        const auto id = cache.fileIDs.find(storedPath);
        if (id != cache.fileIDs.end() && id->second > 0)
            node->setDocumentIdentifier(id->second);
        return node;
    };
    const auto rowNode = [&](const CachedListNode& n) { return identify(restoredListNode(n, expected(n.identity)), n.path); };
    r.largeFiles = mapped<FSNodePtr>(scanned(cache.largeFiles, nodePath, nodeSize), rowNode);
    r.forgottenFiles = mapped<FSNodePtr>(scanned(cache.forgottenFiles, nodePath, nodeSize), rowNode);
    r.storageMapRootNodes = mapped<FSNodePtr>(scanned(cache.storageMapRootNodes, nodePath, nodeSize),
                                              [](const CachedNode& n) { return n.fileNode(); });

    // A group that has shrunk below two members (after a clean-up) is no group any more. Groups
    // whose digests are of an earlier form cannot be checked at a clean-up: they wait for the
    // next scan, and the screen says so.
    const bool digestsComparable = cache.duplicateDigestForm == HashCache::kDigestVersion;
    for (const auto& g : digestsComparable ? cache.duplicateGroups : std::vector<CachedDuplicateGroup>{}) {
        std::vector<FSNodePtr> members;
        members.reserve(g.memberPaths.size());
        for (size_t i = 0; i < g.memberPaths.size(); ++i) {
            if (!inside(g.memberPaths[i])) {
                ++r.outsideScannedFolder;
                continue;
            }
            if (inside.inOwnFolder(g.memberPaths[i]))
                continue;
            members.push_back(identify(FSNode::createIndexed(g.memberPaths[i], g.fileSize), g.memberPaths[i]));
            members.back()->setIdentity(expectedAt(g.memberIdentities, i));
            members.back()->setFromSavedResults(true);
        }
        if (auto group = DuplicateGroup::make(newUuid(), g.fileSize, std::move(members), g.contentHash))
            r.duplicateGroups.push_back(std::move(*group));
    }

    for (const auto& a : cache.appRemnants) {
        const size_t n = std::min(a.remnantPaths.size(), a.remnantSizes.size());
        std::vector<FSNodePtr> nodes;
        nodes.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            nodes.push_back(FSNode::createIndexed(a.remnantPaths[i], a.remnantSizes[i]));
            nodes.back()->setIdentity(expectedAt(a.remnantIdentities, i));
            nodes.back()->setFromSavedResults(true);
        }
        // A remnant is never certain; `verified` can only come from an edited file.
        if (auto remnant = AppRemnant::make(newUuid(), a.appName, a.bundleID, std::move(nodes), a.trustLevel))
            r.appRemnants.push_back(std::move(*remnant));
        else
            ++r.verifiedRemnants;
    }

    r.junkCategories = mapped<JunkCategory>(cache.junkCategories, [&](const CachedJunkCategory& c) {
        return JunkCategory{c.id, c.displayName, c.sfSymbol, mapped<JunkItem>(c.items, [&](const CachedJunkItem& i) {
                                return JunkItem{newUuid(),     storedFileUrl(i.path), i.displayName,
                                                i.description, i.categoryID,          i.riskLevel,
                                                i.size,        expected(i.identity),  true};
                            })};
    });

    r.installedApps = mapped<AppUsageInfo>(cache.installedApps, [&](const CachedAppUsage& a) {
        AppUsageInfo app = a.appUsageInfo();
        app.identity = expected(a.identity);
        app.fromSavedResults = true;
        return app;
    });

    for (const auto& c : cache.categoryResults) {
        if (const auto category = enumFromRaw<FileCategory>(c.categoryID))
            r.categoryResults.push_back(FileCategoryResult{*category, c.totalSize, c.fileCount, {}});
        else
            ++r.unknownCategories;
    }

    r.vmEntries = mapped<VMEntry>(cache.vmEntries, [](const CachedVMEntry& e) { return e.vmEntry(); });
    r.vmInventory = cache.vmInventory && !cache.vmInventory->isEmpty() ? *cache.vmInventory
                                                                  : VMInventory::legacyEntries(r.vmEntries);

    const auto downloadPath = [](const CachedDownloadEntry& d) -> const QString& { return d.path; };
    const auto downloadSize = [](const CachedDownloadEntry& d) { return d.size; };
    r.downloadEntries = mapped<DownloadEntry>(scanned(cache.downloadEntries, downloadPath, downloadSize), [&](const CachedDownloadEntry& d) {
        DownloadEntry entry(storedFileUrl(d.path), d.name, d.size, d.lastModified, d.fileType);
        entry.identity = expected(d.identity);
        entry.fromSavedResults = true;
        return entry;
    });
    const auto targetPath = [](const CachedProjectFind& f) -> const QString& { return f.targetPath; };
    const auto targetSize = [](const CachedProjectFind& f) { return f.size; };
    r.projectFinds = mapped<ProjectFind>(scanned(cache.projectFinds, targetPath, targetSize), [&](const CachedProjectFind& f) {
        ProjectFind find = f.projectFind();
        find.identity = expected(f.identity);
        find.fromSavedResults = true;
        return find;
    });
    r.browserEntries = cache.browserEntries;
    for (size_t e = 0; e < r.browserEntries.size(); ++e) {
        auto& categories = r.browserEntries[e].cleanupCategories;
        for (size_t c = 0; c < categories.size(); ++c) {
            const CachedIdentities* kept = e < cache.browserIdentities.size() && c < cache.browserIdentities[e].size()
                ? &cache.browserIdentities[e][c]
                : nullptr;
            categories[c].identities.clear();
            for (size_t p = 0; p < categories[c].paths.size(); ++p)
                categories[c].identities.push_back(kept ? expectedAt(*kept, p) : std::nullopt);
            categories[c].fromSavedResults = true;
        }
    }
    r.installedBundleIDs = AppState::StringSet(cache.installedBundleIDs.begin(), cache.installedBundleIDs.end());

    // Results that counted the program's own folders: every folder row above one holds what
    // lies beside it, as after a move of it, and the category totals lose the files that rows
    // name. Results that left them out name none of their files, and lose nothing.
    std::vector<FSNodePtr> ownFiles;
    QSet<QString> seen;
    const auto ownFile = [&](const QString& path) {
        if (!inside.inOwnFolder(path) || !inside(path) || seen.contains(path))
            return false;
        seen.insert(path);
        return true;
    };
    for (const auto* list : {&cache.largeFiles, &cache.forgottenFiles})
        for (const CachedListNode& n : *list)
            if (n.kind == CachedListNode::Kind::file && ownFile(n.path))
                ownFiles.push_back(n.fileNode());
    for (const CachedDownloadEntry& d : cache.downloadEntries)
        if (ownFile(d.path))
            ownFiles.push_back(FSNode::createIndexed(d.path, d.size));
    // Whatever the form of their digests.
    for (const auto& g : cache.duplicateGroups)
        for (const QString& path : g.memberPaths)
            if (ownFile(path)) {
                ownFiles.push_back(FSNode::createIndexed(path, g.fileSize));
                ownRows.emplace_back(path, g.fileSize);
            }
    if (!ownRows.empty()) {
        takeOutOwnFiles(r.categoryResults, ownFiles);
        r.countedOwnFolders = countedOwnFolders(inside.ownFolders(), ownRows);
    }
    return r;
}

// The snapshot the cached scan left: the newest stored one, when it is of the cached folder
// and not older than the scan date (stored time stamps keep whole seconds). None otherwise,
// for instance when that scan could not store its snapshot.
const StorageSnapshot2* snapshotOfCachedScan(const std::vector<StorageSnapshot2>& history, const ScanCache& cache)
{
    const auto newest = std::max_element(history.begin(), history.end(), [](const auto& a, const auto& b) {
        return a.timestamp < b.timestamp;
    });
    if (newest == history.end() || newest->scopeID != stablePathFingerprint(std::optional<QUrl>(cache.scanRoot))
        || newest->timestamp.secondsSinceReferenceDate() < std::floor(cache.scanDate.secondsSinceReferenceDate()))
        return nullptr;
    return &*newest;
}

// The knowledge objects the history engines can ask for: those of the snapshots' objects and
// of the restored categories.
KnowledgeObjectMap objectsFor(const std::vector<StorageSnapshot2>& history, const std::vector<StorageSource>& sources,
                              const ScanCacheKnowledgeLookup& knowledge)
{
    QSet<QString> ids;
    for (const auto& snapshot : history)
        for (const auto& a : snapshot.objectAggregates)
            ids.insert(a.objectID);
    for (const auto& source : sources)
        for (const auto& category : source.categories)
            ids.insert(category.id);
    KnowledgeObjectMap objects;
    for (const QString& id : ids)
        if (auto object = knowledge(id))
            objects.emplace(id, std::move(*object));
    return objects;
}

// Writes the document in the fixed order, asking `stillCurrent` before every write; stops
// at the first refusal and returns false.
bool restoreGuarded(AppState& state, const ScanCache& cache, std::vector<StorageSnapshot2> history,
                    const ScanCacheKnowledgeLookup& knowledge, const ScanCacheKnowledgeObjects& allObjects,
                    const std::function<bool()>& stillCurrent)
{
    if (!stillCurrent())
        return false;
    Restored r = convert(cache);
    if (r.outsideScannedFolder > 0) {
        if (const auto& warn = state.services().logWarning)
            warn(QStringLiteral("Gespeicherte Einträge außerhalb des analysierten Ordners verworfen"), kScanCacheComponent,
                 {{QStringLiteral("count"), QString::number(r.outsideScannedFolder)}});
    }
    if (r.unknownCategories > 0 || r.verifiedRemnants > 0) {
        if (const auto& warn = state.services().logWarning)
            warn(QStringLiteral("Unbrauchbare Einträge im Scan-Cache übersprungen"), kScanCacheComponent,
                 {{QStringLiteral("categoryResults"), QString::number(r.unknownCategories)},
                  {QStringLiteral("appRemnants"), QString::number(r.verifiedRemnants)}});
    }

    bool current = true;
    const auto write = [&](const auto& assign) {
        if (current && !stillCurrent())
            current = false;
        if (current)
            assign();
    };
    // A source's status goes before its list, which screens redraw on, as a scan writes them.
    write([&] { state.setStorageSources(r.sources); });
    write([&] { state.setLargeFiles(std::move(r.largeFiles)); });
    write([&] { state.setForgottenFiles(std::move(r.forgottenFiles)); });
    write([&] { state.setProjectFinds(std::move(r.projectFinds)); });
    if (cache.duplicateDigestForm != HashCache::kDigestVersion && !cache.duplicateGroups.empty())
        write([&] {
            state.setDuplicatesStatus(SourceStatus::notChecked(QStringLiteral("source.reason.olderDuplicateDigests")));
        });
    write([&] { state.setDuplicateGroups(std::move(r.duplicateGroups)); });
    write([&] { state.setAppRemnantsStatus(cache.appRemnantsStatus); });
    write([&] { state.setAppRemnants(std::move(r.appRemnants)); });
    write([&] { state.setJunkStatuses(cache.junkStatuses); });
    write([&] { state.setJunkCategories(std::move(r.junkCategories)); });
    write([&] { state.setInstalledAppsStatus(cache.installedAppsStatus); });
    write([&] { state.setInstalledBundleIDs(std::move(r.installedBundleIDs)); });
    write([&] { state.setInstalledApps(std::move(r.installedApps)); });
    write([&] { state.setInstalledAppsHadAccessErrors(cache.installedAppsHadAccessErrors); });
    write([&] { state.setCategoryResults(std::move(r.categoryResults)); });
    write([&] { state.setStorageMapRootNodes(std::move(r.storageMapRootNodes)); });
    write([&] { state.setHomebrewStatus(cache.homebrewStatus); });
    write([&] { state.setHomebrewPackages(cache.homebrewPackages); });
    write([&] { state.setBrowserStatus(cache.browserStatus); });
    write([&] { state.setBrowserEntries(std::move(r.browserEntries)); });
    write([&] { state.setVmEntries(std::move(r.vmEntries)); });
    write([&] { state.setVmInventory(std::move(r.vmInventory)); });
    write([&] { state.setDownloadsStatus(cache.downloadsStatus); });
    write([&] { state.setDownloadEntries(std::move(r.downloadEntries)); });
    write([&] { state.setSoftwareUpdatesStatus(cache.softwareUpdatesStatus); });
    write([&] { state.setSoftwareUpdates(cache.softwareUpdates); });
    write([&] { state.setTotalDiskCapacity(cache.totalDiskCapacity); });
    write([&] { state.setAvailableDiskSpace(cache.availableDiskSpace); });
    write([&] { state.setLastScanDate(cache.scanDate); });
    write([&] { state.setLastScanRoot(cache.scanRoot); });
    write([&] { state.setCacheDate(cache.scanDate); });
    write([&] { state.setCloudPlaceholderCount(cache.cloudPlaceholderCount); });
    write([&] { state.setCloudPlaceholderLogicalBytes(cache.cloudPlaceholderLogicalBytes); });
    write([&] { state.setMovedSinceScan(mapped<QByteArray>(cache.movedPaths, nativePathFromStored)); });
    // Results that counted the program's own folders lose them as if they had moved; what
    // follows is measured from the sources as they are then.
    if (r.countedOwnFolders) {
        write([&] { state.takeOutOfResults(*r.countedOwnFolders); });
        if (current)
            r.sources = state.storageSources();
    }
    // What the history's explanations drill into, measured again from the restored sources.
    auto observations = ObservationNormalizer::normalize(r.sources, cache.scanRoot, cache.scanDate);
    auto resolutions = ObjectResolver::resolve(observations, knowledge).resolutions;
    write([&] { state.setCurrentObservations(std::move(observations)); });
    write([&] { state.setCurrentResolutions(std::move(resolutions)); });
    if (allObjects)
        write([&] { state.setCurrentKnowledgeObjects(allObjects()); });
    // The history results are computed again from the stored snapshots, as the scan did;
    // those that compare the cached scan with an earlier one need that scan's snapshot.
    const KnowledgeObjectMap objects = objectsFor(history, r.sources, knowledge);
    const UserProfilePreferences& preferences = state.storedProfilePreferences();
    std::optional<StorageSnapshot2> latest;
    std::optional<ScanHistoryResults> results;
    if (const StorageSnapshot2* snapshot = snapshotOfCachedScan(history, cache)) {
        latest = *snapshot;
        results = ScanHistory::evaluate(*latest, history, objects, r.sources, preferences);
    } else {
        results.emplace();
        results->personalInsights = PersonalInsightsEngine::generate(history, objects, preferences);
        results->collections = ThematicCollectionEngine::collections(r.sources, objects);
    }
    if (!history.empty()) {
        const StorageForecastResult forecast = StorageForecastEngine::forecast(history);
        write([&] { state.setHistoricalSnapshots2(std::move(history)); });
        write([&] { state.setCurrentForecast(forecast); });
        if (latest) {
            write([&] { state.setLatestSnapshot2(std::move(latest)); });
            write([&] { state.setCurrentInsights(std::move(results->insights)); });
            write([&] { state.setCurrentGrowthRecords(std::move(results->growthRecords)); });
            write([&] { state.setCurrentChangeSummary(std::move(results->changeSummary)); });
            write([&] { state.setChangeSummaryUnavailableReason(results->changeSummaryUnavailableReason); });
            write([&] { state.setCurrentHotspots(std::move(results->hotspots)); });
        }
        write([&] { state.setPersonalInsights(std::move(results->personalInsights)); });
    }
    write([&] { state.setCurrentCollections(std::move(results->collections)); });
    // From the sources as restored, also when that yields none.
    auto recommendations = RecommendationScoring::sortedByPriority(RecommendationScoring::score(r.sources, knowledge));
    write([&] { state.setRecommendations(std::move(recommendations)); });
    return current;
}

ScanCacheKnowledgeLookup sharedKnowledge()
{
    return [](const QString& id) { return KnowledgeBase::shared().object(id); };
}

ScanCacheKnowledgeObjects sharedKnowledgeObjects()
{
    return [] { return KnowledgeBase::shared().allObjects(); };
}

} // namespace

bool restoreScanCache(AppState& state, const ScanCache& cache, std::optional<QUuid> runID,
                      std::vector<StorageSnapshot2> history, const ScanCacheKnowledgeLookup& knowledge,
                      const ScanCacheKnowledgeObjects& allObjects)
{
    return restoreGuarded(state, cache, std::move(history), knowledge, allObjects,
                          [&state, runID] { return state.isCurrentScanRun(runID); });
}

bool restoreScanCache(AppState& state, const ScanCache& cache, std::optional<QUuid> runID,
                      std::vector<StorageSnapshot2> history)
{
    return restoreScanCache(state, cache, runID, std::move(history), sharedKnowledge(), sharedKnowledgeObjects());
}

void restoreScanCacheAtStartup(AppState& state, std::function<void()> done)
{
    restoreScanCacheAtStartup(state, JSONFileStore::shared(), sharedKnowledge(), std::move(done), sharedKnowledgeObjects());
}

void restoreScanCacheAtStartup(AppState& state, JSONFileStore& store, ScanCacheKnowledgeLookup knowledge,
                               std::function<void()> done, ScanCacheKnowledgeObjects allObjects)
{
    struct Loaded {
        std::optional<ScanCache> cache;
        std::vector<StorageSnapshot2> history;
    };

    // The state as it was before loading: a scan that runs or starts meanwhile, or results
    // written or deleted meanwhile, make the stored results outdated.
    const bool scanRunning = state.isScanning();
    auto superseded = std::make_shared<bool>(scanRunning);
    auto watch = std::make_shared<QMetaObject::Connection>();
    if (!scanRunning) {
        *watch = QObject::connect(&state, &AppState::changed, &state, [superseded](AppState::Field field) {
            switch (field) {
            case AppState::Field::activeScanRunID:
            case AppState::Field::scanPhase:
            case AppState::Field::storageSources:
            case AppState::Field::lastScanDate:
            case AppState::Field::lastScanRoot:
            case AppState::Field::cacheDate:
                *superseded = true;
                break;
            default:
                break;
            }
        });
    }

    auto finish = [&state, superseded, watch, knowledge = std::move(knowledge), allObjects = std::move(allObjects),
                   done = std::move(done)](const std::shared_ptr<Outcome<Loaded>>& out) {
        QObject::disconnect(*watch);
        if (!out->ok()) {
            if (const auto& warn = state.services().logWarning)
                warn(QStringLiteral("Scan-Cache konnte nicht geladen werden"), kScanCacheComponent, {});
        } else if (out->value->cache && !*superseded) {
            restoreGuarded(state, *out->value->cache, std::move(out->value->history), knowledge, allObjects,
                           [&state, superseded] { return !*superseded && !state.isScanning(); });
        }
        if (done)
            done();
    };
    runInBackground(
        &state,
        [&store, scanRunning] {
            Loaded loaded;
            if (scanRunning)
                return loaded;
            loaded.cache = store.loadScanCache(PersistencePolicy::scanCacheMaxAgeHours);
            if (loaded.cache)
                loaded.history = store.loadSnapshots2(PersistencePolicy::maxSnapshotCount);
            return loaded;
        },
        [&state, finish = std::move(finish)](Outcome<Loaded> out) {
            // A load that ended before the hand-over was attached arrives right inside this
            // call; the restore still waits for the event loop, after the caller's own code.
            auto result = std::make_shared<Outcome<Loaded>>(std::move(out));
            QMetaObject::invokeMethod(&state, [finish, result] { finish(result); }, Qt::QueuedConnection);
        });
}

} // namespace drovenkel
