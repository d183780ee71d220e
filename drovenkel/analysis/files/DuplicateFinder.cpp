/*
 * Finds files with equal content by narrowing candidates in steps: same size, then same digest of
 * head and tail, then same digest of the whole content. Each step passes on only files that still
 * share their key with another, so the expensive full read is left for likely duplicates. Both
 * hashing stages first ask a snapshot of the hash cache and spread the remaining reads over worker
 * threads through one shared helper. New cache entries are gathered per stage and merged only once
 * the search has got through without a stop. Searches on one object run one after the other.
 */
#include "analysis/files/DuplicateFinder.h"

#include "core/CancellationError.h"
#include "core/SaturatingMath.h"
#include "platform/DiagnosticLog.h"
#include "platform/ThreadStart.h"

#include <QUuid>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <numeric>
#include <thread>

namespace drovenkel {

namespace {

const QString kDuplicateFinderComponent = QStringLiteral("DuplicateFinder");

// Runs `work` over units of work on up to workerCount() threads, each taking the next unit
// when it is done with one, so at most that many units are read at a time. Units are taken
// in `order`; a finished unit counts `weights[i]` files for the progress, which is reported
// on the calling thread as a share of `totalWeight`, of which `doneWeight` was done before.
// Results come back by unit index. Throws CancellationError when `stop` ended the run before
// every unit was done.
template <typename Result, typename Work>
std::vector<Result> runOnWorkers(const std::vector<size_t>& order, const std::vector<size_t>& weights, const Work& work,
                                 const DuplicateFinder::Progress& progress, double rangeStart, double rangeEnd,
                                 size_t doneWeight, size_t totalWeight, std::stop_token stop)
{
    // The two sizes differ on purpose: `order` holds just the units to be worked on, while
    // `weights` and the results cover all units, including those the caller has already settled
    // from the cache.
    const size_t units = order.size();
    std::vector<Result> results(weights.size());
    // The results still have one default element per unit here, so callers can index them even
    // when nothing had to be run.
    if (units == 0)
        return results;

    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<size_t> done; // unit indices in the order they finished
    done.reserve(units);
    size_t exited = 0;
    const size_t wanted = std::min(static_cast<size_t>(DuplicateFinder::workerCount()), units);

    std::vector<std::jthread> threads;
    threads.reserve(wanted);
    const auto worker = [&] {
        for (;;) {
            // A stop is looked at between units; a unit already begun runs until `work` returns.
            if (stop.stop_requested())
                break;
            // The atomic counter hands each position out once. Near the end every worker draws one
            // number past the last unit, and that is its signal to leave.
            const size_t k = next.fetch_add(1);
            if (k >= units)
                break;
            const size_t i = order[k];
            // Workers write to different elements of a vector that is never resized, so this needs
            // no lock. Pushing the index under the mutex afterwards makes the result visible to
            // the calling thread.
            results[i] = work(i);
            {
                std::lock_guard lock(mutex);
                done.push_back(i);
            }
            changed.notify_one();
        }
        {
            std::lock_guard lock(mutex);
            // Counted after the worker's last push to `done`, so once all workers have exited no
            // further unit can appear there.
            ++exited;
        }
        changed.notify_one();
    };
    for (size_t w = 0; w < wanted; ++w) {
        auto thread = ThreadStart::tryStart(worker);
        // Fewer threads than wanted are enough, since they all draw from the same counter and the
        // started ones take over the rest.
        if (!thread)
            break;
        threads.push_back(std::move(*thread));
    }
    // Without a thread to be had (a limit of processes) the caller reads them all itself.
    const size_t workers = std::max<size_t>(threads.size(), 1);
    // In this case all units are finished before the loop below starts; it then finds the worker
    // exited and reports the progress in one go.
    if (threads.empty())
        worker();

    size_t reported = 0;
    size_t finishedWeight = doneWeight;
    std::unique_lock lock(mutex);
    for (;;) {
        // Waiting for exits as well as finished units keeps the caller from waiting forever when a
        // stop makes the workers leave without finishing anything more.
        changed.wait(lock, [&] { return done.size() > reported || exited == workers; });
        while (reported < done.size()) {
            finishedWeight += weights[done[reported]];
            ++reported;
            if (progress && totalWeight > 0) {
                // The callback runs without the mutex so that a slow one does not hold up the
                // workers. Units may finish meanwhile, which is why the loop reads the size of
                // `done` anew each time.
                lock.unlock();
                // Example: a range of 0.6 to 1.0 with 10 files in total, 4 of them done before.
                // The first finished unit of weight 1 gives 0.6 + 0.4 * 5 / 10 = 0.8.
                progress(rangeStart + (rangeEnd - rangeStart) * static_cast<double>(finishedWeight) / static_cast<double>(totalWeight));
                lock.lock();
            }
        }
        if (exited == workers)
            break;
    }
    // Complete means that each unit was run, not that each gave a digest: a read cut short by a
    // stop still counts as done, so callers have to look at the stop themselves.
    const bool complete = done.size() == units;
    lock.unlock();
    // A worker may still be in its last notify after counting itself out, so it has to be joined
    // before the condition variable goes away.
    threads.clear(); // joins
    if (!complete)
        throw CancellationError();
    return results;
}

// The size is part of the key because head and tail alone do not tell lengths apart: with a chunk
// of 4 bytes, 8 zeros and 12 zeros both hash the same eight zeros, but their signatures begin with
// "8-" and "12-".
QString partialSignature(qint64 size, const QString& digest)
{
    return QString::number(size) + QLatin1Char('-') + digest;
}

// The cache key of a node, when it may use and get cache entries: only with all the times an
// entry is checked against, and only where the change time tells an edit whose modification time
// was put back (elsewhere size and times stay as they were, and only reading tells). Where inode
// numbers prove nothing (FUSE) the path stands in for the inode.
std::optional<QString> cacheKey(const FSNode& node)
{
    // Code that got a key dereferences both times without testing them again, and relies on this
    // check.
    if (!node.lastModified() || !node.lastChanged() || !node.changeTimeTellsEdits())
        return std::nullopt;
    if (!node.inodeIsIdentity())
        return HashCache::pathKey(node.nativePath());
    const auto id = node.documentIdentifier();
    if (!id)
        return std::nullopt;
    return HashCache::key(*id);
}

} // namespace

// Groups nodes by key and remembers the keys in the order they first came. A QHash has no stable
// order of its own, so going through `keys` is what makes the results follow the input order.
void DuplicateFinder::OrderedBuckets::add(const QString& key, const FSNodePtr& node)
{
    auto it = nodes.find(key);
    if (it == nodes.end()) {
        keys.push_back(key);
        it = nodes.insert(key, {});
    }
    it->push_back(node);
}

// The cache starts out empty, so a search works without setHashCache, only without hits at first.
// An empty clone reader is accepted too: collapseClones then treats each file as not cloned.
DuplicateFinder::DuplicateFinder(std::shared_ptr<const FileContentReader> reader, CloneIdentityReader cloneIdentity)
    : m_hasher(std::move(reader))
    , m_cloneIdentity(std::move(cloneIdentity))
    , m_hashCache(HashCache::empty())
{
}

// Takes only the cache mutex, so it does not wait for a running search. That search goes on with
// the snapshot it took and later merges its new entries into the cache set here.
void DuplicateFinder::setHashCache(HashCache cache)
{
    std::lock_guard lock(m_cacheMutex);
    m_hashCache = std::move(cache);
}

// Gives a copy, so the search can read it from several threads without holding the mutex.
HashCache DuplicateFinder::currentHashCache() const
{
    std::lock_guard lock(m_cacheMutex);
    return m_hashCache;
}

// The folder answers live as long as the returned function, and copies of it share them. The table
// has no lock of its own; within a search, the search mutex keeps the calls to one at a time.
DuplicateFinder::CloneIdentityReader DuplicateFinder::systemCloneIdentity()
{
    // The file system type is asked once per folder: on most of them nothing is shared and
    // the extent map of each file would be read for nothing.
    auto sharing = std::make_shared<QHash<QByteArray, bool>>();
    return [sharing](const FSNode& node) -> std::optional<CloneIdentity> {
        const QByteArray path = node.nativePath();
        // The lower bound of 1 keeps the slash for files directly below the root: "/a" gives "/",
        // while "/data/a" gives "/data".
        const QByteArray folder = path.left(std::max<qsizetype>(path.lastIndexOf('/'), 1));
        auto it = sharing->constFind(folder);
        if (it == sharing->cend())
            it = sharing->insert(folder, CloneIdentity::mayShareExtents(folder));
        if (!*it)
            return std::nullopt;
        return CloneIdentity::read(path);
    };
}

// With this reader collapseClones keeps each file in its place, so clones are hashed and grouped
// like ordinary copies.
DuplicateFinder::CloneIdentityReader DuplicateFinder::notCloned()
{
    return [](const FSNode&) -> std::optional<CloneIdentity> { return std::nullopt; };
}

// The standard lets hardware_concurrency return 0 when the number is not known, hence the lower
// bound: 0 gives 1, 4 gives 4 and 16 gives 8.
int DuplicateFinder::workerCount()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::min(std::max(cores, 1), 8);
}

