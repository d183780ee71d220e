#include "state/ScanCacheBuilder.h"

#include "state/AppState.h"

namespace drovenkel {

namespace {

// The plain file-system path of a URL, never percent-encoded.
QString plainPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
}

template <typename Out, typename In, typename Convert>
std::vector<Out> mapped(const std::vector<In>& in, Convert convert)
{
    std::vector<Out> out;
    out.reserve(in.size());
    for (const auto& element : in)
        out.push_back(convert(element));
    return out;
}

CachedStorageSource cachedSource(const StorageSource& source)
{
    return {source.id, source.displayName, source.icon, source.knowledgeID,
            mapped<CachedSourceCategory>(source.categories, [](const SourceCategory& c) {
                return CachedSourceCategory{c.id,         c.displayName,  c.size(),
                                            c.riskLevel,  c.trustLevel,   c.benefitLevel,
                                            c.rootURL ? std::optional<QString>(plainPath(*c.rootURL)) : std::nullopt};
            })};
}

CachedNode cachedNode(const FSNodePtr& node)
{
    return {node->path(), node->name(), node->size(), node->lastAccessed(), node->lastModified()};
}

CachedDuplicateGroup cachedGroup(const DuplicateGroup& group)
{
    return {group.fileSize(), group.contentHash(),
            mapped<QString>(group.members(), [](const FSNodePtr& n) { return n->path(); })};
}

CachedAppRemnant cachedRemnant(const AppRemnant& remnant)
{
    return {remnant.appName(), remnant.bundleID(), remnant.trustLevel(),
            mapped<QString>(remnant.remnants(), [](const FSNodePtr& n) { return n->path(); }),
            mapped<qint64>(remnant.remnants(), [](const FSNodePtr& n) { return n->size(); })};
}

CachedJunkCategory cachedJunk(const JunkCategory& category)
{
    return {category.id, category.displayName, category.sfSymbol,
            mapped<CachedJunkItem>(category.items, [](const JunkItem& i) {
                return CachedJunkItem{plainPath(i.url), i.displayName, i.description, i.categoryID, i.riskLevel, i.size};
            })};
}

CachedAppUsage cachedApp(const AppUsageInfo& app)
{
    return {app.id.rawValue,
            app.logicalAppID.rawValue,
            plainPath(app.url),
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

    return ScanCache{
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
                                               return CachedVMEntry{e.id,   plainPath(e.url), e.name, e.vmType,
                                                                    e.kind, e.size,           e.lastModified};
                                           }),
        .vmInventory = inventory,
        .downloadEntries = mapped<CachedDownloadEntry>(state.downloadEntries(),
                                                       [](const DownloadEntry& d) {
                                                           return CachedDownloadEntry{plainPath(d.url), d.name, d.size,
                                                                                      d.lastModified, d.fileType};
                                                       }),
        .cloudPlaceholderCount = state.cloudPlaceholderCount(),
        .cloudPlaceholderLogicalBytes = state.cloudPlaceholderLogicalBytes(),
    };
}

} // namespace drovenkel
