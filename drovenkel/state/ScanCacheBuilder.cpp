/*
 * Flattens the results held by AppState into one ScanCache value that refers to no live node.
 * Small converters turn one live record each into its cached form, and buildScanCache runs them
 * list by list once it has found a scan root and date. A single boot id, read once per document,
 * goes into the identities they write. What does not fit into a row travels beside it: file
 * identifiers in a map keyed by stored path, browser identities in nested lists matched by
 * position. Restoring joins both again by exactly these keys, so paths and list order must agree
 * throughout.
 */
#include "state/ScanCacheBuilder.h"

#include "analysis/files/HashCache.h"
#include "core/Mapped.h"
#include "platform/BootId.h"
#include "platform/PathNormalization.h"
#include "state/AppState.h"

#include <algorithm>

namespace drovenkel {

namespace {

// The file-system path of a URL as the cache stores it: plain text, with an escape only for
// bytes that are not UTF-8.
QString cachedPath(const QUrl& url)
{
    // A local file goes through its native bytes, so a name that is not valid UTF-8 keeps its
    // bytes. Any other URL gives just its decoded path, without scheme or host.
    return url.isLocalFile() ? storedPath(nativePathFromFileUrl(url)) : url.path(QUrl::FullyDecoded);
}

// Rows and the fileIDs map both take their path from here. The restorer looks an identifier up by
// the row's path, so a second way of spelling paths would lose the match.
QString nodePath(const FSNodePtr& node)
{
    return storedPath(node->nativePath());
}

// The identities as the running system noted them: its mount ids go with its boot's id.
struct IdentitiesOfThisBoot {
    // Read when the object is created. The restorer hands its own boot id to each kept identity,
    // and one that cannot be compared on that boot counts as none.
    std::optional<QString> boot = BootId::current();