// Keeps one file of each set of clones, the first met, and all files that are not clones. For A
// and C with clone ID 7 and B without one, the bucket A, B, C becomes B, A. The files dropped here
// are not hashed and do not turn up in any group.
std::vector<FSNodePtr> DuplicateFinder::collapseClones(const std::vector<FSNodePtr>& bucket) const
{
    // A single file has nothing to be collapsed with, so its clone identity is not even read.
    if (bucket.size() < 2)
        return bucket;
    std::vector<FSNodePtr> out;
    std::vector<quint64> cloneOrder;
    QHash<quint64, std::vector<FSNodePtr>> clones;
    for (const FSNodePtr& node : bucket) {
        const auto identity = m_cloneIdentity ? m_cloneIdentity(*node) : std::nullopt;
        // An ID of 0 or a count below 2 is treated as not shared; otherwise all files with ID 0
        // would fall together as clones of one another.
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

// Gives each file a signature from the cache or from its head and tail, then buckets the files by
// it. Cache hits are settled on the calling thread first, so the workers get only files that must
// be opened.
DuplicateFinder::PartialStage DuplicateFinder::hashPartialStage(const std::vector<FSNodePtr>& files, const HashCache& cache,
                                                                const Progress& progress, double rangeStart,
                                                                double rangeEnd, std::stop_token stop) const
{
    struct Result {
        std::optional<QString> signature;
        std::optional<PartialHashEntry> newEntry;
    };
    // A valid cache entry gives the signature without opening the file.
    const auto cached = [&](const FSNode& node) -> std::optional<QString> {
        const auto key = cacheKey(node);
        if (!key)
            return std::nullopt;
        const qint64 size = node.size();
        const Date modified = *node.lastModified();
        const Date changed = *node.lastChanged();
        // A full entry can lack the partial digest or be out of date; the separate partial entries
        // are then asked before the file is read.
        const auto full = cache.entries.constFind(*key);
        if (full != cache.entries.cend() && full->partialSha256 && HashCache::matches(*full, modified, changed, size))
            return partialSignature(size, *full->partialSha256);
        const auto partial = cache.partials.constFind(*key);
        if (partial != cache.partials.cend() && HashCache::matches(*partial, modified, changed, size))
            return partialSignature(size, partial->partialSha256);
        return std::nullopt;
    };
    const auto work = [&](const FSNodePtr& node) -> Result {
        const auto digest = m_hasher.partialDigest(node->nativePath(), partialChunkSize);
        // An unreadable file gets no signature and so drops out of the search without ending it.
        if (!digest)
            return {};
        Result r{partialSignature(node->size(), *digest), std::nullopt};
        // A new entry is made only where a key exists, and the stage's last loop relies on that
        // when it dereferences the key.
        if (cacheKey(*node))
            r.newEntry = PartialHashEntry{*node->lastModified(), *node->lastChanged(), node->size(), *digest};
        return r;
    };

    PartialStage stage;
    if (files.empty())
        return stage;
    const double span = rangeEnd - rangeStart;
    std::vector<Result> results(files.size());
    std::vector<size_t> toRead;
    size_t done = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        throwIfCancelled(stop);
        if (auto signature = cached(*files[i])) {
            results[i].signature = std::move(signature);
            if (progress)
                progress(rangeStart + span * static_cast<double>(++done) / static_cast<double>(files.size()));
        } else {
            toRead.push_back(i);
        }
    }
    // One weight per file, cached ones included, so that the results of the run carry the same
    // indices as `files`.
    const std::vector<size_t> weights(files.size(), 1);
    auto read = runOnWorkers<Result>(
        toRead, weights, [&](size_t i) { return work(files[i]); }, progress, rangeStart, rangeEnd, done, files.size(), stop);
    for (const size_t i : toRead)
        results[i] = std::move(read[i]);
    // Buckets are filled in input order after all reads are over, so the order in which threads
    // finished does not show in the result.
    for (size_t i = 0; i < files.size(); ++i) {
        if (results[i].signature)
            stage.signatures.add(*results[i].signature, files[i]);
        if (results[i].newEntry)
            stage.newEntries.insert(*cacheKey(*files[i]), *results[i].newEntry);
    }
    return stage;
}

// Hashes the whole content of files whose signatures collide. The digests are bucketed over all
// sets together, and only files actually read yield new cache entries.
DuplicateFinder::FullStage DuplicateFinder::hashFullStage(const std::vector<std::vector<FSNodePtr>>& sets,
                                                          const QHash<QString, HashCacheEntry>& entries,
                                                          const Progress& progress, double rangeStart, double rangeEnd,
                                                          std::stop_token stop) const
{
    // Files with a valid cache entry are one unit each and are not opened. The others are one
    // unit each too: a worker reads one file at a time, which bounds open files and buffers.
    constexpr size_t kFilesReadTogether = 1;
    // A unit holds either one file with its cached digest or the files one worker reads in a
    // single call. All members have the same size, because their signatures include it.
    struct Unit {
        std::vector<FSNodePtr> members;
        std::optional<QString> cached;
    };
    std::vector<Unit> units;
    for (const auto& set : sets) {
        std::vector<FSNodePtr> toRead;
        for (const FSNodePtr& node : set) {
            const auto key = cacheKey(*node);
            if (key) {
                const auto cached = entries.constFind(*key);
                if (cached != entries.cend()
                    && HashCache::matches(*cached, *node->lastModified(), *node->lastChanged(), node->size())) {
                    units.push_back({{node}, cached->sha256});
                    continue;
                }
            }
            toRead.push_back(node);
        }
        const size_t parts = (toRead.size() + kFilesReadTogether - 1) / kFilesReadTogether;
        for (size_t p = 0, begin = 0; p < parts; ++p) {
            // Spreads the files evenly over the parts. With one file per unit, 3 files give the
            // ends 1, 2 and 3. With two per unit, 5 files would make 3 parts ending at 1, 3 and 5.
            const size_t end = begin + (toRead.size() - begin) / (parts - p);
            units.push_back({std::vector<FSNodePtr>(toRead.begin() + static_cast<std::ptrdiff_t>(begin),
                                                    toRead.begin() + static_cast<std::ptrdiff_t>(end)),
                             std::nullopt});
            begin = end;
        }
    }

    FullStage stage;
    if (units.empty())
        return stage;

    std::vector<size_t> weights;
    size_t totalWeight = 0;
    weights.reserve(units.size());
    for (const Unit& u : units) {
        weights.push_back(u.members.size());
        totalWeight += u.members.size();
    }
    // Cached digests count as done at once; the rest is read, largest work first, so that
    // one big file does not run alone at the end.
    size_t done = 0;
    std::vector<size_t> order;
    for (size_t i = 0; i < units.size(); ++i) {
        if (!units[i].cached) {
            order.push_back(i);
            continue;
        }
        throwIfCancelled(stop);
        if (progress)
            progress(rangeStart + (rangeEnd - rangeStart) * static_cast<double>(++done) / static_cast<double>(totalWeight));
    }
    const auto bytes = [&](size_t i) {
        // Used only to order the work, so a product too large for the type may saturate instead of
        // overflowing.
        return saturatingMultiply(units[i].members.front()->size(), static_cast<qint64>(units[i].members.size()));
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return bytes(a) > bytes(b); });

    const auto work = [&](size_t i) {
        std::vector<QByteArray> paths;
        paths.reserve(units[i].members.size());
        for (const FSNodePtr& node : units[i].members)
            paths.push_back(node->nativePath());
        return m_hasher.fullDigests(paths, fullChunkSize, stop);
    };
    auto results = runOnWorkers<std::vector<std::optional<QString>>>(order, weights, work, progress, rangeStart,
                                                                    rangeEnd, done, totalWeight, stop);
    for (size_t i = 0; i < units.size(); ++i) {
        // Cached units were left out of `order`, so their slot is still empty and must be filled
        // before the loop reads one digest per member.
        if (units[i].cached)
            results[i] = {units[i].cached};
        for (size_t m = 0; m < units[i].members.size(); ++m) {
            const auto& digest = results[i][m];
            // A file that could not be read to its end has no digest and cannot become part of a
            // group.
            if (!digest)
                continue;
            const FSNodePtr& node = units[i].members[m];
            stage.digests.add(*digest, node);
            // Files without a usable inode are stored with 0, as their key comes from the path.
            // The partial digest stays unset here because it belongs to the earlier stage;
            // mergeNewEntries adds it.
            if (const auto key = units[i].cached ? std::nullopt : cacheKey(*node))
                stage.newEntries.insert(*key, HashCacheEntry{node->inodeIsIdentity() ? *node->documentIdentifier() : 0,
                                                             *node->lastModified(), *node->lastChanged(), node->size(),
                                                             *digest, std::nullopt});
        }
    }
    return stage;
}

