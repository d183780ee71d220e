#include "analysis/files/DuplicateFinder.h"

#include "platform/Cancellation.h"
#include "core/SaturatingMath.h"
#include "persistence/DiagnosticLogger.h"

#include <QUuid>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <thread>

namespace drovenkel {

namespace {

const QString kComponent = QStringLiteral("DuplicateFinder");

// Runs `work` over `files` on up to workerCount() threads, each taking the next file when
// it is done with one, so at most that many files are read at a time. Progress is reported
// on the calling thread after every finished file. Results come back in input order.
// Throws CancellationError when `stop` ended the run before every file was done.
template <typename Result, typename Work>
std::vector<Result> runOnWorkers(const std::vector<FSNodePtr>& files, const Work& work,
                                 const DuplicateFinder::Progress& progress, double rangeStart, double rangeEnd,
                                 std::stop_token stop)
{
    const size_t total = files.size();
    std::vector<Result> results(total);
    if (total == 0)
        return results;

    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    size_t finished = 0;
    size_t exited = 0;
    const size_t workers = std::min(static_cast<size_t>(DuplicateFinder::workerCount()), total);

    std::vector<std::jthread> threads;
    threads.reserve(workers);
    for (size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            for (;;) {
                if (stop.stop_requested())
                    break;
                const size_t i = next.fetch_add(1);
                if (i >= total)
                    break;
                results[i] = work(files[i]);
                {
                    std::lock_guard lock(mutex);
                    ++finished;
                }
                changed.notify_one();
            }
            {
                std::lock_guard lock(mutex);
                ++exited;
            }
            changed.notify_one();
        });
    }

    size_t reported = 0;
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [&] { return finished > reported || exited == workers; });
        while (reported < finished) {
            ++reported;
            if (progress) {
                lock.unlock();
                progress(rangeStart + (rangeEnd - rangeStart) * static_cast<double>(reported) / static_cast<double>(total));
                lock.lock();
            }
        }
        if (exited == workers)
            break;
    }
    const bool complete = finished == total;
    lock.unlock();
    threads.clear(); // joins
    if (!complete)
        throw CancellationError();
    return results;
}

QString partialSignature(qint64 size, const QString& digest)
{
    return QString::number(size) + QLatin1Char('-') + digest;
}

// The cache key of a node, when it may use and get cache entries.
std::optional<QString> cacheKey(const FSNode& node)
{
    const auto id = node.documentIdentifier();
    if (!id || !node.lastModified())
        return std::nullopt;
    return HashCache::key(*id);
}

} // namespace

void DuplicateFinder::OrderedBuckets::add(const QString& key, const FSNodePtr& node)
{
    auto it = nodes.find(key);
    if (it == nodes.end()) {
        keys.push_back(key);
        it = nodes.insert(key, {});
    }
    it->push_back(node);
}

DuplicateFinder::DuplicateFinder(std::shared_ptr<const FileContentReader> reader, CloneIdentityReader cloneIdentity)
    : m_hasher(std::move(reader))
    , m_cloneIdentity(std::move(cloneIdentity))
    , m_hashCache(HashCache::empty())
{
}

void DuplicateFinder::setHashCache(HashCache cache)
{
    std::lock_guard lock(m_cacheMutex);
    m_hashCache = std::move(cache);
}

HashCache DuplicateFinder::currentHashCache() const
{
    std::lock_guard lock(m_cacheMutex);
    return m_hashCache;
}

DuplicateFinder::CloneIdentityReader DuplicateFinder::notCloned()
{
    return [](const FSNode&) -> std::optional<CloneIdentity> { return std::nullopt; };
}

int DuplicateFinder::workerCount()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::min(std::max(cores, 1), 8);
}

