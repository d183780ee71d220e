#pragma once

#include "analysis/apps/InstalledBundleIdentifiers.h"
#include "analysis/files/DuplicateFinder.h"
#include "core/CancellationError.h"
#include "core/DuplicateGroup.h"
#include "platform/ErrorInfo.h"
#include "core/FSNode.h"
#include "persistence/DiagnosticLogger.h"
#include "analysis/files/HashCache.h"
#include "persistence/PersistencePolicy.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <array>
#include <functional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace drovenkel {

// The duplicate stage of a scan: it picks the larger files of the tree, searches them for
// exact duplicates with the persistent hash cache, saves the cache and reports the stage in
// the log. Its results are published after the first publication.
//
// run() blocks until the search is done; call it off the main thread and hand the result
// back (the caller writes `candidates` to the state's fuzzy-search candidates and
// `exactDuplicateHashes` to its exact-duplicate hashes, and marks the signpost interval
// "Phase4.Gruppe1.parallel" around the call).
namespace DuplicateStage {

inline constexpr qint64 kMinimumCandidateSize = 1'048'576;
inline constexpr qsizetype kCandidateLimit = 200'000;
inline const QString kPhaseLabel = QStringLiteral("Duplikate");

// Folders whose content is rebuilt by tools; nothing below them is a candidate. Compared
// case-sensitively with single path components.
inline constexpr std::array<std::string_view, 9> rebuildableFolderNames = {
    ".build", "node_modules", "target", "DerivedData", "Pods", ".gradle", "__pycache__", ".tox", ".venv"};

struct Candidates {
    std::vector<FSNodePtr> nodes; // depth-first, last child first
    bool limitExceeded = false;   // then `nodes` is empty
};

// File nodes of at least `minimumSize` bytes that lie below no rebuildable folder. More
// than `limit` of them give an empty list with the flag set.
Candidates collectDuplicateCandidates(const FSNodePtr& root, qint64 minimumSize = kMinimumCandidateSize,
                                      qsizetype limit = kCandidateLimit);

// Runs `operation`; logs "Phase – <label>" with its time on success. Any failure other than
// cancellation is logged (component "ScanCoordinator", context "phase") and gives `fallback`.
template <typename T, typename Operation>
T runLoggedPhase(const QString& label, T fallback, Operation&& operation)
{
    QElapsedTimer timer;
    timer.start();
    try {
        T value = operation();
        DiagnosticLogger::shared().info(QStringLiteral("Phase – ") + label, QStringLiteral("ScanCoordinator"),
                                        {{QStringLiteral("ms"), QString::number(timer.elapsed())}});
        return value;
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& e) {
        DiagnosticLogger::shared().error(errorInfoOf(e), QStringLiteral("ScanCoordinator"),
                                         {{QStringLiteral("phase"), label}});
        return fallback;
    }
}

// What the stage needs from the rest of the system.
struct Dependencies {
    // The stored cache, or an empty one (never throws).
    std::function<HashCache()> loadHashCache;
    // Writes the cache; throws on failure.
    std::function<void(const HashCache&)> saveHashCache;
    // The installed applications' bundle identifiers; called only in the direct build.
    std::function<InstalledBundleIdentifiers::Collected()> collectInstalledBundleIDs;
    bool isDirectBuild = false;
    // The budget the saved cache must fit, and the length of the cache as the store writes
    // it (without it, a safe upper bound is used).
    qint64 hashCacheBudget = PersistencePolicy::maxHashCacheBytes;
    std::function<qint64(const HashCache&)> encodedHashCacheSize;
    std::shared_ptr<const FileContentReader> reader = FileContentReader::system();
    DuplicateFinder::CloneIdentityReader cloneIdentity = DuplicateFinder::systemCloneIdentity();
};

struct Result {
    std::vector<DuplicateGroup> groups;
    std::vector<FSNodePtr> candidates;
    QSet<QString> exactDuplicateHashes;
    QSet<QString> installedBundleIDs;
    // Absent where they are not collected (the store build).
    std::optional<SourceStatus> installedBundleIDsStatus;
    qint64 durationMs = 0; // the whole stage, for the run metrics
    // The cache to save after the search, trimmed to its budget; gone once saved.
    std::optional<HashCache> cacheToSave;
};

// The search without the save: the cache is written only once the run decides to go on, so
// that a search may start early and still leave the stored cache alone when it is dropped.
// Throws CancellationError when `stop` ends the search.
Result search(const FSNodePtr& root, const Dependencies& dependencies, std::stop_token stop = {});

// Saves `result`'s cache (a failure is logged), adds the save to `durationMs` and logs the
// stage.
void finish(Result& result, const Dependencies& dependencies);

// search() and finish(). Throws CancellationError when `stop` ends the search; the hash cache
// is then not saved.
Result run(const FSNodePtr& root, const Dependencies& dependencies, std::stop_token stop = {});

} // namespace DuplicateStage
} // namespace drovenkel
