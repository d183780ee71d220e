#pragma once

#include "core/FSNode.h"
#include "knowledge/Recommendation.h"
#include "core/ScanRunMetrics.h"
#include "core/SkippedDirectory.h"
#include "core/StorageSource.h"
#include "core/VolumeIdentity.h"
#include "history/StorageSnapshot2.h"
#include "persistence/FileSearchIndexStore.h"
#include "persistence/ScanCache.h"
#include "pipeline/AnyScanAnalysisPhase.h"
#include "pipeline/DuplicateStage.h"
#include "pipeline/ScanAnalysisResults.h"
#include "platform/Date.h"
#include "platform/FileSystemCapacity.h"
#include "scan/ScanEngine.h"
#include "state/TaskHandle.h"

#include <QElapsedTimer>
#include <QSet>
#include <QObject>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace drovenkel {

class AppState;
class JSONFileStore;
class KnowledgeBase;
class SourceMapper;

// Runs one scan of one folder from start to finish and writes every result into the state:
// the walk, the storage sources, the recommendations and the tree projections, published at
// once (the phase becomes `complete`); then, behind the finished view, the duplicate search,
// the deeper analyses, a second publication, and the snapshot, history and caches.
//
// The coordinator lives on the main thread and leaves it only for the services it waits for,
// which run on the thread pool. Every write into the state first checks that the run is
// still the current one, so a superseded run changes nothing. Cancellation and errors end
// in the state, never in the caller.
class ScanCoordinator : public QObject {
    Q_OBJECT
public:
    // What the run uses besides the state; every empty field means the application's own.
    struct Environment {
        ScanEngine::Environment engine;
        SourceMapper* sourceMapper = nullptr;
        KnowledgeBase* knowledgeBase = nullptr;
        JSONFileStore* store = nullptr;
        FileSearchIndexStore* searchIndexStore = nullptr;
        std::function<std::vector<AnyScanAnalysisPhase>()> coreProjectionPhases;
        std::function<std::vector<AnyScanAnalysisPhase>()> deepAnalysisPhases;
        std::function<FileSystemCapacity(const QString& path)> fileSystemCapacity;
        std::function<VolumeIdentity(const QUrl& url)> volumeIdentity;
        // The duplicate stage; its hash-cache functions default to the store's.
        DuplicateStage::Dependencies duplicates;
        std::optional<bool> isDirectBuild;
        // Awaited once, right after the first publication, off the main thread. A failure
        // other than cancellation is logged and the run goes on.
        std::function<void(std::stop_token)> beforePostScanAnalysis;
        // Whether the duplicate search starts right after the walk, beside the first group of
        // phases (its results are still published after the first publication, and the hash
        // cache is saved only then). Default: where there are at least four processors, so
        // that the first results are not slowed down on a small machine.
        std::optional<bool> searchDuplicatesEarly;
        // The scan cache of the state's results (none without a completed scan), and its
        // restore after a cancellation before anything was published. Default: the state's
        // own builder and restorer.
        std::function<std::optional<ScanCache>(const AppState&)> buildScanCache;
        std::function<bool(AppState&, const ScanCache&, std::optional<QUuid> runID, std::vector<StorageSnapshot2> history)>
            restoreScanCache;
    };

    static constexpr const char* kComponent = "ScanCoordinator";
    static constexpr qint64 kCoreGroupBudgetMs = 5000;
    static constexpr int kHistoryLimit = 90;

    ScanCoordinator();
    explicit ScanCoordinator(Environment environment);
    ~ScanCoordinator() override;

    // Starts the run of `root` for the run `runID` and returns at once. `task` is the state's
    // handle of the run (its cancellation stops the work). The coordinator becomes a child of
    // the state and deletes itself when the run is over, after calling `done` (main thread).
    void run(const QUrl& root, AppState& state, std::optional<QUuid> runID, TaskHandle task,
             std::function<void()> done = {});

    // The metric of the tree-projection group: its time, the sum of its phases' item counts
    // and the group budget.
    static ScanPhaseMetric coreGroupMetric(qint64 durationMs, const std::vector<ScanPhaseMetric>& phaseMetrics);

    // The root's children that hold space, largest first (equal sizes keep their order).
    static std::vector<FSNodePtr> storageMapRootNodes(const FSNodePtr& root);

private:
    // Where the program writes its own files: its data and settings folders and the stores'.
    QSet<QString> ownFolders() const;

    struct Mailbox;
    struct CoreStage;
    struct HistoryStage;
    struct TailLoads;
    struct ResolutionStage;

    // Runs `work` on the thread pool and `then` with its outcome on the main thread, in
    // order with the progress reports; nothing runs when the coordinator is gone by then.
    template <typename Work, typename Then>
    void background(Work work, Then then);