    std::optional<CachedIdentity> of(const std::optional<ExpectedFile>& seen) const
    {
        // A file whose identity was not noted stays without one; nothing is looked up on disk to
        // fill the gap.
        return seen ? CachedIdentity::of(*seen, boot) : std::nullopt;
    }
    CachedIdentities ofEach(const std::vector<std::optional<ExpectedFile>>& seen, size_t count) const
    {
        // Sized by the number of paths, not by what was seen, so that index i still belongs to
        // path i. With three paths and two identities the third stays empty; identities beyond the
        // last path are dropped.
        CachedIdentities out(count);
        for (size_t i = 0; i < count && i < seen.size(); ++i)
            out[i] = of(seen[i]);
        return out;
    }
};

CachedStorageSource cachedSource(const StorageSource& source, const IdentitiesOfThisBoot& identities)
{
    // The values go in by position, in the order the cached type declares its fields. Two
    // neighbours of the same type could be swapped without a compile error.
    return {source.id, source.displayName, source.icon, source.knowledgeID,
            mapped<CachedSourceCategory>(source.categories, [&](const SourceCategory& c) {
                // An identity is written only together with the root path it describes; a category
                // without a root carries neither.
                return CachedSourceCategory{c.id,         c.displayName,  c.size(),
                                            c.riskLevel,  c.trustLevel,   c.benefitLevel,
                                            c.rootURL ? std::optional<QString>(cachedPath(*c.rootURL)) : std::nullopt,
                                            c.rootURL ? identities.of(c.rootIdentity) : std::nullopt};
            })};
}

CachedNode cachedNode(const FSNodePtr& node)
{
    return {nodePath(node), storedPath(QByteArrayView(node->nativeName()).toByteArray()), node->size(),
            node->lastAccessed(), node->lastModified()};
}

// A row the screens move: with its kind, and a folder with what tells a folder of the user's
// (no category) and the newest change below it, which a move of it compares.
CachedListNode cachedListNode(const FSNodePtr& node, const IdentitiesOfThisBoot& identities)
{
    CachedListNode row{cachedNode(node)};
    // The order of the tests matters: a node that is a directory in the tree is a folder, whatever
    // the second test would say. Only a node that is no directory there but is a folder on disk
    // becomes a package, which the restorer marks again with setFolderOnDisk.
    row.kind = node->isDirectory()     ? CachedListNode::Kind::folder
               : node->isFolderOnDisk() ? CachedListNode::Kind::package
                                        : CachedListNode::Kind::file;
    row.identity = identities.of(node->expectedFileIfKnown());
    // For a plain file the fields below keep their defaults, and the restorer reads them only for
    // folders and packages.
    if (row.kind != CachedListNode::Kind::file) {
        row.categoryID = node->categoryID();
        if (!row.categoryID) {
            // Kept as plain seconds from the reference date, from which the restorer builds the
            // Date again. Without a known change the field stays empty, while the counts below are
            // written all the same.
            if (const auto newest = node->newestChangeBelow())
                row.newestChangeBelow = newest->secondsSinceReferenceDate();
            row.entriesBelow = node->entriesBelow();
            row.bytesBelow = node->byteSize();
        }
    }
    return row;
}

CachedDuplicateGroup cachedGroup(const DuplicateGroup& group, const IdentitiesOfThisBoot& identities)
{
    // Size and hash stand once for the whole group. Paths and identities are two lists made from
    // the same members in the same order, and the restorer pairs them by index, so neither may be
    // filtered or sorted alone.
    return {group.fileSize(), group.contentHash(), mapped<QString>(group.members(), nodePath),
            mapped<std::optional<CachedIdentity>>(group.members(),
                                                  [&](const FSNodePtr& n) { return identities.of(n->expectedFileIfKnown()); })};
}

CachedAppRemnant cachedRemnant(const AppRemnant& remnant, const IdentitiesOfThisBoot& identities)
{
    // Paths, sizes and identities are three lists in step. On restoring, the shorter of paths and
    // sizes sets how many remnants are read, and a missing identity leaves its remnant without
    // one.
    return {remnant.appName(), remnant.bundleID(), remnant.trustLevel(),
            mapped<QString>(remnant.remnants(), nodePath),
            mapped<qint64>(remnant.remnants(), [](const FSNodePtr& n) { return n->size(); }),
            mapped<std::optional<CachedIdentity>>(remnant.remnants(),
                                                  [&](const FSNodePtr& n) { return identities.of(n->expectedFileIfKnown()); })};
}

CachedJunkCategory cachedJunk(const JunkCategory& category, const IdentitiesOfThisBoot& identities)
{
    // The category keeps its id, but the items' own ids are not written: each item gets a new one
    // when it is restored.
    return {category.id, category.displayName, category.sfSymbol,
            mapped<CachedJunkItem>(category.items, [&](const JunkItem& i) {
                return CachedJunkItem{cachedPath(i.url), i.displayName, i.description, i.categoryID,
                                      i.riskLevel,       i.size,        identities.of(i.identity)};
            })};
}

CachedAppUsage cachedApp(const AppUsageInfo& app, const IdentitiesOfThisBoot& identities)
{
    // Filled by position, so the empty install date has to hold its place; without it each later
    // value would move up by one field.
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
            app.updateSource,
            identities.of(app.identity)};
}

// In a fixed order, so that the same scan writes the same document.
std::vector<QString> sortedIDs(const QSet<QString>& ids)
{
    // The iteration order of a QSet can differ between runs of the program, hence the sort.
    // QString's own comparison goes by code units and does not depend on the locale.
    std::vector<QString> out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
}

CachedProjectFind cachedFind(const ProjectFind& find, const IdentitiesOfThisBoot& identities)
{
    const ProjectPattern& p = find.pattern;
    // The pattern is written out field by field into the find, so a restored find does not need
    // the pattern to be looked up. The raw bytes of the id become hex text.
    return {find.id.rawValue.toHex(), find.projectID.rawValue, cachedPath(find.projectURL), cachedPath(find.targetURL),
            find.size,        p.markerName,           p.targetName,                 p.sourceID,
            p.categoryID,     p.displayName,          p.riskLevel,                  p.trustLevel,
            p.benefitLevel,   identities.of(find.identity)};
}

} // namespace

