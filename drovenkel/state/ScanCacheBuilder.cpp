#include "state/ScanCacheBuilder.h"

#include "analysis/files/HashCache.h"
#include "core/Mapped.h"
#include "platform/PathNormalization.h"
#include "state/AppState.h"

#include <algorithm>

namespace drovenkel {

namespace {

// The file-system path of a URL as the cache stores it: plain text, with an escape only for
// bytes that are not UTF-8.
QString cachedPath(const QUrl& url)
{
    return url.isLocalFile() ? storedPath(nativePathFromFileUrl(url)) : url.path(QUrl::FullyDecoded);
}

QString nodePath(const FSNodePtr& node)
{
    return storedPath(node->nativePath());
}

CachedStorageSource cachedSource(const StorageSource& source)
{
    return {source.id, source.displayName, source.icon, source.knowledgeID,
            mapped<CachedSourceCategory>(source.categories, [](const SourceCategory& c) {
                return CachedSourceCategory{c.id,         c.displayName,  c.size(),
                                            c.riskLevel,  c.trustLevel,   c.benefitLevel,
                                            c.rootURL ? std::optional<QString>(cachedPath(*c.rootURL)) : std::nullopt};
            })};
}

CachedNode cachedNode(const FSNodePtr& node)
{
    return {nodePath(node), storedPath(QByteArrayView(node->nativeName()).toByteArray()), node->size(),
            node->lastAccessed(), node->lastModified()};
}

CachedDuplicateGroup cachedGroup(const DuplicateGroup& group)
{
    return {group.fileSize(), group.contentHash(),
            mapped<QString>(group.members(), nodePath)};
}

CachedAppRemnant cachedRemnant(const AppRemnant& remnant)
{
    return {remnant.appName(), remnant.bundleID(), remnant.trustLevel(),
            mapped<QString>(remnant.remnants(), nodePath),
            mapped<qint64>(remnant.remnants(), [](const FSNodePtr& n) { return n->size(); })};
}

CachedJunkCategory cachedJunk(const JunkCategory& category)
{
    return {category.id, category.displayName, category.sfSymbol,
            mapped<CachedJunkItem>(category.items, [](const JunkItem& i) {
                return CachedJunkItem{cachedPath(i.url), i.displayName, i.description, i.categoryID, i.riskLevel, i.size};
            })};
}

CachedAppUsage cachedApp(const AppUsageInfo& app)
{
    return {app.id.rawValue,
            app.logicalAppID.rawValue,
            cachedPath(app.url),
            app.name,
            app.bundleID,
            app.size,
            app.lastUsedDate,
            std::nullopt, // the old install date is never written
            app.copiedOrCreatedAt,
            app.dateSource,
            app.version,
            app.origin,
            app.installationChannel,
            app.updateSource};
}

// In a fixed order, so that the same scan writes the same document.
std::vector<QString> sortedIDs(const QSet<QString>& ids)
{
    std::vector<QString> out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
}

CachedProjectFind cachedFind(const ProjectFind& find)
{
    const ProjectPattern& p = find.pattern;
    return {find.id.rawValue.toHex(), find.projectID.rawValue, cachedPath(find.projectURL), cachedPath(find.targetURL),
            find.size,        p.markerName,           p.targetName,                 p.sourceID,
            p.categoryID,     p.displayName,          p.riskLevel,                  p.trustLevel,
            p.benefitLevel};
}

} // namespace

std::optional<ScanCache> buildScanCache(const AppState& state)
{
    const auto& root = state.lastScanRoot();
    if (!root)
        return std::nullopt;
    const auto& date = state.lastScanDate();
    if (!date)
        return std::nullopt;

    // An empty inventory is assembled from the light entries, so every document carries one.
    const VMInventory inventory =
        state.vmInventory().isEmpty() ? VMInventory::legacyEntries(state.vmEntries()) : state.vmInventory();

    std::map<QString, qint64> fileIDs;
    const auto noteID = [&](const FSNodePtr& node) {
        if (const auto id = node->documentIdentifier(); id && *id > 0)
            fileIDs.emplace(nodePath(node), *id);
    };
    for (const auto& n : state.largeFiles())
        noteID(n);
    for (const auto& n : state.forgottenFiles())
        noteID(n);
    for (const auto& g : state.duplicateGroups())
        for (const auto& n : g.members())
            noteID(n);

    return ScanCache{
        .fileIDs = std::move(fileIDs),
        .scanDate = *date,
        .scanRoot = *root,
        .sources = mapped<CachedStorageSource>(state.storageSources(), cachedSource),
        .largeFiles = mapped<CachedNode>(state.largeFiles(), cachedNode),
        .forgottenFiles = mapped<CachedNode>(state.forgottenFiles(), cachedNode),
        .duplicateGroups = mapped<CachedDuplicateGroup>(state.duplicateGroups(), cachedGroup),
        .appRemnants = mapped<CachedAppRemnant>(state.appRemnants(), cachedRemnant),
        .junkCategories = mapped<CachedJunkCategory>(state.junkCategories(), cachedJunk),
        .installedApps = mapped<CachedAppUsage>(state.installedApps(), cachedApp),
        .installedAppsHadAccessErrors = state.installedAppsHadAccessErrors(),
        .categoryResults = mapped<CachedCategoryResult>(state.categoryResults(),
                                                        [](const FileCategoryResult& r) {
                                                            return CachedCategoryResult{rawValue(r.id), r.totalSize,
                                                                                        r.fileCount};
                                                        }),
        .totalDiskCapacity = state.totalDiskCapacity(),
        .availableDiskSpace = state.availableDiskSpace(),
        .homebrewPackages = state.homebrewPackages(),
        .browserEntries = state.browserEntries(),
        .vmEntries = mapped<CachedVMEntry>(state.vmEntries(),
                                           [](const VMEntry& e) {
                                               return CachedVMEntry{e.id,   cachedPath(e.url), e.name, e.vmType,
                                                                    e.kind, e.size,           e.lastModified};
                                           }),
        .vmInventory = inventory,
        .downloadEntries = mapped<CachedDownloadEntry>(state.downloadEntries(),
                                                       [](const DownloadEntry& d) {
                                                           return CachedDownloadEntry{cachedPath(d.url), d.name, d.size,
                                                                                      d.lastModified, d.fileType};
                                                       }),
        .cloudPlaceholderCount = state.cloudPlaceholderCount(),
        .cloudPlaceholderLogicalBytes = state.cloudPlaceholderLogicalBytes(),
        .appRemnantsStatus = state.appRemnantsStatus(),
        .junkStatuses = state.junkStatuses(),
        .installedAppsStatus = state.installedAppsStatus(),
        .installedBundleIDs = sortedIDs(state.installedBundleIDs()),
        .homebrewStatus = state.homebrewStatus(),
        .browserStatus = state.browserStatus(),
        .downloadsStatus = state.downloadsStatus(),
        .softwareUpdates = state.softwareUpdates(),
        .softwareUpdatesStatus = state.softwareUpdatesStatus(),
        .projectFinds = mapped<CachedProjectFind>(state.projectFinds(), cachedFind),
        .storageMapRootNodes = mapped<CachedNode>(state.storageMapRootNodes(), cachedNode),
        .duplicateDigestForm = HashCache::kDigestVersion,
    };
}

} // namespace drovenkel
