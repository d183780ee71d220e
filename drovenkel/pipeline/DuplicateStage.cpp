/*
 * Picks large files out of a scanned tree, hashes them for exact duplicates with the help of a
 * stored cache, and hands back groups, hashes and the cache to save. search() does that work but
 * writes no cache; it leaves the trimmed one in the result. finish() then writes and drops that
 * cache, adds the time taken and logs the totals. run() chains the two, so an exception leaving
 * search() also skips the save.
 */
#include "pipeline/DuplicateStage.h"

#include "platform/Signpost.h"

#include <algorithm>
#include <utility>

namespace drovenkel {
namespace DuplicateStage {

namespace {

const QString kDuplicateStageComponent = QStringLiteral("ScanCoordinator");

bool isRebuildable(std::string_view name)
{
    return std::find(rebuildableFolderNames.begin(), rebuildableFolderNames.end(), name) != rebuildableFolderNames.end();
}

// Whether any component of the root's own path names a rebuildable folder.
bool pathHasRebuildableComponent(const FSNode& node)
{
    // An absolute path splits into an empty first part, which matches no name. For `/w/target/out`
    // the part `target` matches, so a scan started inside such a folder yields no candidates.
    const QByteArray path = node.nativePath();
    for (const QByteArray& component : path.split('/'))
        if (isRebuildable(std::string_view(component.constData(), static_cast<size_t>(component.size()))))
            return true;
    return false;
}

} // namespace

Candidates collectDuplicateCandidates(const FSNodePtr& root, qint64 minimumSize, qsizetype limit)
{
    Candidates result;
    if (!root)
        return result;
    // The limit is only a ceiling, so the reservation is capped: the default 200,000 reserves
    // 16,384 slots. A negative limit becomes 0 instead of wrapping to a huge size_t.
    result.nodes.reserve(static_cast<size_t>(std::clamp<qsizetype>(limit, 0, 16384)));

    // Each entry carries whether a component of its path so far names a rebuildable folder.
    std::vector<std::pair<FSNode*, bool>> stack;
    stack.emplace_back(root.get(), pathHasRebuildableComponent(*root));
    // The seed above has already tested the root's whole path, so the root's own name is not
    // tested again.
    bool rootEntry = true;
    while (!stack.empty()) {
        // A copy, not a reference: pop_back() destroys the entry.
        const auto [node, inherited] = stack.back();
        stack.pop_back();
        // The flag passes down and is never cleared: below `node_modules`, a file at `a/b/c.js` is
        // still excluded.
        const bool excluded = inherited || (!rootEntry && isRebuildable(node->nativeName()));
        rootEntry = false;
        if (node->isDirectory()) {
            for (const FSNodePtr& child : node->children())
                stack.emplace_back(child.get(), excluded);
            continue;
        }
        if (node->size() < minimumSize || excluded)
            continue;
        // Tested before the append, so exactly `limit` files are accepted and the next one empties
        // the list. A partial list is never returned.
        if (static_cast<qsizetype>(result.nodes.size()) >= limit) {
            result.nodes.clear();
            result.limitExceeded = true;
            return result;
        }
        result.nodes.push_back(FSNodePtr(node));
    }
    return result;
}

Result search(const FSNodePtr& root, const Dependencies& dependencies, std::stop_token stop)
{
    Result result;
    Signpost::begin("Duplicates.Candidates");
    Candidates candidates = collectDuplicateCandidates(root);
    Signpost::end("Duplicates.Candidates");
    // Going over the limit does not end the stage: it continues with an empty list, and the cache
    // is still loaded and handed on.
    if (candidates.limitExceeded) {
        DiagnosticLogger::shared().warning(QStringLiteral("Duplikat-Suche übersprungen (zu viele Kandidaten)"), kDuplicateStageComponent,
                                           {{QStringLiteral("count"), QStringLiteral(">") + QString::number(kCandidateLimit)},
                                            {QStringLiteral("limit"), QString::number(kCandidateLimit)}});
    }

    QElapsedTimer stage;
    stage.start();

    DuplicateFinder finder(dependencies.reader, dependencies.cloneIdentity);
    Signpost::begin("Duplicates.HashCacheLoad");
    finder.setHashCache(dependencies.loadHashCache ? dependencies.loadHashCache() : HashCache::empty());
    Signpost::end("Duplicates.HashCacheLoad");

    Signpost::begin("Duplicates.Hashing");
    // A std::exception from the finder is logged and leaves no groups, while a cancellation passes
    // through to the caller.
    result.groups = runLoggedPhase(kPhaseLabel, std::vector<DuplicateGroup>{},
                                   [&] { return finder.findDuplicates(candidates.nodes, {}, stop); });
    Signpost::end("Duplicates.Hashing");

    // When either condition fails, the status stays absent, which tells "not collected" apart from
    // a collected but empty set.
    if (dependencies.isDirectBuild && dependencies.collectInstalledBundleIDs) {
        InstalledBundleIdentifiers::Collected installed = dependencies.collectInstalledBundleIDs();
        result.installedBundleIDs = std::move(installed.ids);
        result.installedBundleIDsStatus = std::move(installed.status);
    }

    for (const DuplicateGroup& group : result.groups)
        result.exactDuplicateHashes.insert(group.contentHash());

    // Entries of files this scan did not see stay (another folder's scan reuses them); only the
    // budget trims the cache, oldest first, so it can never outgrow every save.
    result.cacheToSave = finder.currentHashCache();
    result.cacheToSave->trimToBudget(dependencies.hashCacheBudget, dependencies.encodedHashCacheSize);

    // Moved only now because the finder needed the list above.
    result.candidates = std::move(candidates.nodes);
    result.durationMs = stage.elapsed();
    return result;
}

void finish(Result& result, const Dependencies& dependencies)
{
    // A second clock times the save alone, so a pause between search() and finish() is not
    // counted.
    QElapsedTimer stage;
    stage.start();
    if (result.cacheToSave && dependencies.saveHashCache) {
        Signpost::Scope save("Duplicates.HashCacheSave");
        // A failed save costs only the stored cache; the groups already found stay in the result.
        try {
            dependencies.saveHashCache(*result.cacheToSave);
        } catch (const std::exception& e) {
            DiagnosticLogger::shared().error(errorInfoOf(e), kDuplicateStageComponent,
                                             {{QStringLiteral("operation"), QStringLiteral("hash-cache-save")}});
        }
    }
    // Dropped even when the save failed or no saver is set, so a second call writes nothing.
    result.cacheToSave.reset();
    result.durationMs += stage.elapsed();
    DiagnosticLogger::shared().info(QStringLiteral("Phase 4 Gruppe 1 – Duplikate"), kDuplicateStageComponent,
                                    {{QStringLiteral("ms"), QString::number(result.durationMs)},
                                     {QStringLiteral("duplikat_gruppen"), QString::number(result.groups.size())},
                                     {QStringLiteral("fuzzy_kandidaten"), QString::number(result.candidates.size())}});
}

Result run(const FSNodePtr& root, const Dependencies& dependencies, std::stop_token stop)
{
    Result result = search(root, dependencies, stop);
    finish(result, dependencies);
    return result;
}

} // namespace DuplicateStage
} // namespace drovenkel