std::vector<FSNodePtr> DuplicateFinder::collapseClones(const std::vector<FSNodePtr>& bucket) const
{
    if (bucket.size() < 2)
        return bucket;
    std::vector<FSNodePtr> out;
    std::vector<quint64> cloneOrder;
    QHash<quint64, std::vector<FSNodePtr>> clones;
    for (const FSNodePtr& node : bucket) {
        const auto identity = m_cloneIdentity ? m_cloneIdentity(*node) : std::nullopt;
        if (identity && identity->cloneID != 0 && identity->referenceCount >= 2) {
            auto it = clones.find(identity->cloneID);
            if (it == clones.end()) {
                cloneOrder.push_back(identity->cloneID);
                it = clones.insert(identity->cloneID, {});
            }
            it->push_back(node);
        } else {
            out.push_back(node);
        }
    }
    for (const quint64 id : cloneOrder)
        out.push_back(clones.value(id).front());
    return out;
}

DuplicateFinder::PartialStage DuplicateFinder::hashPartialStage(const std::vector<FSNodePtr>& files, const HashCache& cache,
                                                                const Progress& progress, double rangeStart,
                                                                double rangeEnd, std::stop_token stop) const
{
    struct Result {
        std::optional<QString> signature;
        std::optional<PartialHashEntry> newEntry;
    };
    const auto work = [&](const FSNodePtr& node) -> Result {
        const qint64 size = node->size();
        const auto key = cacheKey(*node);
        if (key) {
            const Date modified = *node->lastModified();
            const auto full = cache.entries.constFind(*key);
            if (full != cache.entries.cend() && full->partialSha256
                && HashCache::matches(full->modificationDate, full->fileSize, modified, size))
                return {partialSignature(size, *full->partialSha256), std::nullopt};
            const auto partial = cache.partials.constFind(*key);
            if (partial != cache.partials.cend()
                && HashCache::matches(partial->modificationDate, partial->fileSize, modified, size))
                return {partialSignature(size, partial->partialSha256), std::nullopt};
        }
        const auto digest = m_hasher.partialDigest(node->nativePath(), partialChunkSize);
        if (!digest)
            return {};
        Result r{partialSignature(size, *digest), std::nullopt};
        if (key)
            r.newEntry = PartialHashEntry{*node->lastModified(), size, *digest};
        return r;
    };

    PartialStage stage;
    if (files.empty())
        return stage;
    const auto results = runOnWorkers<Result>(files, work, progress, rangeStart, rangeEnd, stop);
    for (size_t i = 0; i < files.size(); ++i) {
        if (results[i].signature)
            stage.signatures.add(*results[i].signature, files[i]);
        if (results[i].newEntry)
            stage.newEntries.insert(*cacheKey(*files[i]), *results[i].newEntry);
    }
    return stage;
}

DuplicateFinder::FullStage DuplicateFinder::hashFullStage(const std::vector<FSNodePtr>& files,
                                                          const QHash<QString, HashCacheEntry>& entries,
                                                          const Progress& progress, double rangeStart, double rangeEnd,
                                                          std::stop_token stop) const
{
    struct Result {
        std::optional<QString> digest;
        std::optional<HashCacheEntry> newEntry;
    };
    const auto work = [&](const FSNodePtr& node) -> Result {
        const qint64 size = node->size();
        const auto key = cacheKey(*node);
        if (key) {
            const auto cached = entries.constFind(*key);
            if (cached != entries.cend()
                && HashCache::matches(cached->modificationDate, cached->fileSize, *node->lastModified(), size))
                return {cached->sha256, std::nullopt};
        }
        const auto digest = m_hasher.fullDigest(node->nativePath(), fullChunkSize, stop);
        if (!digest)
            return {};
        Result r{*digest, std::nullopt};
        if (key)
            r.newEntry = HashCacheEntry{*node->documentIdentifier(), *node->lastModified(), size, *digest, std::nullopt};
        return r;
    };

    FullStage stage;
    if (files.empty())
        return stage;
    const auto results = runOnWorkers<Result>(files, work, progress, rangeStart, rangeEnd, stop);
    for (size_t i = 0; i < files.size(); ++i) {
        if (results[i].digest)
            stage.digests.add(*results[i].digest, files[i]);
        if (results[i].newEntry)
            stage.newEntries.insert(HashCache::key(results[i].newEntry->documentID), *results[i].newEntry);
    }
    return stage;
}