std::optional<ScanCache> buildScanCache(const AppState& state)
{
    // Root and date are both required: the document stores them as plain values, and the restorer
    // uses the root as the border outside which it drops scanned rows.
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
        // Identifiers that are zero or negative are left out, and the restorer applies the same
        // test. A file may stand in several lists, for instance as a large file and as a
        // duplicate; emplace keeps the first entry for its path.
        if (const auto id = node->documentIdentifier(); id && *id > 0)
            fileIDs.emplace(nodePath(node), *id);
    };
    // These three lists are the ones whose nodes get their identifier back on restoring. A further
    // list needs a loop here and the matching lookup there.
    for (const auto& n : state.largeFiles())
        noteID(n);
    for (const auto& n : state.forgottenFiles())
        noteID(n);
    for (const auto& g : state.duplicateGroups())
        for (const auto& n : g.members())
            noteID(n);

    const IdentitiesOfThisBoot identities;
    const auto listNode = [&](const FSNodePtr& n) { return cachedListNode(n, identities); };
    // Indexed by entry, then category, then path. The browser entries themselves are copied whole
    // further down, and the restorer replaces the identities inside them by these, so the order of
    // both must stay the same.
    std::vector<std::vector<CachedIdentities>> browserIdentities;
    for (const BrowserEntry& b : state.browserEntries())
        browserIdentities.push_back(mapped<CachedIdentities>(b.cleanupCategories, [&](const BrowserCleanupCategory& c) {
            return identities.ofEach(c.identities, c.paths.size());
        }));

    // Designated initializers must follow the order in which ScanCache declares its members; a new
    // field goes in at its declared place, not simply at the end.
    return ScanCache{
        .fileIDs = std::move(fileIDs),
        .scanDate = *date,
        .scanRoot = *root,
        .sources = mapped<CachedStorageSource>(state.storageSources(),
                                               [&](const StorageSource& x) { return cachedSource(x, identities); }),
        .largeFiles = mapped<CachedListNode>(state.largeFiles(), listNode),
        .forgottenFiles = mapped<CachedListNode>(state.forgottenFiles(), listNode),
        .duplicateGroups = mapped<CachedDuplicateGroup>(state.duplicateGroups(),
                                                        [&](const DuplicateGroup& g) { return cachedGroup(g, identities); }),
        .appRemnants = mapped<CachedAppRemnant>(state.appRemnants(),
                                                [&](const AppRemnant& r) { return cachedRemnant(r, identities); }),
        .junkCategories = mapped<CachedJunkCategory>(state.junkCategories(),
                                                      [&](const JunkCategory& c) { return cachedJunk(c, identities); }),
        .installedApps = mapped<CachedAppUsage>(state.installedApps(),
                                                [&](const AppUsageInfo& a) { return cachedApp(a, identities); }),
        .installedAppsHadAccessErrors = state.installedAppsHadAccessErrors(),
        .categoryResults = mapped<CachedCategoryResult>(state.categoryResults(),
                                                        [](const FileCategoryResult& r) {
                                                            // The category is stored as its raw value, so that a
                                                            // document naming one the program does not know can
                                                            // still be read; the restorer skips and counts such
                                                            // entries.
                                                            return CachedCategoryResult{rawValue(r.id), r.totalSize,
                                                                                        r.fileCount};
                                                        }),
        .totalDiskCapacity = state.totalDiskCapacity(),
        .availableDiskSpace = state.availableDiskSpace(),
        .homebrewPackages = state.homebrewPackages(),
        .browserEntries = state.browserEntries(),
        .vmEntries = mapped<CachedVMEntry>(state.vmEntries(),
                                           [](const VMEntry& e) {
                                               // Written even when a full inventory exists, because
                                               // the restorer builds the inventory from these
                                               // entries if the document's own is absent or empty.
                                               return CachedVMEntry{e.id,   cachedPath(e.url), e.name, e.vmType,
                                                                    e.kind, e.size,           e.lastModified};
                                           }),
        .vmInventory = inventory,
        .downloadEntries = mapped<CachedDownloadEntry>(state.downloadEntries(),
                                                       [&](const DownloadEntry& d) {
                                                           return CachedDownloadEntry{cachedPath(d.url), d.name, d.size,
                                                                                      d.lastModified, d.fileType,
                                                                                      identities.of(d.identity)};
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
        .projectFinds = mapped<CachedProjectFind>(state.projectFinds(),
                                                  [&](const ProjectFind& f) { return cachedFind(f, identities); }),
        .storageMapRootNodes = mapped<CachedNode>(state.storageMapRootNodes(), cachedNode),
        .duplicateDigestForm = HashCache::kDigestVersion,
        .browserIdentities = std::move(browserIdentities),
        .movedPaths = mapped<QString>(state.movedSinceScan(), [](const QByteArray& path) { return storedPath(path); }),
    };
}

} // namespace drovenkel