// Joins the new entries of both stages into the current cache, which may have been replaced since
// the snapshot was taken. The lock is held throughout, so no reader sees a half-merged cache.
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
        // The first loop has already put this partial digest into the full entry, so a separate
        // partial entry would hold it twice.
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
    // Held for the whole search. It is separate from the cache mutex so that the cache can be read
    // or replaced meanwhile.
    std::lock_guard searchLock(m_searchMutex);

    std::vector<FSNodePtr> eligible;
    for (const FSNodePtr& node : nodes)
        if (node && !node->isDirectory() && node->size() >= 1)
            eligible.push_back(node);
    if (eligible.size() < 2)
        return {};

    DiagnosticLog::shared().info(QStringLiteral("Duplikat-Suche gestartet"), kDuplicateFinderComponent,
                                    {{QStringLiteral("fileCount"), QString::number(eligible.size())}});

    // The sorted map lets the files go on to hashing by ascending size, whatever order the nodes
    // came in.
    std::map<qint64, std::vector<FSNodePtr>> bySize;
    for (const FSNodePtr& node : eligible)
        bySize[node->size()].push_back(node);
    // A size that occurs once cannot have a duplicate, so such files are never opened: of the
    // sizes 5, 5 and 9 only the two files of 5 bytes remain.
    std::erase_if(bySize, [](const auto& bucket) { return bucket.second.size() < 2; });
    if (bySize.empty()) {
        if (progress)
            progress(1.0);
        return {};
    }

    // Both stages work from this one snapshot, so a cache set during the search cannot change
    // their answers halfway.
    const HashCache cache = currentHashCache();

    std::vector<FSNodePtr> toHash;
    for (const auto& [size, bucket] : bySize) {
        const auto kept = collapseClones(bucket);
        toHash.insert(toHash.end(), kept.begin(), kept.end());
    }

    // The partial stage fills the progress up to 0.6 and the full stage the rest, so the value
    // does not jump back between them.
    const PartialStage partial = hashPartialStage(toHash, cache, progress, 0.0, 0.6, stop);

    std::vector<std::vector<FSNodePtr>> collisions;
    size_t collidingFiles = 0;
    for (const QString& signature : partial.signatures.keys) {
        const auto& members = partial.signatures.nodes[signature];
        // A signature held by one file rules it out, and its full content is never read for this
        // search.
        if (members.size() >= 2) {
            collisions.push_back(members);
            collidingFiles += members.size();
        }
    }

    const FullStage full = hashFullStage(collisions, cache.entries, progress, 0.6, 1.0, stop);

    // A stop that arrived while the last results came in still counts: nothing is merged.
    throwIfCancelled(stop);
    // Merged before the groups are built, so the digests are kept for the next search even when no
    // duplicates were found.
    mergeNewEntries(partial.newEntries, full.newEntries);

    std::vector<DuplicateGroup> groups;
    for (const QString& digest : full.digests.keys) {
        const auto& members = full.digests.nodes[digest];
        // Files can agree in size, head and tail and still differ in between; their full digests
        // then part here and leave buckets of one.
        if (members.size() < 2)
            continue;
        if (auto group = DuplicateGroup::make(QUuid::createUuid(), members.front()->size(), members, digest))
            groups.push_back(std::move(*group));
    }
    // The groups that waste the most come first; equal ones stay in the order their digests were
    // first met.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.wastedBytes() > b.wastedBytes(); });

    if (progress)
        progress(1.0);

    qint64 wasted = 0;
    // The total is used only for the log line below, and it saturates rather than wrapping round.
    for (const DuplicateGroup& g : groups)
        wasted = saturatingAdd(wasted, g.wastedBytes());
    DiagnosticLog::shared().info(
        QStringLiteral("Duplikat-Suche abgeschlossen"), kDuplicateFinderComponent,
        {{QStringLiteral("groups"), QString::number(groups.size())},
         {QStringLiteral("cloneGroups"), QStringLiteral("0")},
         {QStringLiteral("stage2CacheHits"), QString::number(toHash.size() - static_cast<size_t>(partial.newEntries.size()))},
         {QStringLiteral("stage3CacheHits"), QString::number(collidingFiles - static_cast<size_t>(full.newEntries.size()))},
         {QStringLiteral("wastedBytes"), QString::number(wasted)}});
    return groups;
}

} // namespace drovenkel
