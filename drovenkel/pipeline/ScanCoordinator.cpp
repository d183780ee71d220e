/*
 * Drives one scan from the folder walk to the saved history as a chain of background jobs whose
 * results come back to the main thread, where each step stores its share in members and starts the
 * next. The walk feeds the core projections, which make up a first publication to the application
 * state; duplicates and deep analyses lead to a second. A tail then resolves objects, saves
 * snapshot, cache and search index, and loads the histories. Duplicate search and index
 * preparation can run beside the chain and are joined later. Success and failure both finish in
 * end(), so one object serves one run.
 */
#include "pipeline/ScanCoordinator.h"

#include "analysis/apps/InstalledBundleIdentifiers.h"
#include "core/CancellationError.h"
#include "core/Capabilities.h"
#include "core/DrovenkelError.h"
#include "core/SaturatingMath.h"
#include "core/StablePathFingerprint.h"
#include "history/PersonalInsightsEngine.h"
#include "history/ScanHistory.h"
#include "history/StorageForecastEngine.h"
#include "knowledge/KnowledgeBase.h"
#include "knowledge/ObjectResolver.h"
#include "knowledge/ObservationNormalizer.h"
#include "persistence/DiagnosticLogger.h"
#include "persistence/FileSearchIndex.h"
#include "persistence/FileSearchIndexStore.h"
#include "analysis/files/HashCache.h"
#include "persistence/JSONFileStore.h"
#include "analysis/vm/VMInventory.h"
#include "knowledge/RecommendationScoring.h"
#include "pipeline/ScanAnalysisPhaseRunner.h"
#include "pipeline/ScanAnalysisPhaseTables.h"
#include "platform/AppPaths.h"
#include "platform/FreedMemory.h"
#include "platform/Signpost.h"
#include "platform/StorageNotices.h"
#include "platform/ThreadStart.h"
#include "platform/UuidText.h"
#include "platform/WorkerPool.h"
#include "scan/SourceMapper.h"
#include "state/AppState.h"
#include "state/ScanCacheBuilder.h"
#include "state/ScanCacheRestorer.h"

#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <limits>
#include <utility>
#include <mutex>
#include <thread>

