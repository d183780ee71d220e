/*
 * Answers file and global searches, looks for near duplicates, and maintains the storage history,
 * favourites, observed folders and the reports on services and application security. The slow work
 * runs in the background on copies of the state's data, and each callback decides whether its
 * outcome still applies, by a cancelled task, an unchanged candidate list or a write counter.
 * Favourites and observed folders are edited in place instead, so those methods store the list and
 * emit the change signal themselves. A service that is not set leads to an empty result, an error
 * or a logged warning, depending on the method.
 */
#include "state/AppState.h"
#include "state/MovedItems.h"

#include <QCoreApplication>

#include <algorithm>

namespace drovenkel {

namespace {
// Passed to the tree search and the index search alike, so the limit does not depend on which of
// them answers.
constexpr int kFileSearchLimit = 500;

template <typename T, typename Pred>
void removeWhere(std::vector<T>& v, Pred pred)
{
    // remove_if moves the kept elements forward in their order and returns the new end; without
    // the erase the leftovers behind it would stay in the list.
    v.erase(std::remove_if(v.begin(), v.end(), pred), v.end());
}

// A collection that failed, as a warning with the error's domain and code.
void logFailure(const AppServices& services, const QString& message, const std::exception_ptr& error)
{
    if (!services.logWarning)
        return;
    const ErrorInfo info = errorInfoOf(error);
    services.logWarning(message, QStringLiteral("AppState"),
                        {{QStringLiteral("domain"), info.domain}, {QStringLiteral("code"), QString::number(info.code)}});
}
} // namespace

// ---------------------------------------------------------------- file search

void AppState::runFileSearch(const FileSearchQuery& query)
{
    // The earlier search is signalled first, also for an empty query, so its hits cannot appear
    // under the new text.
    if (m_searchTask)
        m_searchTask->cancel();
    setSearchText(query.text);
    // Until a search ran, no hits is no answer yet.
    setFileSearchHasRun(!query.isEmpty());
    // An empty text is a reset, not a search: hits, error and progress flag are cleared here
    // because the cancelled search will not do it.
    if (query.isEmpty()) {
        setSearchResults({});
        setIsComputingSearch(false);
        setSearchError(std::nullopt);
        return;
    }
    // The search works on copies; the tree is shared, not copied.
    const FSNodePtr root = m_scanRootNode;
    // Date and root are passed on to the index search, and they are taken now so that they belong
    // to the same moment as the tree.
    const auto scanDate = m_lastScanDate;
    const auto scanRoot = m_lastScanRoot;
    const bool indexEnabled = m_isPersistentSearchIndexEnabled;
    setIsComputingSearch(true);
    setSearchError(std::nullopt);
    const TaskHandle task = TaskHandle::create();
    setSearchTask(task);

    using Result = std::variant<std::vector<FSNodePtr>, FileSearchError>;
    auto searchTree = m_services.searchTree;
    auto searchIndex = m_services.searchIndex;
    runInBackground(
        this,
        [=]() -> Result {
            // A newer search cancels this one, which then stops within its next file.
            const std::stop_token stop = task.stopToken();
            // Failures are returned as a value of the variant instead of leaving the worker, so a
            // specific FileSearchError reaches the screen and anything else becomes
            // indexUnavailable.
            try {
                // A tree in memory takes precedence. If it exists but no tree search is set, the
                // answer is an error, not a fallback to the index; the index is asked only without
                // a tree and when the user's setting allows it.
                if (root) {
                    if (!searchTree)
                        return FileSearchError::indexUnavailable();
                    return searchTree(root, query, kFileSearchLimit, stop);
                }
                if (indexEnabled && searchIndex)
                    return searchIndex(scanDate, scanRoot, query, kFileSearchLimit, stop);
                return FileSearchError::indexUnavailable();
            } catch (const FileSearchError& e) {
                return e;
            } catch (...) {
                return FileSearchError::indexUnavailable();
            }
        },
        [this, task](Outcome<Result> out) {
            // The newer search or clearSearch owns the progress flag and the results by now, so
            // not even the flag is reset here.
            if (task.isCancelled())
                return;
            const Result result = out.ok() ? *out.value : Result(FileSearchError::indexUnavailable());
            if (const auto* error = std::get_if<FileSearchError>(&result)) {
                setSearchResults({});
                setSearchError(*error);
            } else {
                // The tree and the index still name what clean-ups moved since they were made.
                std::vector<FSNodePtr> hits = std::get<std::vector<FSNodePtr>>(result);
                if (!m_movedSinceScan.empty()) {
                    const MovedItems moved = MovedItems::ofPaths(m_movedSinceScan);
                    // Filtering happens after the limit and is not made up for: of 500 hits, 20 of
                    // them moved or inside something moved, 480 are shown.
                    removeWhere(hits, [&](const FSNodePtr& n) { return moved.isMovedOrInside(*n); });
                }
                setSearchResults(std::move(hits));
            }
            // The handle of the finished search stays stored; the next search or clearSearch
            // signals it and then replaces or drops it.
            setIsComputingSearch(false);
        });
}

// Goes further than an empty query: it also drops the stored handle and the global results.
// deleteAnalysisCache relies on this to leave no hit behind from a tree that is gone.
void AppState::clearSearch()
{
    if (m_searchTask)
        m_searchTask->cancel();
    setSearchTask(std::nullopt);
    setIsComputingSearch(false);
    setSearchError(std::nullopt);
    setFileSearchHasRun(false);
    setSearchText({});
    setSearchResults({});
    setGlobalSearchResults({});
}

void AppState::searchForSearchText()
{
    // Just the text is filled in, so any other criteria of the query keep their defaults.
    FileSearchQuery query;
    query.text = m_searchText;
    runFileSearch(query);
}

void AppState::updateGlobalSearch(const QString& query)
{
    std::vector<GlobalSearchResult> results;
    // Runs directly, without a task. If the service is missing, the empty list still replaces the
    // earlier results.
    if (m_services.globalSearch)
        results = m_services.globalSearch(query, m_storageSources, m_installedApps, m_currentKnowledgeObjects);
    setGlobalSearchResults(std::move(results));
}

void AppState::clearGlobalSearch() { setGlobalSearchResults({}); }

// ---------------------------------------------------------------- near duplicates

void AppState::findFuzzyDuplicates(std::function<void()> done)
{
    // A new search replaces a running one instead of being refused. This has to come before the
    // new handle is stored, or it would cancel the search that is just starting.
    cancelFuzzyDuplicateSearch();
    const TaskHandle task = TaskHandle::create();
    m_fuzzyTask = task;
    setIsFindingFuzzyDuplicates(true);
    // The copy serves twice: the worker reads it, and the callback compares it with the current
    // list to see whether a scan has exchanged the candidates. The comparison goes by length,
    // order and element.
    const std::vector<FSNodePtr> candidates = m_fuzzySearchCandidates;
    auto find = m_services.findFuzzyDuplicates;
    runInBackground(
        this,
        [find, candidates, task] {
            if (!find)
                throw ServiceUnavailableError(QStringLiteral("FuzzyDuplicateFinder"));
            return find(candidates, task.stopToken());
        },
        [this, task, candidates, done](Outcome<std::vector<FuzzyDuplicateGroup>> out) {
            // After a cancel the stored handle is empty, and after a restart it is the newer one.
            // In both cases the older callback must not switch off the progress flag.
            if (m_fuzzyTask == task) {
                m_fuzzyTask.reset();
                setIsFindingFuzzyDuplicates(false);
            }
            // A cancelled search (a newer one, or a scan that replaced the candidates) and a
            // failed one leave the groups as they were; so does a result for candidates that
            // are no longer the current scan's.
            if (!task.isCancelled() && out.ok() && candidates == m_fuzzySearchCandidates)
                setFuzzyDuplicateGroups(std::move(*out.value));
            // Called in each case, cancelled and failed ones included, so a caller can wait for
            // the end but cannot read success from it.
            if (done)
                done();
        });
}

void AppState::cancelFuzzyDuplicateSearch()
{
    // Without a running search this merely sets the flag to false, which is why startScan can call
    // it unconditionally.
    if (m_fuzzyTask)
        m_fuzzyTask->cancel();
    m_fuzzyTask.reset();
    setIsFindingFuzzyDuplicates(false);
}

// ---------------------------------------------------------------- storage history

void AppState::deleteStorageSnapshot(const QUuid& id, StoreEditDone done)
{
    auto remove = m_services.deleteSnapshot;
    // The first function changes the store, the second the list in memory, and the text is for the
    // case that the deletion fails. An absent service makes the first do nothing rather than
    // throw.
    runStoreEdit(
        [remove, id] { if (remove) remove(id); },
        [this, id] {
            modifyStorageSnapshots([&](SnapshotList& l) { removeWhere(l, [&](const StorageSnapshot& s) { return s.id == id; }); });
        },
        std::move(done), QStringLiteral("Verlaufseintrag nicht gelöscht"));
}

void AppState::clearStorageHistory(StoreEditDone done)
{
    runStoreEdit(m_services.clearSnapshots,
                 [this] {
                     // Both generations of the series are emptied together, or one of them would
                     // still feed its part of the screen.
                     setStorageSnapshots({});
                     setLatestSnapshot2(std::nullopt);
                     setHistoricalSnapshots2({});
                     // Everything computed from the series goes with it, or a cleared history
                     // would stay on screen in its cards.
                     setCurrentGrowthRecords({});
                     setChangeSummaryUnavailableReason(std::nullopt);
                     setCurrentChangeSummary(std::nullopt);
                     setCurrentInsights({});
                     setCurrentHotspots({});
                     setCurrentForecast(std::nullopt);
                     setPersonalInsights({});
                 },
                 std::move(done), QStringLiteral("Verlauf nicht gelöscht"));
}

void AppState::loadHistoricalSnapshotsIfNeeded(std::function<void()> done)
{
    // A series already in memory is not read again, and done is called before this method returns.
    // Callers must be ready for both an immediate and a later call.
    if (!m_historicalSnapshots2.empty()) {
        if (done)
            done();
        return;
    }
    auto load = m_services.loadSnapshots2;
    // Example: the counter is 4 here and a write raises it to 5 while the store is being read. The
    // callback finds 5 instead of 4 and drops what it read. A failed read gives an empty series,
    // so the next call tries again.
    const quint64 writesBefore = m_historicalSnapshotsWrites;
    runInBackground(
        this,
        [load] { return load ? load(90) : std::vector<StorageSnapshot2>{}; },
        [this, done, writesBefore](Outcome<std::vector<StorageSnapshot2>> out) {
            // A series written meanwhile is newer than what was read from the store.
            if (m_historicalSnapshotsWrites == writesBefore)
                setHistoricalSnapshots2(out.ok() ? std::move(*out.value) : std::vector<StorageSnapshot2>{});
            if (done)
                done();
        });
}

// ---------------------------------------------------------------- favourites

std::vector<FavoriteItem> AppState::pinnedFavorites() const
{
    std::vector<FavoriteItem> out;
    for (const auto& f : m_favorites)
        if (f.isPinned)
            out.push_back(f);
    return out;
}

void AppState::addFavorite(const FavoriteItem& item)
{
    // Compares the target, not the id, so the same thing cannot be added twice under different
    // ids. The item already there stays as it is, pin included.
    if (isFavorite(item.target))
        return;
    m_favorites.push_back(item);
    // The list was changed directly, without a setter, so storing and signalling must follow by
    // hand; without them the change would be lost on restart or stay unseen.
    persistFavorites();
    Q_EMIT changed(Field::favorites);
}

bool AppState::isFavorite(const FavoriteTarget& target) const { return favoriteID(target).has_value(); }

void AppState::removeFavorite(const QUuid& id)
{
    // An id that is not in the list removes nothing, but the list is still stored and the signal
    // still sent.
    removeWhere(m_favorites, [&](const FavoriteItem& f) { return f.id == id; });
    persistFavorites();
    Q_EMIT changed(Field::favorites);
}

void AppState::toggleFavoritePin(const QUuid& id)
{
    // An unknown id ends the call without storing or signalling.
    const auto it = std::find_if(m_favorites.begin(), m_favorites.end(), [&](const FavoriteItem& f) { return f.id == id; });
    if (it == m_favorites.end())
        return;
    it->isPinned = !it->isPinned;
    persistFavorites();
    Q_EMIT changed(Field::favorites);
}

std::optional<QUuid> AppState::favoriteID(const FavoriteTarget& target) const
{
    // The first match is returned. addFavorite refuses a target that is already present, so it
    // adds no second one.
    for (const auto& f : m_favorites)
        if (f.target == target)
            return f.id;
    return std::nullopt;
}

bool AppState::isFavoriteUnavailable(const FavoriteItem& item) const
{
    const FavoriteTarget& t = item.target;
    switch (t.kind) {
    case FavoriteTarget::Kind::storageSource:
        // An empty list means that nothing has been loaded yet, which is no proof that the target
        // is gone. Without sources the answer is false; with sources of which none has this id it
        // is true.
        return !m_storageSources.empty()
            && std::none_of(m_storageSources.begin(), m_storageSources.end(),
                            [&](const StorageSource& s) { return s.id == t.text; });
    case FavoriteTarget::Kind::knowledgeObject:
        return !m_currentKnowledgeObjects.empty()
            && std::none_of(m_currentKnowledgeObjects.begin(), m_currentKnowledgeObjects.end(),
                            [&](const KnowledgeObject& o) { return o.id == t.text; });
    // A section does not depend on a scan: it is unavailable when its stored text matches no
    // AppSection value, for example after a section was dropped from the enum.
    case FavoriteTarget::Kind::section: return !enumFromRaw<AppSection>(t.text).has_value();
    case FavoriteTarget::Kind::navigation: return false;
    }
    return false;
}

// ---------------------------------------------------------------- observed folders

void AppState::addObservedFolder(const ObservedFolder& folder)
{
    // One folder per volume; folders whose volume is not known are all kept.
    const QString key = folder.scopeID();
    // The new folder takes the place of an earlier one with the same scope, and moves to the end
    // of the list. The argument must not refer to an element of m_observedFolders, as this removal
    // could destroy it before it is added.
    if (key != QLatin1String("unknown"))
        removeWhere(m_observedFolders, [&](const ObservedFolder& f) { return f.scopeID() == key; });
    // Stored and signalled once for the removal and again for the addition, so observers briefly
    // see the list without the new folder.
    persistObservedFolders();
    Q_EMIT changed(Field::observedFolders);
    m_observedFolders.push_back(folder);
    persistObservedFolders();
    Q_EMIT changed(Field::observedFolders);
}

void AppState::removeObservedFolder(const QUuid& id)
{
    removeWhere(m_observedFolders, [&](const ObservedFolder& f) { return f.id == id; });
    persistObservedFolders();
    Q_EMIT changed(Field::observedFolders);
}

void AppState::updateObservedFolder(const QUuid& id, const std::function<void(ObservedFolder&)>& edit)
{
    const auto it = std::find_if(m_observedFolders.begin(), m_observedFolders.end(),
                                 [&](const ObservedFolder& f) { return f.id == id; });
    if (it == m_observedFolders.end())
        return;
    // The edit works on the element in the list itself, so it must not add or remove folders. The
    // rule of one folder per volume is not checked again afterwards.
    edit(*it);
    persistObservedFolders();
    Q_EMIT changed(Field::observedFolders);
}

// ---------------------------------------------------------------- background services

void AppState::loadSystemServices(std::function<void()> done)
{
    // A collection is already running: return at once; its result arrives by itself.
    if (m_isLoadingSystemServices) {
        // Here done means that the call is over, not that the services are there; the running
        // collection publishes them later.
        if (done)
            done();
        return;
    }
    setIsLoadingSystemServices(true);
    // The applications known at this moment are what the worker sees; a list loaded later has no
    // effect on this run.
    const std::vector<AppUsageInfo> apps = m_installedApps;
    auto collect = m_services.collectSystemServices;
    const bool direct = m_services.isDirectBuild;
    runInBackground(
        this,
        [collect, apps, direct]() -> SystemServicesResult {
            if (!collect)
                throw ServiceUnavailableError(QStringLiteral("SystemServicesScanner"));
            return collect(apps, direct);
        },
        [this, done, direct](Outcome<SystemServicesResult> out) {
            if (out.ok()) {
                SystemServicesResult result = std::move(*out.value);
                // System extensions are listed by the direct build only.
                if (!direct)
                    result.systemExtensions.clear();
                // Added after the collection and at the front of the list. The address comes from
                // applicationLocation if that is set, otherwise from the path of the running
                // executable.
                if (m_loginItemEnabled) {
                    // The application's own item; its id and state follow from how it was registered.
                    const QUrl location = applicationLocation.isEmpty()
                                              ? QUrl::fromLocalFile(QCoreApplication::applicationFilePath())
                                              : applicationLocation;
                    const LoginItem own(QStringLiteral("Drovenkel"), location, std::nullopt, false,
                                        LoginItem::Source::smAppService, false);
                    result.loginItems.insert(result.loginItems.begin(), own);
                }
                setSystemServices(std::move(result));
            } else {
                // Nothing collected: the list stays absent rather than claiming there are no services.
                logFailure(m_services, QStringLiteral("Hintergrunddienste konnten nicht gesammelt werden"), out.error);
            }
            // Reset after success and failure alike; left on, it would make each later call return
            // at the check above.
            setIsLoadingSystemServices(false);
            if (done)
                done();
        });
}

// Keeps nothing in the state: the report goes to done alone, and nullopt tells the caller that it
// could not be built. There is no guard against a second call, so two calls work independently and
// each answers its own done.
void AppState::loadSecurityProfiles(std::function<void(std::optional<AppSecurityProfiles::Report>)> done)
{
    const std::vector<AppUsageInfo> apps = m_installedApps;
    auto build = m_services.buildSecurityProfiles;
    const bool direct = m_services.isDirectBuild;
    runInBackground(
        this,
        [build, apps, direct]() -> AppSecurityProfiles::Report {
            if (!build)
                throw ServiceUnavailableError(QStringLiteral("AppSecurityProfiles"));
            return build(apps, direct);
        },
        [this, done](Outcome<AppSecurityProfiles::Report> out) {
            if (out.ok()) {
                // The report is moved out, since nothing else needs it. Without a callback it is
                // dropped.
                if (done)
                    done(std::move(*out.value));
                return;
            }
            logFailure(m_services, QStringLiteral("Sicherheitsprofile konnten nicht ermittelt werden"), out.error);
            if (done)
                done(std::nullopt);
        });
}

} // namespace drovenkel