    bool isCurrent() const;
    bool isCancelled() const { return m_task.isCancelled(); }

    void clearPreviousResults();
    void startWalk();
    void applyProgress(const ScanProgress& report);
    void walkFinished(Outcome<ScanEngine::ScanResult> outcome);
    void coreFinished(Outcome<CoreStage> outcome);
    bool publishFirst();
    void markLaterResultsUnchecked();
    void afterFirstPublication();
    void startDuplicates();
    void startDuplicateSearch();
    DuplicateStage::Dependencies duplicateDependencies() const;
    void duplicatesFinished(Outcome<DuplicateStage::Result> outcome);
    void deepFinished(Outcome<ScanAnalysisResults> outcome);
    bool publishSecond();
    void publishCommon();
    void startTail();
    void tailResolved(Outcome<ResolutionStage> outcome);
    void tailHistory(Outcome<HistoryStage> outcome);
    void prepareSearchIndex();
    void saveCacheAndIndex(std::optional<ScanCache> cache);
    void tailSaved();
    void tailLoaded(Outcome<TailLoads> outcome);

    void fail(std::exception_ptr error);
    void restoreAfterEarlyCancel();
    void end();

    ScanRunMetrics runMetrics() const;
    static void logInfo(const QString& message, const LogContext& context);
    // Logged from the thread pool too: touches nothing of the coordinator.
    static void logError(const std::exception_ptr& error, const LogContext& context);

    // Gives the freed memory back once every other member is gone, the tree of the previous
    // scan long before: members are destroyed in reverse order, so this one must stay first.
    struct GiveBackWhenGone {
        bool armed = false;
        GiveBackWhenGone() = default;
        GiveBackWhenGone(const GiveBackWhenGone&) = delete;
        GiveBackWhenGone& operator=(const GiveBackWhenGone&) = delete;
        ~GiveBackWhenGone();
    };
    GiveBackWhenGone m_giveBackWhenGone;

    Environment m_env;
    std::shared_ptr<Mailbox> m_mailbox;
    AppState* m_state = nullptr;
    QUrl m_root;
    std::optional<QUrl> m_previousRoot; // the folder whose results the state held at the start
    std::optional<QUuid> m_runID;
    TaskHandle m_task = TaskHandle::create();
    std::function<void()> m_done;
    bool m_walkReturned = false;
    bool m_published = false;
    bool m_ended = false;

    Date m_startedAt;
    QElapsedTimer m_runTimer;
    QElapsedTimer m_stepTimer;
    std::vector<ScanPhaseMetric> m_metrics;

    FSNodePtr m_tree;
    std::vector<SkippedDirectory> m_skipped;
    qint64 m_trashSize = 0;
    std::vector<StorageSource> m_sources;
    std::vector<Recommendation> m_recommendations;
    ScanAnalysisResults m_core;
    ScanAnalysisResults m_deep;
    FileSystemCapacity m_capacity;
    VolumeIdentity m_volume;
    std::optional<QString> m_volumeID;
    qint64 m_cloudCount = 0;
    qint64 m_cloudBytes = 0;
    std::vector<FSNodePtr> m_storageMap;
    std::vector<DuplicateGroup> m_duplicateGroups;
    QSet<QString> m_installedBundleIDs;
    std::optional<SourceStatus> m_installedBundleIDsStatus;
    StorageSnapshot2 m_snapshot;

    // Work started in the background that a later step of the run may have to wait for: its
    // outcome once it is there, and the step that waits for it meanwhile.
    template <typename T>
    struct Awaited {
        bool started = false;
        std::optional<Outcome<T>> outcome;
        std::function<void()> waiting;

        // Runs `next` now when the work was never started or is done, else once it is.
        void whenDone(std::function<void()> next)
        {
            if (!started || outcome)
                next();
            else
                waiting = std::move(next);
        }
        void arrive(Outcome<T> out)
        {
            outcome = std::move(out);
            if (auto next = std::exchange(waiting, {}))
                next();
        }
    };

    // The index written ahead, held where the worker leaves it: a run that ends gives it up at
    // once (its file is removed then, or by the worker that finishes later), never only when
    // the coordinator is finally deleted or a queued event is handled.
    struct PreparedIndexSlot;
    std::shared_ptr<PreparedIndexSlot> m_preparedIndex;
    Awaited<bool> m_indexPreparation;

    // The duplicate search, started early or after the first publication; its outcome waits
    // here until the run is ready for it.
    Awaited<DuplicateStage::Result> m_duplicateSearch;
};

} // namespace drovenkel