namespace drovenkel {

// The one way back to the main thread: progress reports and finished steps are posted
// through it in the order they happen. Once the coordinator is gone, nothing is posted.
struct ScanCoordinator::PreparedIndexSlot {
    // Guards the two fields below, which the preparing job and the main thread both touch.
    // Whichever comes second sees what the other did: a finished index to take, or the mark that
    // nobody wants it.
    std::mutex mutex;
    bool abandoned = false;
    std::shared_ptr<FileSearchIndexStore::Prepared> prepared;
};

// Shared by the coordinator and its jobs, so it stays valid for a job that outlives the
// coordinator. The mutex makes testing the target and posting to it one step; otherwise the
// destructor could run between the two.
struct ScanCoordinator::Mailbox {
    std::mutex mutex;
    QObject* target = nullptr;
};

// Result of the job that follows the walk. The job and its helper thread fill it at the same time
// without a lock, which works because they write different members: capacity, cloud figures and
// storage map belong to the helper, the others to the job.
struct ScanCoordinator::CoreStage {
    std::vector<StorageSource> sources;
    std::vector<Recommendation> recommendations; // sorted by priority
    ScanAnalysisResults core;
    std::vector<ScanPhaseMetric> metrics;       // mapping, recommendations, phases, group
    FileSystemCapacity capacity;
    VolumeIdentity volume;
    std::optional<QString> volumeID;
    qint64 cloudCount = 0;
    qint64 cloudBytes = 0;
    std::vector<FSNodePtr> storageMap;
};

struct ScanCoordinator::ResolutionStage {
    std::vector<ScanObservation> observations;
    ObjectResolver::Result resolved;
};

// The series and the results can rest on different lists: when the new snapshot was not saved, the
// series lacks it while the comparison in the results still includes it.
struct ScanCoordinator::HistoryStage {
    std::vector<StorageSnapshot2> series; // the new snapshot first, then the stored ones
    std::vector<KnowledgeObject> objects; // by display name, for the state
    std::optional<StorageForecastResult> forecast;
    ScanHistoryResults results;
};

// Cleanup records and legacy snapshots stay empty when their load throws, so an empty list here
// does not prove an empty history.
struct ScanCoordinator::TailLoads {
    std::vector<CleanupRecord> cleanupRecords;
    std::vector<DiagnosticEvent> events;
    std::vector<StorageSnapshot> legacySnapshots;
};

namespace {

QString number(qint64 n) { return QString::number(n); }

// Limits instead of wrapping: 3,000,000,000 becomes 2,147,483,647 where int has 32 bits, while a
// plain cast would give a negative count.
int int32Clamped(qint64 n)
{
    return static_cast<int>(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Sets the status to completed in every case; a caller with a budget, such as coreGroupMetric,
// overwrites it afterwards.
ScanPhaseMetric completedMetric(const char* label, qint64 durationMs, qint64 items)
{
    ScanPhaseMetric m;
    m.label = QString::fromUtf8(label);
    m.durationMs = durationMs;
    m.itemCount = items;
    m.resultStatus = ScanPhaseResultStatus::completed;
    return m;
}

// An exception_ptr does not reveal its type, so the exception is thrown again and caught by type.
// The pointer must hold an exception: rethrowing a null one is undefined behaviour.
bool isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

DiagnosticLogger& logger() { return DiagnosticLogger::shared(); }

} // namespace

// ---------------------------------------------------------------- plumbing

ScanCoordinator::ScanCoordinator() : ScanCoordinator(Environment()) {}

// Fills in the two cache functions here, so that the tail and the early cancel can call them
// without a test. The other optional parts of the environment get their defaults where they are
// used.
ScanCoordinator::ScanCoordinator(Environment environment)
    : m_env(std::move(environment)), m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->target = this;
    if (!m_env.buildScanCache)
        m_env.buildScanCache = [](const AppState& state) { return buildScanCache(state); };
    if (!m_env.restoreScanCache)
        m_env.restoreScanCache = [](AppState& state, const ScanCache& cache, std::optional<QUuid> runID,
                                    std::vector<StorageSnapshot2> history) {
            return restoreScanCache(state, cache, runID, std::move(history));
        };
}

// Clears the target under the lock, so a job that is just posting finishes first and later ones
// find null. Calls already queued for this object are dropped by Qt when it is destroyed.
ScanCoordinator::~ScanCoordinator()
{
    {
        std::lock_guard lock(m_mailbox->mutex);
        m_mailbox->target = nullptr;
    }
    // Destroyed with its state in the middle of a run: the work still out there stops.
    if (!m_ended)
        m_task.cancel();
}

// Runs work on a pool thread and then hands its outcome, value or exception, to the given
// continuation on the coordinator's thread. The work must not rely on the coordinator being alive;
// the continuation may, since it is delivered through the coordinator's own event queue.
template <typename Work, typename Then>
void ScanCoordinator::background(Work work, Then then)
{
    using T = std::invoke_result_t<Work&>;
    auto mailbox = m_mailbox;
    WorkerPool::background().start([mailbox, work = std::move(work), then = std::move(then)]() mutable {
        // Held by shared pointer because the queued function must be copyable, while the outcome
        // may be large and is moved out once at delivery.
        auto out = std::make_shared<Outcome<T>>();
        try {
            out->value.emplace(work());
        } catch (...) {
            out->error = std::current_exception();
        }
        // Held until the call is posted, so the target cannot be destroyed between the test and
        // the posting. When the target is gone, outcome and continuation are simply released on
        // this thread.
        std::lock_guard lock(mailbox->mutex);
        if (mailbox->target)
            QMetaObject::invokeMethod(mailbox->target, [then, out]() mutable { then(std::move(*out)); },
                                      Qt::QueuedConnection);
    });
}

// False without a state, and once the state no longer counts this run as its current one. Steps
// ask this before they write, because a newer run may have taken over while a job was out.
bool ScanCoordinator::isCurrent() const { return m_state && m_state->isCurrentScanRun(m_runID); }

void ScanCoordinator::logInfo(const QString& message, const LogContext& context)
{
    logger().info(message, QString::fromLatin1(kComponent), context);
}

// Background jobs call this without capturing the coordinator, so it must stay free of instance
// data.
void ScanCoordinator::logError(const std::exception_ptr& error, const LogContext& context)
{
    logger().error(errorInfoOf(error), QString::fromLatin1(kComponent), context);
}

// Sums up the whole core step as one more metric. Phases without an item count are left out of the
// sum: counts of 3, none and 5 give 8. The budget is soft: going over it changes the status and
// the reason but stops nothing, and a duration exactly equal to the budget still counts as
// completed.
ScanPhaseMetric ScanCoordinator::coreGroupMetric(qint64 durationMs, const std::vector<ScanPhaseMetric>& phaseMetrics)
{
    qint64 items = 0;
    for (const auto& m : phaseMetrics)
        if (m.itemCount)
            items = saturatingAdd(items, *m.itemCount);
    ScanPhaseMetric group = completedMetric("Kernprojektionen", durationMs, items);
    group.budgetMs = kCoreGroupBudgetMs;
    if (durationMs > kCoreGroupBudgetMs) {
        group.resultStatus = ScanPhaseResultStatus::budgetExceeded;
        group.fallbackReason = QStringLiteral("soft-budget-exceeded");
    }
    return group;
}

// Only direct children with a size above zero are kept, largest first. The stable sort leaves
// equal sizes in tree order: 5, 0, 9, 5 becomes 9, 5, 5 with the two fives as they were. A null
// root gives an empty list.
std::vector<FSNodePtr> ScanCoordinator::storageMapRootNodes(const FSNodePtr& root)
{
    std::vector<FSNodePtr> out;
    if (!root)
        return out;
    for (const FSNodePtr& child : root->children())
        if (child->size() > 0)
            out.push_back(child);
    std::stable_sort(out.begin(), out.end(), [](const FSNodePtr& a, const FSNodePtr& b) { return a->size() > b->size(); });
    return out;
}

// Called at both publications, so the first record ends with the core group, while the second has
// the longer total and also the duplicate and deep phases.
ScanRunMetrics ScanCoordinator::runMetrics() const
{
    ScanRunMetrics m;
    m.id = newUuid();
    m.startedAt = m_startedAt;
    m.totalDurationMs = m_runTimer.elapsed();
    m.filesScanned = m_state->scanProgress().filesScanned;
    m.bytesScanned = m_state->scanProgress().bytesScanned;
    m.skippedCount = m_state->scanProgress().skipped;
    m.phases = m_metrics;
    return m;
}

// ---------------------------------------------------------------- the run

void ScanCoordinator::run(const QUrl& root, AppState& state, std::optional<QUuid> runID, TaskHandle task,
                          std::function<void()> done)
{
    setParent(&state);
    m_state = &state;
    m_root = root;
    m_runID = runID;
    m_task = std::move(task);
    m_done = std::move(done);

    // Must be read before the first publication overwrites the last root. Without an earlier scan
    // date it stays empty, which then compares as different from any root.
    m_previousRoot = state.lastScanDate() ? state.lastScanRoot() : std::nullopt;
    m_startedAt = Date::now();
    m_runTimer.start();
    // A run that was replaced before it began must not clear the results that now belong to
    // another run.
    if (!isCurrent())
        return fail(std::make_exception_ptr(CancellationError()));
    clearPreviousResults();
    startWalk();
}

// Drops every reference to the previous tree, so that it can go before the new one is built.
// The sources keep their sizes without their nodes.
void ScanCoordinator::clearPreviousResults()
{
    AppState& s = *m_state;
    // Works on a copy and writes it back in one call. Each category is rebuilt from its figures
    // alone, so that the copy holds no node of the old tree once it is set.
    std::vector<StorageSource> sources = s.storageSources();
    for (StorageSource& source : sources)
        for (SourceCategory& c : source.categories)
            c = SourceCategory::restored(c.id, c.displayName, c.size(), c.rootURL, c.riskLevel, c.trustLevel,
                                         c.benefitLevel);
    s.setStorageSources(std::move(sources));
    s.setFuzzyDuplicateGroups({});
    s.setFuzzySearchCandidates({});
    s.setStorageMapRootNodes({});
    // The search of the old tree goes with it: its text with its hits.
    s.clearSearch();
    s.setExactDuplicateHashes({});
    s.setScanRootNode({});
    s.cancelVMAnalysis();
    s.setVmAnalysisError(std::nullopt);
    s.setVmDetailResults({});
    s.setIsVMInventoryAnalyzed(false);
}

QSet<QString> ScanCoordinator::ownFolders() const
{
    // These are the stores this run writes to, including ones given through the environment, whose
    // folders need not be among the program's usual ones. For the index the folder that contains
    // its file is taken. The set removes duplicates.
    JSONFileStore* store = m_env.store ? m_env.store : &JSONFileStore::shared();
    FileSearchIndexStore* indexStore = m_env.searchIndexStore ? m_env.searchIndexStore : &FileSearchIndexStore::shared();
    QSet<QString> folders{store->baseDirectory(), QFileInfo(indexStore->filePath()).path()};
    for (const QString& folder : AppPaths::ownFolders())
        folders.insert(folder);
    return folders;
}

void ScanCoordinator::startWalk()
{
    Signpost::begin("Phase1.Traversal");
    m_stepTimer.start();
    // The job gets copies of what it needs instead of reading members, because the coordinator can
    // be destroyed while the walk is still running.
    const ScanEngine::Environment engineEnvironment = m_env.engine;
    const QUrl root = m_root;
    const std::stop_token stop = m_task.stopToken();
    // The program's own folders stay out of the tree: this run rewrites what lies in them (the
    // search index of a scan of "/" is hundreds of megabytes, its next version a few kilobytes;
    // the settings file and its lock change whenever a setting does), so no list could offer
    // their files and no figure count them at the size the walk saw.
    const QSet<QString> ownFolders = this->ownFolders();
    auto mailbox = m_mailbox;
    // Reports come from the walker's threads one at a time, in order; each is posted to the
    // main thread and the walk never waits for it.
    auto progress = [this, mailbox](const ScanProgress& report) {
        // The captured coordinator is not touched on this thread. It is used when the queued call
        // runs, and Qt drops that call if the target has been destroyed by then.
        std::lock_guard lock(mailbox->mutex);
        if (mailbox->target)
            QMetaObject::invokeMethod(mailbox->target, [this, report] { applyProgress(report); }, Qt::QueuedConnection);
    };
    background(
        [engineEnvironment, root, stop, progress, ownFolders] {
            ScanEngine engine(engineEnvironment);
            return engine.scan(root, ownFolders, progress, stop);
        },
        [this](Outcome<ScanEngine::ScanResult> out) { walkFinished(std::move(out)); });
}

void ScanCoordinator::applyProgress(const ScanProgress& report)
{
    // A report that arrives after the walk returned would set the phase back to scanning.
    if (m_walkReturned || !isCurrent())
        return;
    // The walk goes on reporting until it notices the stop; without this test its next report
    // would replace the cancelling phase with scanning again.
    if (m_state->scanPhase().kind() == ScanPhase::Kind::cancelling)
        return;
    m_state->setScanProgress(report);
    m_state->setScanPhase(report.phase);
}

void ScanCoordinator::walkFinished(Outcome<ScanEngine::ScanResult> out)
{
    // Set before anything else, also on failure, so that progress reports still in the queue are
    // ignored from here on.
    m_walkReturned = true;
    if (!out.ok())
        return fail(out.error);
    const qint64 ms = m_stepTimer.elapsed();
    const ScanProgress progress = m_state->scanProgress();
    Signpost::end("Phase1.Traversal", QStringLiteral("%1 Dateien").arg(int32Clamped(progress.filesScanned)));
    logInfo(QStringLiteral("Phase 1 – Traversal abgeschlossen"),
            {{QStringLiteral("ms"), number(ms)},
             {QStringLiteral("dateien"), number(progress.filesScanned)},
             {QStringLiteral("bytes"), number(progress.bytesScanned)},
             {QStringLiteral("skipped"), number(progress.skipped)}});
    m_metrics.push_back(completedMetric("Traversal", ms, progress.filesScanned));

    // The tree is kept in a member for the whole run: core phases, duplicate search, deep analyses
    // and index each take their own reference from it.
    m_tree = out.value->root;
    m_skipped = std::move(out.value->skippedDirectories);
    m_trashSize = out.value->trashSize;
    if (!isCurrent())
        return fail(std::make_exception_ptr(CancellationError()));
    m_state->setScanPhase(ScanPhase::Kind::mapping);
    // The index needs only the tree: it is written while the analyses run.
    prepareSearchIndex();
    // By default the duplicate search runs beside the core phases on machines with at least four
    // hardware threads. With two, or when the count is unknown and reported as 0, it waits until
    // startDuplicates.
    if (m_env.searchDuplicatesEarly.value_or(std::thread::hardware_concurrency() >= 4))
        startDuplicateSearch();

    SourceMapper* mapper = m_env.sourceMapper ? m_env.sourceMapper : &SourceMapper::shared();
    KnowledgeBase* knowledge = m_env.knowledgeBase ? m_env.knowledgeBase : &KnowledgeBase::shared();
    auto phases = m_env.coreProjectionPhases ? m_env.coreProjectionPhases : [] { return coreProjectionPhases(); };
    auto capacityOf = m_env.fileSystemCapacity ? m_env.fileSystemCapacity : &FileSystemCapacity::of;
    auto volumeOf = m_env.volumeIdentity ? m_env.volumeIdentity : [](const QUrl& url) { return VolumeIdentity(url); };
    const FSNodePtr tree = m_tree;
    const QUrl root = m_root;
    const std::stop_token stop = m_task.stopToken();
    background(
        [mapper, knowledge, phases, capacityOf, volumeOf, tree, root, stop]() -> CoreStage {
            CoreStage r;
            // The disk figures, the cloud placeholders and the map's roots need only the tree:
            // they are worked out beside the phases, which read it too.
            std::exception_ptr figuresError;
            // Catches everything itself, because an exception that leaves a thread's function ends
            // the program through std::terminate. The job looks at the stored error after the join
            // and throws it again there.
            const auto workOutFigures = [&r, &figuresError, &capacityOf, &tree] {
                try {
                    Signpost::Scope scope("Phase4.CapacityCloudMap");
                    r.capacity = capacityOf(tree->path());
                    // Cloud placeholders of the whole tree, the root included.
                    std::vector<const FSNode*> stack{tree.get()};
                    while (!stack.empty()) {
                        const FSNode* n = stack.back();
                        stack.pop_back();
                        if (const auto cloud = n->cloudInfo()) {
                            r.cloudCount += 1;
                            r.cloudBytes = saturatingAdd(r.cloudBytes, cloud->logicalBytes);
                        }
                        for (const FSNodePtr& c : n->children())
                            stack.push_back(c.get());
                    }
                    r.storageMap = storageMapRootNodes(tree);
                } catch (...) {
                    figuresError = std::current_exception();
                }
            };
            // Without a thread to be had (a limit of processes) they are worked out after the phases.
            std::optional<std::jthread> figures = ThreadStart::tryStart(workOutFigures);

            QElapsedTimer step;
            step.start();
            Signpost::begin("Phase2.Mapping");
            r.sources = mapper->mapSources(tree);
            Signpost::end("Phase2.Mapping");
            // Read before logging, so the metric covers the mapping alone.
            const qint64 mappingMs = step.elapsed();
            logger().info(QStringLiteral("Phase 2 – Mapping"), QString::fromLatin1(kComponent),
                          {{QStringLiteral("ms"), number(mappingMs)},
                           {QStringLiteral("quellen"), number(static_cast<qint64>(r.sources.size()))}});
            r.metrics.push_back(completedMetric("Mapping", mappingMs, static_cast<qint64>(r.sources.size())));

            step.restart();
            Signpost::begin("Phase3.Recommendations");
            r.recommendations = RecommendationScoring::sortedByPriority(RecommendationScoring::score(r.sources, *knowledge));
            const qint64 recommendationMs = step.elapsed();
            Signpost::end("Phase3.Recommendations");
            logger().info(QStringLiteral("Phase 3 – Empfehlungen"), QString::fromLatin1(kComponent),
                          {{QStringLiteral("ms"), number(recommendationMs)},
                           {QStringLiteral("empfehlungen"), number(static_cast<qint64>(r.recommendations.size()))}});
            r.metrics.push_back(
                completedMetric("Empfehlungen", recommendationMs, static_cast<qint64>(r.recommendations.size())));

            // Restarted before the volume lookup, so the time of the core group includes that
            // lookup as well as the phases.
            step.restart();
            r.volume = volumeOf(root);
            // A volume without a UUID is identified by a fingerprint of its mount point, so the
            // phases get an identifier in either case.
            r.volumeID = r.volume.volumeUUID ? r.volume.volumeUUID
                                              : std::optional<QString>(stablePathFingerprint(r.volume.mountPoint));
            // The last two values, installed bundle identifiers and their status, are empty here
            // because they arrive with the duplicate stage. The deep phases get them filled.
            const ScanAnalysisContext context{tree, root, r.volumeID, {}, std::nullopt};
            Signpost::begin("Phase4.Core");
            ScanAnalysisResults core = ScanAnalysisPhaseRunner::run(phases(), context, stop);
            Signpost::end("Phase4.Core");
            // Copied before the results are moved into the stage. The metric of the whole group
            // follows those of its phases.
            r.metrics.insert(r.metrics.end(), core.metrics.begin(), core.metrics.end());
            r.metrics.push_back(coreGroupMetric(step.elapsed(), core.metrics));
            r.core = std::move(core);

            // The join must come before the error variable is read: until then the helper may
            // still be writing it and its part of the stage.
            if (figures)
                figures->join();
            else
                workOutFigures();
            if (figuresError)
                std::rethrow_exception(figuresError);
            // Turns a cancel that came late in this job into a cancellation, so that finished
            // results are not published for a cancelled run.
            throwIfCancelled(stop);
            return r;
        },
        [this](Outcome<CoreStage> out) { coreFinished(std::move(out)); });
}

void ScanCoordinator::coreFinished(Outcome<CoreStage> out)
{
    if (!out.ok())
        return fail(out.error);
    // Everything is moved into members first, because the core results, the figures and the
    // sources are needed again for the second publication.
    CoreStage& r = *out.value;
    m_sources = std::move(r.sources);
    m_recommendations = std::move(r.recommendations);
    m_core = std::move(r.core);
    m_metrics.insert(m_metrics.end(), r.metrics.begin(), r.metrics.end());
    m_capacity = r.capacity;
    m_volume = r.volume;
    m_volumeID = r.volumeID;
    m_cloudCount = r.cloudCount;
    m_cloudBytes = r.cloudBytes;
    m_storageMap = std::move(r.storageMap);
    Signpost::Scope publication("Publish.First");
    // Publishing refuses when the run is no longer current. Passing a cancellation to fail() is
    // then harmless, as fail() writes nothing for such a run.
    if (!publishFirst())
        return fail(std::make_exception_ptr(CancellationError()));
    afterFirstPublication();
}

// Everything the finished view needs, written in one stretch; the phase becomes `complete`.
bool ScanCoordinator::publishFirst()
{
    if (!isCurrent())
        return false;
    // Marking comes before the common part, whose last step reports the scan as complete;
    // otherwise lists of the other folder would still stand under a finished scan. A rescan of the
    // same root keeps its earlier duplicates and downloads on show until the second publication.
    if (m_previousRoot != m_root)
        markLaterResultsUnchecked();
    publishCommon();
    // From here on a cancel ends the run as complete and not as idle, see fail().
    m_published = true;
    return true;
}

// What the later phases read from another folder's tree is not this folder's: until the second
// publication (which may never come, after a cancel) those screens say they were not checked.
// What they read from the home folder and the system stays as it was; where nothing was read
// yet (the first scan), it was not checked either.
void ScanCoordinator::markLaterResultsUnchecked()
{
    AppState& s = *m_state;
    const SourceStatus unchecked =
        SourceStatus::notChecked(QStringLiteral("source.reason.notCheckedInThisScan"), m_root.toLocalFile());
    // Each status before its list: the screens redraw on the list.
    s.setDuplicatesStatus(unchecked);
    s.setDuplicateGroups({});
    s.setDownloadsStatus(unchecked);
    s.setDownloadEntries({});
    if (!s.appRemnantsStatus() && s.appRemnants().empty())
        s.setAppRemnantsStatus(unchecked);
    if (!s.installedAppsStatus() && s.installedApps().empty())
        s.setInstalledAppsStatus(unchecked);
    if (!s.homebrewStatus() && s.homebrewPackages().empty())
        s.setHomebrewStatus(unchecked);
    if (!s.browserStatus() && s.browserEntries().empty())
        s.setBrowserStatus(unchecked);
    if (!s.softwareUpdatesStatus() && s.softwareUpdates().empty())
        s.setSoftwareUpdatesStatus(unchecked);
    // The comparison with the history was made for that other folder too.
    s.setCurrentChangeSummary(std::nullopt);
    s.setCurrentInsights({});
    s.setCurrentHotspots({});
    s.setCurrentGrowthRecords({});
    s.setCurrentCollections({});
    // The tree shown is no saved result any more.
    s.setCacheDate(std::nullopt);
}

// What both publications write: the walk's projections and figures, the run's metrics and the
// finished phase. The second writes it again so that nothing from an earlier run survives.
void ScanCoordinator::publishCommon()
{
    // The members are copied and not moved, since this runs twice. Moving them at the first
    // publication would leave the second one writing empty lists.
    AppState& s = *m_state;
    s.setStorageSources(m_sources);
    s.setRecommendations(m_recommendations);
    s.setScanRootNode(m_tree);
    s.setCategoryResults(m_core.categories);
    s.setLargeFiles(m_core.largeFiles);
    s.setForgottenFiles(m_core.forgottenFiles);
    s.setProjectFinds(m_core.projects);
    s.setVmInventory(m_core.virtualMachines);
    s.setVmEntries(VMEntry::entriesFromMachines(m_core.virtualMachines.machines));
    s.setStorageMapRootNodes(m_storageMap);
    s.setTotalDiskCapacity(m_capacity.capacity);
    s.setAvailableDiskSpace(m_capacity.available);
    s.setTrashSize(m_trashSize);
    s.setSkippedDirectories(m_skipped);
    s.setCloudPlaceholderCount(m_cloudCount);
    s.setCloudPlaceholderLogicalBytes(m_cloudBytes);
    s.setLastScanDate(Date::now());
    s.setLastScanRoot(m_root);
    s.setLastScanMetrics(runMetrics());
    // Comes last, so that whoever reacts to the finished phase finds all the values above in
    // place.
    s.setScanPhase(ScanPhase::Kind::complete);
}

void ScanCoordinator::afterFirstPublication()
{
    // Without a hook the duplicate stage starts directly; with one it waits until the hook has
    // returned on a background thread.
    if (!m_env.beforePostScanAnalysis)
        return startDuplicates();
    auto hook = m_env.beforePostScanAnalysis;
    const std::stop_token stop = m_task.stopToken();
    background(
        [hook, stop] {
            hook(stop);
            return true;
        },
        [this](Outcome<bool> out) {
            if (!out.ok()) {
                // Only a cancellation ends the run here. Any other error of the hook is logged and
                // the analyses go on, as they do not depend on its result.
                if (isCancellation(out.error))
                    return fail(out.error);
                logError(out.error, {{QStringLiteral("phase"), QStringLiteral("post-scan-barrier")}});
            }
            startDuplicates();
        });
}

DuplicateStage::Dependencies ScanCoordinator::duplicateDependencies() const
{
    // Starts from the given functions and fills those that are missing. Search and finish both
    // come here, so they work with the same stores. The store is captured as a plain pointer and
    // must outlive the jobs that use it.
    DuplicateStage::Dependencies deps = m_env.duplicates;
    JSONFileStore* store = m_env.store ? m_env.store : &JSONFileStore::shared();
    const std::stop_token stop = m_task.stopToken();
    if (!deps.loadHashCache)
        deps.loadHashCache = [store] { return store->loadHashCache(); };
    if (!deps.saveHashCache)
        deps.saveHashCache = [store, stop](const HashCache& cache) { store->saveHashCache(cache, stop); };
    // Set in every case, unlike the functions around it, so a value already present in the given
    // dependencies is replaced by the one that holds for the whole run.
    deps.isDirectBuild = m_env.isDirectBuild.value_or(Capabilities::isDirectBuild());
    if (!deps.collectInstalledBundleIDs)
        deps.collectInstalledBundleIDs = [] { return InstalledBundleIdentifiers::collect(); };
    return deps;
}

void ScanCoordinator::startDuplicateSearch()
{
    // Set before the job starts, so that startDuplicates sees an early search as under way and
    // does not start a second one.
    m_duplicateSearch.started = true;
    const DuplicateStage::Dependencies deps = duplicateDependencies();
    const FSNodePtr tree = m_tree;
    const std::stop_token stop = m_task.stopToken();
    background(
        [tree, deps, stop] {
            Signpost::Scope search("Duplicates.Search");
            return DuplicateStage::search(tree, deps, stop);
        },
        [this](Outcome<DuplicateStage::Result> out) { m_duplicateSearch.arrive(std::move(out)); });
}

// The main chain joins the duplicate search here. An early search may have finished already or may
// still be running, and the continuation is handed over in the same way for both.
void ScanCoordinator::startDuplicates()
{
    if (isCancelled() || !isCurrent())
        return fail(std::make_exception_ptr(CancellationError()));
    Signpost::begin("Phase4.Gruppe1.parallel");
    if (!m_duplicateSearch.started)
        startDuplicateSearch();
    // Saves the cache once the search is done, then hands the stage on.
    auto finish = [this] {
        // Takes the outcome out and leaves the slot empty, so the result is moved and not held
        // twice.
        Outcome<DuplicateStage::Result> out = std::move(*std::exchange(m_duplicateSearch.outcome, std::nullopt));
        if (!out.ok())
            return duplicatesFinished(std::move(out));
        // Asked again because the search may have taken long. A cancelled or replaced run stops
        // here and its hash cache is not saved.
        if (isCancelled() || !isCurrent())
            return fail(std::make_exception_ptr(CancellationError()));
        const DuplicateStage::Dependencies deps = duplicateDependencies();
        background(
            [result = std::move(*out.value), deps]() mutable {
                DuplicateStage::finish(result, deps);
                return std::move(result);
            },
            [this](Outcome<DuplicateStage::Result> saved) { duplicatesFinished(std::move(saved)); });
    };
    m_duplicateSearch.whenDone(std::move(finish));
}

void ScanCoordinator::duplicatesFinished(Outcome<DuplicateStage::Result> out)
{
    if (!out.ok())
        return fail(out.error);
    DuplicateStage::Result& r = *out.value;
    Signpost::end("Phase4.Gruppe1.parallel",
                  QStringLiteral("Duplikate=%1").arg(int32Clamped(static_cast<qint64>(r.groups.size()))));
    // Uses the time the stage measured itself. A timer in the coordinator would also count the
    // wait between the end of an early search and this point.
    m_metrics.push_back(completedMetric("Duplikate", r.durationMs, static_cast<qint64>(r.groups.size())));
    // A superseded run must not put its candidates or hashes over the newer run's.
    if (!isCurrent())
        return fail(std::make_exception_ptr(CancellationError()));
    // The groups wait in a member for the second publication, while candidates, hashes and bundle
    // identifiers go into the state at once.
    m_duplicateGroups = std::move(r.groups);
    m_installedBundleIDs = r.installedBundleIDs;
    m_installedBundleIDsStatus = r.installedBundleIDsStatus;
    Signpost::begin("Publish.Duplicates");
    m_state->setFuzzySearchCandidates(std::move(r.candidates));
    m_state->setExactDuplicateHashes(std::move(r.exactDuplicateHashes));
    m_state->setInstalledBundleIDs(m_installedBundleIDs);
    Signpost::end("Publish.Duplicates");

    Signpost::begin("Phase4.Gruppe2.parallel");
    // Read again in deepFinished, so no other step may restart this timer while the deep analyses
    // run.
    m_stepTimer.restart();
    // Settled once on this thread; the phase table then gets a function that returns the stored
    // answer.
    const bool direct = m_env.isDirectBuild.value_or(Capabilities::isDirectBuild());
    auto phases = m_env.deepAnalysisPhases ? m_env.deepAnalysisPhases
                                           : [direct] { return deepAnalysisPhases([direct] { return direct; }); };
    const ScanAnalysisContext context{m_tree, m_root, m_volumeID, m_installedBundleIDs, m_installedBundleIDsStatus};
    const std::stop_token stop = m_task.stopToken();
    background([phases, context, stop] { return ScanAnalysisPhaseRunner::run(phases(), context, stop); },
               [this](Outcome<ScanAnalysisResults> out) { deepFinished(std::move(out)); });
}

void ScanCoordinator::deepFinished(Outcome<ScanAnalysisResults> out)
{
    if (!out.ok())
        return fail(out.error);
    Signpost::end("Phase4.Gruppe2.parallel");
    m_deep = std::move(*out.value);
    // A generic helper, because the lists counted below have different element types.
    const auto count = [](const auto& list) { return number(static_cast<qint64>(list.size())); };
    logInfo(QStringLiteral("Phase 4 Gruppe 2 – Alle Tiefenanalysen"),
            {{QStringLiteral("ms"), number(m_stepTimer.elapsed())},
             {QStringLiteral("phasen"), count(m_deep.metrics)},
             {QStringLiteral("app_reste"), count(m_deep.appRemnants)},
             {QStringLiteral("junk_kategorien"), count(m_deep.junk)},
             {QStringLiteral("apps"), count(m_deep.apps.apps)},
             {QStringLiteral("homebrew"), count(m_deep.homebrew)},
             {QStringLiteral("browser"), count(m_deep.browsers)}});
    m_metrics.insert(m_metrics.end(), m_deep.metrics.begin(), m_deep.metrics.end());
    // Last point at which a cancel keeps the deep results from being published. After it the tail
    // runs to its end and checks only whether the run is still current.
    if (isCancelled())
        return fail(std::make_exception_ptr(CancellationError()));
    Signpost::Scope publication("Publish.Second");
    if (!publishSecond())
        return fail(std::make_exception_ptr(CancellationError()));
    startTail();
}

bool ScanCoordinator::publishSecond()
{
    if (!isCurrent())
        return false;
    AppState& s = *m_state;
    s.setDuplicatesStatus(SourceStatus::available());
    s.setDuplicateGroups(m_duplicateGroups);
    s.setAppRemnants(m_deep.appRemnants);
    s.setAppRemnantsStatus(m_deep.appRemnantsStatus);
    s.setJunkStatuses(m_deep.junkStatuses);
    s.setJunkCategories(m_deep.junk);
    s.setInstalledApps(m_deep.apps.apps);
    s.setInstalledAppsHadAccessErrors(m_deep.apps.hadAccessErrors);
    s.setInstalledAppsStatus(m_deep.apps.status);
    s.setHomebrewStatus(m_deep.homebrewStatus);
    s.setHomebrewPackages(m_deep.homebrew);
    s.setBrowserStatus(m_deep.browsersStatus);
    s.setBrowserEntries(m_deep.browsers);
    s.setDownloadsStatus(m_deep.downloadsStatus); // before the list, which screens redraw on
    s.setDownloadEntries(m_deep.downloads);
    s.setSoftwareUpdates(m_deep.softwareUpdates);
    s.setSoftwareUpdatesStatus(m_deep.softwareUpdatesStatus);
    s.setCacheDate(std::nullopt);
    // Written after the lists above, so the finished phase and the metrics of all phases are set
    // when those lists are already in place.
    publishCommon();
    return true;
}

// ---------------------------------------------------------------- the tail

void ScanCoordinator::startTail()
{
    KnowledgeBase* knowledge = m_env.knowledgeBase ? m_env.knowledgeBase : &KnowledgeBase::shared();
    // The job gets its own copy of the sources, so the main thread may change the state meanwhile.
    const std::vector<StorageSource> sources = m_state->storageSources();
    const QUrl root = m_root;
    background(
        [knowledge, sources, root] {
            Signpost::Scope resolution("Tail.Resolution");
            ResolutionStage r;
            r.observations = ObservationNormalizer::normalize(sources, root, Date::now());
            r.resolved = ObjectResolver::resolve(r.observations, *knowledge);
            return r;
        },
        [this](Outcome<ResolutionStage> out) { tailResolved(std::move(out)); });
}

void ScanCoordinator::tailResolved(Outcome<ResolutionStage> out)
{
    // A failed resolution ends the run before a snapshot exists, so nothing of this scan is added
    // to the history.
    if (!out.ok())
        return fail(out.error);
    if (!isCurrent())
        return fail(std::make_exception_ptr(CancellationError()));
    ResolutionStage& r = *out.value;
    const bool direct = m_env.isDirectBuild.value_or(Capabilities::isDirectBuild());
    const Date now = Date::now();
    // The total comes from the resolved aggregates and not from the bytes the walk counted.
    // Coverage and snapshot share it, together with the same time.
    const qint64 totalBytes = StorageSnapshot2::totalOf(r.resolved.aggregates);
    const ScanCoverage coverage(m_root, now, totalBytes, m_skipped,
                                direct ? ScannerScope::direct : ScannerScope::appStore,
                                m_volume.isMounted ? std::optional<VolumeIdentity>(m_volume) : std::nullopt);
    m_state->setCurrentObservations(std::move(r.observations));
    m_state->setCurrentResolutions(r.resolved.resolutions);
    m_state->setCurrentCoverage(coverage);

    KnowledgeBase* knowledge = m_env.knowledgeBase ? m_env.knowledgeBase : &KnowledgeBase::shared();
    const auto pack = knowledge->primaryPack();
    const qint64 capacity = m_state->totalDiskCapacity();
    // A free space or capacity below 1 is stored as absent: 0 becomes no value, 1 stays 1.
    // Otherwise an unknown figure would enter the history as a full or zero-sized disk.
    m_snapshot = StorageSnapshot2::make(
        newUuid(), now, QString::fromLatin1(AppVersion::marketing),
        pack ? pack->id : QStringLiteral("drovenkel.core"), pack ? pack->version : QStringLiteral("1.0.0"), m_root,
        totalBytes, r.resolved.aggregates, coverage,
        m_capacity.available >= 1 ? std::optional<qint64>(m_capacity.available) : std::nullopt,
        capacity >= 1 ? std::optional<qint64>(capacity) : std::nullopt);

    JSONFileStore* store = m_env.store ? m_env.store : &JSONFileStore::shared();
    const StorageSnapshot2 snapshot = m_snapshot;
    const std::vector<StorageSource> sources = m_state->storageSources();
    const UserProfilePreferences preferences = m_state->storedProfilePreferences();
    const std::stop_token stop = m_task.stopToken();
    background(
        [store, knowledge, snapshot, sources, preferences, stop] {
            Signpost::begin("Tail.SnapshotSave");
            // Remembers whether the history file holds this scan. A failed save does not end the
            // job; it decides further down which list is shown.
            bool saved = false;
            try {
                store->saveSnapshot2(snapshot, stop);
                saved = true;
            } catch (...) {
                logError(std::current_exception(), {{QStringLiteral("operation"), QStringLiteral("snapshot2-save")}});
                // The scan is shown, but the user must know it is not in the history.
                if (!stop.stop_requested())
                    StorageNotices::post({StorageNotice::Kind::historyNotSaved,
                                          store->filePath(JSONFileStore::snapshots2File),
                                          errorInfoOf(std::current_exception()).description});
            }
            Signpost::end("Tail.SnapshotSave");
            HistoryStage h;
            // The new snapshot is put in by hand and skipped by its id among the stored ones. With
            // new C and stored C, B, A the list is C, B, A; when the save failed and the file
            // holds B, A, it is the same.
            std::vector<StorageSnapshot2> withCurrent{snapshot};
            Signpost::begin("Tail.HistoryLoad");
            for (StorageSnapshot2& stored : store->loadSnapshots2(kHistoryLimit))
                if (stored.id != snapshot.id)
                    withCurrent.push_back(std::move(stored));
            Signpost::end("Tail.HistoryLoad");
            // This scan is compared with the one before either way; but the history shows what
            // its file holds, so a snapshot it could not keep is neither counted, drawn nor
            // projected (nor back after a restart).
            if (saved)
                h.series = withCurrent;
            else
                h.series.assign(withCurrent.begin() + 1, withCurrent.end());
            Signpost::begin("Tail.Forecast");
            h.forecast = StorageForecastEngine::forecast(h.series);
            Signpost::end("Tail.Forecast");
            // The engines look objects up by id as the knowledge base holds them.
            Signpost::Scope engines("Tail.HistoryEngines");
            const KnowledgeObjectMap objects = knowledge->objectMap();
            h.results = ScanHistory::evaluate(snapshot, withCurrent, objects, sources, preferences);
            // The evaluation above included the new snapshot. The insights are therefore made
            // again from the series the history can show.
            if (!saved)
                h.results.personalInsights = PersonalInsightsEngine::generate(h.series, objects, preferences);
            h.objects = knowledge->allObjects();
            return h;
        },
        [this](Outcome<HistoryStage> out) { tailHistory(std::move(out)); });
}

void ScanCoordinator::tailHistory(Outcome<HistoryStage> out)
{
    if (!out.ok())
        return fail(out.error);
    if (!isCurrent())
        return fail(std::make_exception_ptr(CancellationError()));
    HistoryStage& h = *out.value;
    AppState& s = *m_state;
    Signpost::begin("Publish.History");
    // Objects and snapshot are set together with the results computed from them, all in one
    // stretch on the main thread, so no screen is drawn with half of them.
    s.setCurrentKnowledgeObjects(std::move(h.objects));
    s.setLatestSnapshot2(m_snapshot);
    ScanHistoryResults& r = h.results;
    s.setCurrentInsights(std::move(r.insights));
    s.setCurrentGrowthRecords(std::move(r.growthRecords));
    s.setCurrentChangeSummary(std::move(r.changeSummary));
    s.setChangeSummaryUnavailableReason(r.changeSummaryUnavailableReason);
    s.setCurrentHotspots(std::move(r.hotspots));
    s.setCurrentForecast(std::move(h.forecast));
    s.setHistoricalSnapshots2(std::move(h.series));
    s.setPersonalInsights(std::move(r.personalInsights));
    s.setCurrentCollections(std::move(r.collections));
    Signpost::end("Publish.History");

    Signpost::begin("Tail.ScanCacheBuild");
    // Built from the state and not from the members, so it must follow the setters above; built
    // earlier, it would keep the history figures of the previous scan. An empty result just means
    // that no cache is saved.
    std::optional<ScanCache> cache = m_env.buildScanCache(s);
    Signpost::end("Tail.ScanCacheBuild");
    saveCacheAndIndex(std::move(cache));
}

// The search index of the tree is written ahead while the analyses run: it is
// hundreds of megabytes for a large tree. It becomes the index only at its place in the tail,
// dated with the scan date then in the state.
void ScanCoordinator::prepareSearchIndex()
{
    // Nothing is prepared while the setting is off. If it is switched on during the scan,
    // saveCacheAndIndex builds the index from the tree instead.
    if (!m_state->isPersistentSearchIndexEnabled())
        return;
    FileSearchIndexStore* indexStore = m_env.searchIndexStore ? m_env.searchIndexStore : &FileSearchIndexStore::shared();
    const FSNodePtr tree = m_tree;
    const std::stop_token stop = m_task.stopToken();
    // Lets the tail tell an index still being written, which it waits for, from one that was not
    // asked for.
    m_indexPreparation.started = true;
    auto slot = std::make_shared<PreparedIndexSlot>();
    m_preparedIndex = slot;
    background([indexStore, tree, stop, slot] {
                   Signpost::begin("SearchIndex.Prepare");
                   // Done outside the lock, since it can take long: end() takes the same lock on
                   // the main thread and would have to wait for it.
                   auto prepared = indexStore->prepare(*tree, stop);
                   Signpost::end("SearchIndex.Prepare");
                   std::lock_guard lock(slot->mutex);
                   if (!slot->abandoned)
                       slot->prepared = std::move(prepared);
                   return true; // an abandoned index is released right here, with its file
               },
               [this](Outcome<bool> out) { m_indexPreparation.arrive(std::move(out)); });
}

void ScanCoordinator::saveCacheAndIndex(std::optional<ScanCache> cache)
{
    // Comes back into this method once the preparation has arrived. On the second pass the outcome
    // is there, so the branch is skipped and the saving begins. The cache travels with the waiting
    // call.
    if (m_indexPreparation.started && !m_indexPreparation.outcome) {
        Signpost::begin("Tail.WaitForSearchIndex");
        m_indexPreparation.whenDone([this, cache = std::move(cache)]() mutable {
            Signpost::end("Tail.WaitForSearchIndex");
            saveCacheAndIndex(std::move(cache));
        });
        return;
    }
    JSONFileStore* store = m_env.store ? m_env.store : &JSONFileStore::shared();
    FileSearchIndexStore* indexStore = m_env.searchIndexStore ? m_env.searchIndexStore : &FileSearchIndexStore::shared();
    // The setting is read again here, as it can change during the scan. The date belongs to the
    // condition because the job dereferences it when it writes the index.
    const bool buildIndex = m_state->isPersistentSearchIndexEnabled() && m_state->lastScanDate().has_value();
    const std::optional<Date> scanDate = m_state->lastScanDate();
    const FSNodePtr tree = m_tree;
    const std::stop_token stop = m_task.stopToken();
    // Handed over whole: a prepared index that is not used removes its file.
    std::shared_ptr<FileSearchIndexStore::Prepared> prepared;
    // Taking the slot out of the member also means that end() finds none to abandon; from here the
    // job owns the prepared index.
    if (const auto slot = std::exchange(m_preparedIndex, {})) {
        std::lock_guard lock(slot->mutex);
        prepared = std::exchange(slot->prepared, {});
    }
    // Kept for the job, so that a failed preparation is logged in the same place as a failed save.
    const std::exception_ptr preparationError =
        m_indexPreparation.outcome && !m_indexPreparation.outcome->ok() ? m_indexPreparation.outcome->error : nullptr;
    background(
        [cache = std::move(cache), store, indexStore, buildIndex, scanDate, tree, stop, prepared, preparationError] {
            // Cache and index have separate handlers: a cache that cannot be written is logged and
            // the index is still saved.
            if (cache) {
                Signpost::Scope save("Tail.ScanCacheSave");
                try {
                    store->saveScanCache(*cache, stop);
                } catch (...) {
                    logError(std::current_exception(), {{QStringLiteral("operation"), QStringLiteral("cache-save")}});
                }
            }
            if (buildIndex) {
                Signpost::Scope commit("Tail.SearchIndexCommit");
                try {
                    // After a failed preparation the index is not built from the tree in a second
                    // attempt; that path is for a run without a prepared index.
                    if (preparationError)
                        std::rethrow_exception(preparationError);
                    if (prepared)
                        indexStore->commit(*prepared, *scanDate, stop);
                    else
                        indexStore->save(*tree, *scanDate, stop);
                } catch (...) {
                    logError(std::current_exception(),
                             {{QStringLiteral("operation"), QStringLiteral("search-index-save")}});
                }
            } else {
                // With the setting off, an index left by an earlier scan is removed, and a
                // prepared one is dropped with the job.
                try {
                    indexStore->remove();
                } catch (...) {
                    // An index that cannot be removed is told; the scan itself is done.
                    logError(std::current_exception(),
                             {{QStringLiteral("operation"), QStringLiteral("search-index-delete")}});
                }
            }
            return true;
        },
        [this](Outcome<bool> out) {
            // Errors of the saves were caught and logged inside the job, so the outcome fails only
            // for something thrown outside those handlers.
            if (!out.ok())
                return fail(out.error);
            tailSaved();
        });
}

void ScanCoordinator::tailSaved()
{
    if (!isCurrent())
        return fail(std::make_exception_ptr(CancellationError()));
    JSONFileStore* store = m_env.store ? m_env.store : &JSONFileStore::shared();
    background(
        [store] {
            Signpost::Scope loads("Tail.Loads");
            // Each file is read under its own handler, so one that cannot be read leaves its list
            // empty and the other is still loaded. The events are fetched here rather than
            // earlier, so that they can include what this run logged while saving.
            TailLoads l;
            try {
                l.cleanupRecords = store->loadCleanupRecords();
            } catch (...) {
                logError(std::current_exception(), {{QStringLiteral("operation"), QStringLiteral("history-load")}});
            }
            l.events = logger().events();
            try {
                l.legacySnapshots = store->loadSnapshots(kHistoryLimit);
            } catch (...) {
                logError(std::current_exception(), {{QStringLiteral("operation"), QStringLiteral("snapshots-load")}});
            }
            return l;
        },
        [this](Outcome<TailLoads> out) { tailLoaded(std::move(out)); });
}

void ScanCoordinator::tailLoaded(Outcome<TailLoads> out)
{
    if (!out.ok())
        return fail(out.error);
    if (!isCurrent())
        return fail(std::make_exception_ptr(CancellationError()));
    TailLoads& l = *out.value;
    Signpost::Scope finish("Tail.Finish");
    // Records with equal timestamps keep the order in which they were loaded, because the sorts
    // that use this are stable.
    const auto newestFirst = [](const auto& a, const auto& b) { return a.timestamp > b.timestamp; };
    std::stable_sort(l.cleanupRecords.begin(), l.cleanupRecords.end(), newestFirst);
    // Turned round without a sort, which relies on the logger returning its events from oldest to
    // newest.
    std::reverse(l.events.begin(), l.events.end());
    std::stable_sort(l.legacySnapshots.begin(), l.legacySnapshots.end(), newestFirst);
    m_state->setCleanupHistory(std::move(l.cleanupRecords));
    m_state->setDiagnosticEvents(std::move(l.events));
    m_state->setStorageSnapshots(std::move(l.legacySnapshots));
    // A cancel that came during the tail did not stop it; the results are complete.
    const bool cancelling = m_state->scanPhase().kind() == ScanPhase::Kind::cancelling;
    m_state->finishScanRun(m_runID, cancelling ? std::optional<ScanPhase>(ScanPhase::Kind::complete) : std::nullopt);
    end();
}

// ---------------------------------------------------------------- endings

void ScanCoordinator::fail(std::exception_ptr error)
{
    // A run that is no longer current writes nothing at all.
    if (!isCurrent())
        return end();
    // What a cancel leaves depends on how far the run came. After a publication the phase becomes
    // complete, because finished results are on show. Before one, with the date of an earlier scan
    // in the state, it becomes idle. With neither, the saved cache is tried.
    if (isCancellation(error)) {
        if (m_published) {
            m_state->finishScanRun(m_runID, ScanPhase(ScanPhase::Kind::complete));
            return end();
        }
        if (!m_state->lastScanDate())
            return restoreAfterEarlyCancel();
        m_state->finishScanRun(m_runID, ScanPhase(ScanPhase::Kind::idle));
        return end();
    }
    // Starting value for something thrown that is not a std::exception; the last handler leaves it
    // unchanged. A DrovenkelError is taken over as it is, so its kind is kept, while other
    // exceptions are wrapped as unknown.
    DrovenkelError failure = DrovenkelError::unknown({QStringLiteral("unknown"), 0, {}});
    try {
        std::rethrow_exception(error);
    } catch (const DrovenkelError& e) {
        failure = e;
    } catch (const std::exception& e) {
        failure = DrovenkelError::unknown(errorInfoOf(e));
    } catch (...) {
    }
    // Applies after a publication too: the published results stay in the state, but the phase
    // becomes failed.
    m_state->setLastError(failure);
    m_state->finishScanRun(m_runID, ScanPhase::failed(failure));
    end();
}

// Cancelled before anything was published and nothing earlier to show: the results of the
// last scan come back from the scan cache, when there is one young enough.
void ScanCoordinator::restoreAfterEarlyCancel()
{
    JSONFileStore* store = m_env.store ? m_env.store : &JSONFileStore::shared();
    struct Loaded {
        std::optional<ScanCache> cache;
        std::vector<StorageSnapshot2> history;
    };
    background(
        [store] {
            Loaded l;
            l.cache = store->loadScanCache(PersistencePolicy::scanCacheMaxAgeHours);
            // The history is read only together with a usable cache, as it serves to restore that
            // cache and nothing else.
            if (l.cache)
                l.history = store->loadSnapshots2(kHistoryLimit);
            return l;
        },
        [this](Outcome<Loaded> out) {
            // Tested again because a new run may have started during the load, and old results
            // must not be written over it. A missing cache or a failed load restores nothing, and
            // the run still ends as idle.
            if (isCurrent() && out.ok() && out.value->cache)
                m_env.restoreScanCache(*m_state, *out.value->cache, m_runID, std::move(out.value->history));
            m_state->finishScanRun(m_runID, ScanPhase(ScanPhase::Kind::idle));
            end();
        });
}

// Works as a member of the coordinator: members are destroyed in reverse order of declaration, so
// the data declared after it has been released when the memory is given back. Calling this in
// end() would be too early, since the data is still held there.
ScanCoordinator::GiveBackWhenGone::~GiveBackWhenGone()
{
    if (armed)
        FreedMemory::giveBack();
}

void ScanCoordinator::end()
{
    // Makes a second call harmless, so the completion function runs at most once.
    if (m_ended)
        return;
    m_ended = true;
    // The run's own data and its workers' buffers go with the coordinator.
    m_giveBackWhenGone.armed = true;
    // If the preparation is still running, the mark tells its job to drop the index itself; if it
    // has finished, the index is released here. The lock leaves no gap between the two.
    if (const auto slot = std::exchange(m_preparedIndex, {})) {
        std::lock_guard lock(slot->mutex);
        slot->abandoned = true;
        slot->prepared.reset();
    }
    // Side jobs can still arrive before the object is deleted. With the waiting calls cleared, an
    // arrival no longer continues the ended run, and whatever those calls had captured is freed.
    m_indexPreparation.waiting = {};
    m_duplicateSearch.waiting = {};
    if (m_done)
        m_done();
    // Deletion waits for the event loop, because end() is called from methods of this object that
    // are still on the call stack.
    deleteLater();
}

} // namespace drovenkel