void DuplicateFinder::mergeNewEntries(const QHash<QString, PartialHashEntry>& partials,
                                      const QHash<QString, HashCacheEntry>& full)
{
    std::lock_guard lock(m_cacheMutex);
    for (auto it = full.cbegin(); it != full.cend(); ++it) {
        HashCacheEntry entry = it.value();
        const auto partial = partials.constFind(it.key());
        if (partial != partials.cend())
            entry.partialSha256 = partial->partialSha256;
        m_hashCache.entries.insert(it.key(), entry);
    }
    for (auto it = partials.cbegin(); it != partials.cend(); ++it) {
        if (full.contains(it.key()))
            continue;
        const auto existing = m_hashCache.entries.find(it.key());
        if (existing != m_hashCache.entries.end()) {
            if (!existing->partialSha256)
                existing->partialSha256 = it->partialSha256;
            continue;
        }
        m_hashCache.partials.insert(it.key(), it.value());
    }
    m_hashCache.savedAt = Date::now();
}

std::vector<DuplicateGroup> DuplicateFinder::findDuplicates(const std::vector<FSNodePtr>& nodes, const Progress& progress,
                                                            std::stop_token stop)
{
    std::lock_guard searchLock(m_searchMutex);

    std::vector<FSNodePtr> eligible;
    for (const FSNodePtr& node : nodes)
        if (node && !node->isDirectory() && node->size() >= 1)
            eligible.push_back(node);
    if (eligible.size() < 2)
        return {};

    DiagnosticLogger::shared().info(QStringLiteral("Duplikat-Suche gestartet"), kComponent,
                                    {{QStringLiteral("fileCount"), QString::number(eligible.size())}});

    std::map<qint64, std::vector<FSNodePtr>> bySize;
    for (const FSNodePtr& node : eligible)
        bySize[node->size()].push_back(node);
    std::erase_if(bySize, [](const auto& bucket) { return bucket.second.size() < 2; });
    if (bySize.empty()) {
        if (progress)
            progress(1.0);
        return {};
    }

    const HashCache cache = currentHashCache();

    std::vector<FSNodePtr> toHash;
    for (const auto& [size, bucket] : bySize) {
        const auto kept = collapseClones(bucket);
        toHash.insert(toHash.end(), kept.begin(), kept.end());
    }

    const PartialStage partial = hashPartialStage(toHash, cache, progress, 0.0, 0.6, stop);

    std::vector<FSNodePtr> collisions;
    for (const QString& signature : partial.signatures.keys) {
        const auto& members = partial.signatures.nodes[signature];
        if (members.size() >= 2)
            collisions.insert(collisions.end(), members.begin(), members.end());
    }

    const FullStage full = hashFullStage(collisions, cache.entries, progress, 0.6, 1.0, stop);

    // A stop that arrived while the last results came in still counts: nothing is merged.
    throwIfCancelled(stop);
    mergeNewEntries(partial.newEntries, full.newEntries);

    std::vector<DuplicateGroup> groups;
    for (const QString& digest : full.digests.keys) {
        const auto& members = full.digests.nodes[digest];
        if (members.size() < 2)
            continue;
        if (auto group = DuplicateGroup::make(QUuid::createUuid(), members.front()->size(), members, digest))
            groups.push_back(std::move(*group));
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.wastedBytes() > b.wastedBytes(); });

    if (progress)
        progress(1.0);

    qint64 wasted = 0;
    for (const DuplicateGroup& g : groups)
        wasted = saturatingAdd(wasted, g.wastedBytes());
    DiagnosticLogger::shared().info(
        QStringLiteral("Duplikat-Suche abgeschlossen"), kComponent,
        {{QStringLiteral("groups"), QString::number(groups.size())},
         {QStringLiteral("cloneGroups"), QStringLiteral("0")},
         {QStringLiteral("stage2CacheHits"), QString::number(toHash.size() - static_cast<size_t>(partial.newEntries.size()))},
         {QStringLiteral("stage3CacheHits"), QString::number(collisions.size() - static_cast<size_t>(full.newEntries.size()))},
         {QStringLiteral("wastedBytes"), QString::number(wasted)}});
    return groups;
}

} // namespace drovenkel
