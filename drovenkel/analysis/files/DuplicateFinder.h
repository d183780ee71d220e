#pragma once

#include "analysis/files/ContentHasher.h"
#include "core/DuplicateGroup.h"
#include "core/FSNode.h"
#include "analysis/files/HashCache.h"
#include "platform/CloneIdentity.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace drovenkel {

// Finds files with identical content among the given file nodes: equal size, then clone
// identity, then a digest of head and tail, then SHA-256 of the whole content. Digests of
// files that did not change come from the hash cache, except on drives whose change time tells
// no edit (ChangeTimes): there every file is read. One finder serves one scan.
//
// Thread-safe like an actor: searches run one at a time; setHashCache and currentHashCache
// may be called from any thread, but not during a search.
class DuplicateFinder {
public:
    using Progress = std::function<void(double)>;

    using CloneIdentity = drovenkel::CloneIdentity;
    // Reads a file's clone identity; nothing when it cannot (the file then counts as not
    // cloned).
    using CloneIdentityReader = std::function<std::optional<CloneIdentity>(const FSNode&)>;

    static constexpr qint64 kPartialChunkSize = 65536;
    static constexpr qint64 kFullChunkSize = 1048576;

    explicit DuplicateFinder(std::shared_ptr<const FileContentReader> reader = FileContentReader::system(),
                             CloneIdentityReader cloneIdentity = systemCloneIdentity());

    const qint64 partialChunkSize = kPartialChunkSize;
    const qint64 fullChunkSize = kFullChunkSize;

    void setHashCache(HashCache cache);
    HashCache currentHashCache() const;

    // The groups of files with the same content, largest wasted bytes first. Files that
    // cannot be read completely drop out. Throws CancellationError when `stop` is requested
    // before every file was hashed; the cache is then left as it was. `progress` gets
    // fractions from 0 to 1 on the calling thread.
    std::vector<DuplicateGroup> findDuplicates(const std::vector<FSNodePtr>& nodes, const Progress& progress,
                                               std::stop_token stop = {});

    // The file system's answer: shared extents (CloneIdentity::read).
    static CloneIdentityReader systemCloneIdentity();
    // Treats every file as not cloned.
    static CloneIdentityReader notCloned();

    // Parallel readers: min(max(processor count, 1), 8).
    static int workerCount();

    // Files to hash of one size bucket: of files sharing a clone identifier only the first
    // stays, as removing its clones would free nothing.
    std::vector<FSNodePtr> collapseClones(const std::vector<FSNodePtr>& bucket) const;

private:
    // Nodes keyed by signature or digest, keys in the order they first appeared.
    struct OrderedBuckets {
        std::vector<QString> keys;
        QHash<QString, std::vector<FSNodePtr>> nodes;
        void add(const QString& key, const FSNodePtr& node);
    };
    struct PartialStage {
        OrderedBuckets signatures;
        QHash<QString, PartialHashEntry> newEntries;
    };
    struct FullStage {
        OrderedBuckets digests;
        QHash<QString, HashCacheEntry> newEntries;
    };

    PartialStage hashPartialStage(const std::vector<FSNodePtr>& files, const HashCache& cache, const Progress& progress,
                                  double rangeStart, double rangeEnd, std::stop_token stop) const;
    // `sets`: files that share a partial signature, set after set.
    FullStage hashFullStage(const std::vector<std::vector<FSNodePtr>>& sets, const QHash<QString, HashCacheEntry>& entries,
                            const Progress& progress, double rangeStart, double rangeEnd, std::stop_token stop) const;
    void mergeNewEntries(const QHash<QString, PartialHashEntry>& partials, const QHash<QString, HashCacheEntry>& full);

    ContentHasher m_hasher;
    CloneIdentityReader m_cloneIdentity;
    std::mutex m_searchMutex;
    mutable std::mutex m_cacheMutex;
    HashCache m_hashCache;
};

} // namespace drovenkel
