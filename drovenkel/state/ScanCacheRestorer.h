#pragma once

#include "history/StorageSnapshot2.h"
#include "knowledge/KnowledgeObject.h"
#include "persistence/ScanCache.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

namespace drovenkel {

class AppState;
class JSONFileStore;

// Finds the knowledge object of a source category by the category's id.
using ScanCacheKnowledgeLookup = std::function<std::optional<KnowledgeObject>(const QString& id)>;
// Every knowledge object, which the global search looks through as after a scan.
using ScanCacheKnowledgeObjects = std::function<std::vector<KnowledgeObject>()>;

// Turns a loaded scan-cache document back into the state's result lists, on the main thread.
// The scanned tree stays absent: every node is a leaf rebuilt from a path, every source
// category keeps its stored size without nodes. `cacheDate` is set to the stored scan date.
// Each source's status comes back with its list, so that a screen says what it said after
// the scan ("not available on this system", not "nothing found"). A non-empty `history`
// becomes the snapshot series and the forecast; the recommendations and the observations are
// computed again from the restored sources with the shared knowledge base, whose objects
// the global search then finds as after a scan.
//
// When `runID` is given the restore belongs to that scan run: it writes nothing once that
// run is no longer the current one, checked before every write, and then returns false.
// Records that cannot be used are dropped (groups of fewer than two members, unknown file
// categories, remnants graded `verified`); the unusable ones are logged as a warning.
bool restoreScanCache(AppState& state, const ScanCache& cache, std::optional<QUuid> runID,
                      std::vector<StorageSnapshot2> history);
// The same with another source of knowledge objects; without `allObjects` the state's list of
// knowledge objects stays as it is.
bool restoreScanCache(AppState& state, const ScanCache& cache, std::optional<QUuid> runID,
                      std::vector<StorageSnapshot2> history, const ScanCacheKnowledgeLookup& knowledge,
                      const ScanCacheKnowledgeObjects& allObjects = {});

// The start-up restore: loads the cache (at most 720 hours old, through the version gate)
// and the snapshot series (90 entries) from the shared store off the main thread, then
// restores on the main thread. Nothing is written when a scan is running or has started,
// or results were written or deleted, while the files were read. An absent, unreadable or
// outdated cache leaves the state as it is. `done` runs on the main thread in every case
// (not at all when the state is destroyed before).
void restoreScanCacheAtStartup(AppState& state, std::function<void()> done = {});
// The same with another store and source of knowledge objects; `store` must outlive the load.
void restoreScanCacheAtStartup(AppState& state, JSONFileStore& store, ScanCacheKnowledgeLookup knowledge,
                               std::function<void()> done = {}, ScanCacheKnowledgeObjects allObjects = {});

} // namespace drovenkel
