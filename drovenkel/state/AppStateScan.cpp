/*
 * Controls the life of a folder scan, the deletion of the analysis caches, the remembered scan
 * folder and the analyses of virtual machines. startScan stores root, run id and task, then hands
 * over to the pipeline service; finishScanRun closes the run if its id is still the active one.
 * The remembered folder is what links scans to virtual machines: an analysis gets folder access
 * when the stored folder and the last scanned root are the same path. Deleting the caches cancels
 * running work first, removes the stored caches in the background and then resets the results in
 * memory, unless a new scan has begun meanwhile.
 */
#include "state/AppState.h"

#include "analysis/vm/VMInventory.h"
#include "platform/ErrorInfo.h"
#include "platform/PathNormalization.h"
#include "platform/SettingsStore.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <sys/stat.h>

namespace drovenkel {

namespace {
// Shared by saving, resolving and reading the remembered folder; all three have to use the same
// key.
constexpr const char* kBookmarkKey = "drovenkel.lastScanBookmark";
}

// ---------------------------------------------------------------- scan runs

void AppState::startScan(const QUrl& folder)
{
    if (isScanning())
        return;
    // A handle can be left although no scan counts as running. It is signalled before setScanTask
    // below replaces it, since afterwards it could no longer be reached from here.
    if (m_scanTask)
        m_scanTask->cancel();
    // The candidates of a near-duplicate search belong to the tree the scan replaces.
    cancelFuzzyDuplicateSearch();
    const QUuid runID = newUuid();
    // Root and id are set before anything can fail: finishScanRun compares the id and names this
    // root as the failed one, even when the run ends a few lines further down.
    setActiveScanRoot(folder);
    setActiveScanRunID(runID);
    setLastError(std::nullopt);
    setFailedScan(std::nullopt);
    setIsSkippedDirectoriesBannerDismissed(false);
    // What earlier browser clean-ups did belongs to the results this scan replaces.
    setBrowserCleanupResults({});
    setScanPhase(ScanPhase::Kind::scanning);

    // Only the store build asks for access to the chosen folder.
    const bool accessStarted = m_services.isDirectBuild ? false : startAccessingFolder(folder);
    const TaskHandle task = TaskHandle::create();
    setScanTask(task);

    // Access is stopped once, after the pipeline returned; the callback holds what it needs
    // itself, so it stays safe should the run outlive the state.
    auto finished = [stop = stopAccessingFolder, folder, accessStarted,
                     stopped = std::make_shared<bool>(false)] {
        // The flag sits behind a shared pointer because the callback may be copied: once one copy
        // has run, the others see true and return. If no access was started, there is nothing to
        // give back and stop is not called.
        if (!accessStarted || *stopped)
            return;
        *stopped = true;
        stop(folder);
    };
    if (!m_services.runScan) {
        // No pipeline in this build: the run fails openly, with the reason where a failed scan shows it.
        const ErrorInfo reason = ServiceUnavailableError(QStringLiteral("ScanCoordinator")).info();
        // The reason is stored twice, as the last error and inside the failed phase. finishScanRun
        // then clears root, id and task, so the next startScan is not blocked by this attempt.
        setLastError(DrovenkelError::unknown(reason));
        finishScanRun(runID, ScanPhase::failed(DrovenkelError::unknown(reason)));
        finished();
        return;
    }
    // From here the pipeline works on the state directly. It needs the run id to close its run
    // through finishScanRun and has to call finished so that folder access ends.
    m_services.runScan(*this, folder, runID, task, finished);
}

void AppState::cancelScan()
{
    if (!isScanning())
        return;
    // A second cancel changes nothing; the first has already signalled the task.
    if (m_scanPhase.kind() == ScanPhase::Kind::cancelling)
        return;
    // Unlike the other cancel methods this one keeps the run id and the handle. The run remains
    // the current one and ends through finishScanRun, which lets it set the final phase.
    setScanPhase(ScanPhase::Kind::cancelling);
    if (m_scanTask)
        m_scanTask->cancel();
}

void AppState::finishScanRun(std::optional<QUuid> runID, std::optional<ScanPhase> phase)
{
    // An id that does not match belongs to a run that was replaced or wiped, and its end must not
    // touch the present one. Calling without an id closes whatever run is active.
    if (!isCurrentScanRun(runID))
        return;
    if (phase && phase->kind() == ScanPhase::Kind::failed) {
        // A run publishes with the phase `complete`; one that fails before leaves the earlier
        // results on screen, which stay named as such.
        const bool published = m_scanPhase.kind() == ScanPhase::Kind::complete;
        // Needs the phase from before the change, so it must come ahead of setScanPhase. Second
        // value: failing while still scanning with an earlier scan date gives true, as old results
        // are on screen; failing after complete gives false; without an earlier scan it is false
        // too.
        setFailedScan(FailedScan{m_activeScanRoot.value_or(QUrl()), !published && m_lastScanDate.has_value()});
    }
    if (phase)
        setScanPhase(*phase);
    // A missing phase leaves the present one untouched; the task, the root and the id are cleared
    // either way.
    if (m_scanTask)
        setScanTask(std::nullopt);
    setActiveScanRoot(std::nullopt);
    setActiveScanRunID(std::nullopt);
}

bool AppState::isCurrentScanRun(std::optional<QUuid> runID) const
{
    // No id means the caller does not tie itself to a run and is let through. With an id given,
    // the answer is false as soon as no run is active.
    if (!runID)
        return true;
    return m_activeScanRunID && *m_activeScanRunID == *runID;
}

// The running scan, the virtual machine analysis and both searches are stopped first, so none of
// them publishes into a state that is about to be emptied. Calls done at the end on both paths of
// the callback, also when some caches could not be removed.
void AppState::deleteAnalysisCache(std::function<void()> done)
{
    if (m_scanTask)
        m_scanTask->cancel();
    setScanTask(std::nullopt);
    setActiveScanRoot(std::nullopt);
    // Without an active id, a late finishScanRun from the cancelled scan is ignored. An id found
    // in the callback must therefore come from a scan started after this line.
    setActiveScanRunID(std::nullopt);
    cancelVMAnalysis();
    cancelFuzzyDuplicateSearch();
    if (m_searchTask)
        m_searchTask->cancel();
    setSearchTask(std::nullopt);
    setIsComputingSearch(false);

    setIsDeletingAnalysisCache(true);
    const AppServices services = m_services;
    runInBackground(
        this,
        [services] {
            // Every cache is tried; each one that stays is named, so nothing is reported as
            // deleted that was not. The in-memory reset happens in any case.
            QStringList failures;
            // A function that is not set is passed over and does not count as a failure. An
            // exception from one does not keep the next from being tried.
            for (const auto& remove : {services.deleteScanCache, services.deleteHashCache, services.deleteSearchIndex}) {
                if (!remove)
                    continue;
                try {
                    remove();
                } catch (...) {
                    const ErrorInfo info = errorInfoOf(std::current_exception());
                    // The domain stands in for an empty description, so that each failure leaves
                    // something readable in the list.
                    failures << (info.description.isEmpty() ? info.domain : info.description);
                }
            }
            return failures;
        },
        [this, done](Outcome<QStringList> outcome) {
            // An empty list means that no removal reported a failure. The second branch covers an
            // exception outside the inner try and turns it into a single entry.
            setAnalysisCacheDeletionFailures(outcome.ok() ? *outcome.value : QStringList{errorInfoOf(outcome.error).description});
            setIsDeletingAnalysisCache(false);
            // A scan started while the files were being deleted owns the results now; wiping
            // them (and its phase) would leave it with nothing to show when it ends.
            if (m_activeScanRunID) {
                if (done)
                    done();
                return;
            }
            // From here on the state looks as if nothing had been scanned, even where a cache file
            // could not be removed. A new result field filled by a scan needs its reset in this
            // block, or it would outlive the deletion.
            setStorageSources({});
            setRecommendations({});
            setDuplicateGroups({});
            setFuzzyDuplicateGroups({});
            setFuzzySearchCandidates({});
            setExactDuplicateHashes({});
            setSoftwareUpdates({});
            setSoftwareUpdatesStatus({});
            setProjectFinds({});
            setCategoryResults({});
            setLargeFiles({});
            setForgottenFiles({});
            setStorageMapRootNodes({});
            setScanRootNode({});
            // Resets the search text, the hits and the mark that a search ran, because the hits
            // point into the tree dropped just above.
            clearSearch();
            setMovedSinceScan({});
            setJunkStatuses({});
            setJunkCategories({});
            setInstalledApps({});
            setInstalledAppsHadAccessErrors(false);
            setInstalledAppsStatus({});
            setHomebrewStatus({});
            setHomebrewPackages({});
            setBrowserStatus({});
            setBrowserEntries({});
            setBrowserCleanupResults({});
            setDownloadEntries({});
            setVmEntries({});
            setVmInventory(VMInventory::empty());
            setVmDetailResults({});
            setIsVMInventoryAnalyzed(false);
            setAppRemnants({});
            setAppRemnantsStatus({});
            setTotalDiskCapacity(0);
            setAvailableDiskSpace(0);
            setTrashSize(0);
            setCloudPlaceholderCount(0);
            setCloudPlaceholderLogicalBytes(0);
            setSkippedDirectories({});
            // finishScanRun takes this date as the sign that earlier results exist. Left in place,
            // a failing next scan would claim old results that are gone.
            setLastScanDate(std::nullopt);
            setLastScanRoot(std::nullopt);
            setCacheDate(std::nullopt);
            setCurrentObservations({});
            setCurrentResolutions({});
            setCurrentCoverage(std::nullopt);
            setFailedScan(std::nullopt);
            // The phase changes last, so that code reacting to idle finds the results already
            // emptied.
            setScanPhase(ScanPhase::Kind::idle);
            if (done)
                done();
        });
}

void AppState::cancelVMAnalysis()
{
    // The callbacks of a cancelled analysis return without touching anything, so handle, flag and
    // error have to be reset here.
    if (m_vmAnalysisTask)
        m_vmAnalysisTask->cancel();
    setVmAnalysisTask(std::nullopt);
    setIsAnalyzingVMs(false);
    setVmAnalysisError(std::nullopt);
}

void AppState::cancelVMAnalysis(VMAnalysisKind kind)
{
    // The kind has a meaning only while a handle is stored. Example: with a detail analysis
    // running, cancelling the inventory kind does nothing.
    if (m_vmAnalysisTask && m_vmAnalysisKind == kind)
        cancelVMAnalysis();
}

// ---------------------------------------------------------------- chosen folders

void AppState::chooseFolderAndScan(const QUrl& chosenFolder)
{
    // Stored before the scan starts, so that by the time results are in, makeVMScopedAccess finds
    // the same folder in the settings.
    saveScanBookmark(chosenFolder, m_defaults);
    startScan(chosenFolder);
}

void AppState::chooseBackgroundScanFolder(const QUrl& chosenFolder)
{
    saveScanBookmark(chosenFolder, m_defaults);
}

// The stored grant for a chosen folder is its path; a folder that no longer exists cannot be
// resolved, and its entry is removed.
std::optional<QUrl> AppState::resolveLastScanBookmark(SettingsStore& defaults)
{
    const auto data = defaults.dataValue(QString::fromLatin1(kBookmarkKey));
    if (!data)
        return std::nullopt;
    // The path's own bytes: a folder named with bytes that are not UTF-8 resolves as itself.
    const QByteArray& path = *data;
    struct stat st {};
    // Any failure of stat counts, not just a missing folder, and so do an empty entry, a relative
    // path and a path to a file. stat follows symbolic links, so a link to a folder passes.
    if (!path.startsWith('/') || ::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        defaults.remove(QString::fromLatin1(kBookmarkKey));
        return std::nullopt;
    }
    return fileUrlFromNativePath(path);
}

std::optional<QString> AppState::storedScanBookmarkPath(const SettingsStore& defaults)
{
    // Reads the entry without looking at the disk and without removing it, in contrast to
    // resolveLastScanBookmark. The path returned may belong to a folder that is gone.
    const auto data = defaults.dataValue(QString::fromLatin1(kBookmarkKey));
    if (!data || data->isEmpty())
        return std::nullopt;
    return storedPath(*data);
}

void AppState::saveScanBookmark(const QUrl& folder, SettingsStore& defaults)
{
    // A URL that is not a local file is ignored, and the folder stored earlier stays.
    if (!folder.isLocalFile())
        return;
    defaults.setData(QString::fromLatin1(kBookmarkKey), nativePathFromFileUrl(folder));
}

// ---------------------------------------------------------------- virtual machines

std::optional<VMScopedAccess> AppState::makeVMScopedAccess() const
{
    if (!m_lastScanRoot)
        return std::nullopt;
    // Resolving can remove a stale entry from the settings, even though this method is const.
    const auto bookmarked = resolveLastScanBookmark(m_defaults);
    if (!bookmarked)
        return std::nullopt;
    // One path form on both sides: "." and ".." resolved, no trailing slash.
    if (standardizedPath(filePathOf(*bookmarked)) != standardizedPath(filePathOf(*m_lastScanRoot)))
        return std::nullopt;
    const QUrl root = *bookmarked;
    // Copied together with the root into the returned object, so the worker can start and stop
    // access without going through the state.
    auto start = startAccessingFolder;
    auto stop = stopAccessingFolder;
    return VMScopedAccess{root, [start, root] { return start(root); }, [stop, root] { stop(root); }};
}

void AppState::analyzeVMInventory()
{
    // A running analysis of either kind is left alone, and an empty inventory gives nothing to
    // analyse.
    if (!m_isAnalyzingVMs && !m_vmInventory.machines.empty()) {
        if (auto access = makeVMScopedAccess()) {
            setIsAnalyzingVMs(true);
            setVmAnalysisError(std::nullopt);
            const TaskHandle task = TaskHandle::create();
            // Set ahead of the handle, because cancelVMAnalysis(kind) trusts the kind as soon as a
            // handle is there.
            m_vmAnalysisKind = VMAnalysisKind::inventory;
            setVmAnalysisTask(task);
            auto analyze = m_services.analyzeVMs;
            const VMInventory inventory = m_vmInventory;
            QElapsedTimer timer;
            timer.start();
            runInBackground(
                this,
                [analyze, inventory, access = *access, task]() -> VMInventory {
                    if (!analyze)
                        throw ServiceUnavailableError(QStringLiteral("VMDetailCoordinator"));
                    return analyze(inventory, access, task);
                },
                [this, task, timer](Outcome<VMInventory> out) {
                    // The flag and the handle may already belong to a detail analysis that took
                    // over, so a cancelled run leaves them alone.
                    if (task.isCancelled())
                        return;
                    if (out.ok()) {
                        setVmInventory(*out.value);
                        // The entries are derived from the same machines as the inventory just
                        // set, which keeps the two lists in step.
                        setVmEntries(VMEntry::entriesFromMachines(out.value->machines));
                        setIsVMInventoryAnalyzed(true);
                    } else {
                        // Each failure is shown as this one error, a missing service included; the
                        // previous inventory stays.
                        setVmAnalysisError(VMDetailAnalysisError::scopeUnavailable);
                    }
                    setIsAnalyzingVMs(false);
                    if (m_vmAnalysisTask)
                        setVmAnalysisTask(std::nullopt);
                    if (out.ok() && m_services.logInfo)
                        m_services.logInfo(QStringLiteral("VM-Basisanalyse abgeschlossen"),
                                           QStringLiteral("VMDetailCoordinator"),
                                           {{QStringLiteral("ms"), QString::number(timer.elapsed())},
                                            {QStringLiteral("maschinen"),
                                             QString::number(m_vmInventory.machines.size())}});
                });
            return;
        }
    }
    // Reached when an analysis runs already, when there are no machines, or when access was not
    // granted. Of these, just the lack of a scanned root sets an error.
    if (!m_lastScanRoot)
        setVmAnalysisError(VMDetailAnalysisError::missingScope);
}

void AppState::analyzeVMDetail(const VirtualMachine& machine)
{
    // Checked before a running analysis is stopped, so a request without access sets an error but
    // does not cost the user the work in progress.
    const auto access = makeVMScopedAccess();
    if (!access) {
        setVmAnalysisError(VMDetailAnalysisError::missingScope);
        return;
    }
    // A detail request takes over from whatever analysis is running, whereas analyzeVMInventory
    // gives way. The old callback then sees its cancelled task and stays silent.
    if (m_isAnalyzingVMs) {
        if (m_vmAnalysisTask)
            m_vmAnalysisTask->cancel();
        setVmAnalysisTask(std::nullopt);
        setIsAnalyzingVMs(false);
    }
    setIsAnalyzingVMs(true);
    setVmAnalysisError(std::nullopt);
    const TaskHandle task = TaskHandle::create();
    m_vmAnalysisKind = VMAnalysisKind::detail;
    setVmAnalysisTask(task);
    auto analyze = m_services.analyzeVMDetail;
    QElapsedTimer timer;
    timer.start();
    // Copied now because machine is a reference and the callback runs after this method has
    // returned.
    const VMIdentity id = machine.id;
    const QString provider = rawValue(machine.provider);
    runInBackground(
        this,
        [analyze, machine, access = *access, task]() -> VMDetailAnalysis {
            // Thrown as the error value itself, so the handler in the callback receives it
            // unchanged and shows it instead of the general one.
            if (!analyze)
                throw VMDetailAnalysisError::unsupportedProvider;
            return analyze(machine, access, task);
        },
        [this, task, timer, id, provider](Outcome<VMDetailAnalysis> out) {
            if (task.isCancelled())
                return;
            if (out.ok()) {
                modifyVmDetailResults([&](VMDetailMap& map) { map.insert(id, out.value->machine); });
                setIsAnalyzingVMs(false);
                if (m_vmAnalysisTask)
                    setVmAnalysisTask(std::nullopt);
                if (m_services.logInfo)
                    m_services.logInfo(QStringLiteral("VM-Detailanalyse abgeschlossen"),
                                       QStringLiteral("VMDetailCoordinator"),
                                       {{QStringLiteral("provider"), provider},
                                        {QStringLiteral("cache"), out.value->cacheHit ? QStringLiteral("hit")
                                                                                      : QStringLiteral("miss")},
                                        {QStringLiteral("ms"), QString::number(timer.elapsed())}});
                return;
            }
            // Stays in force for exceptions of other types; a VMDetailAnalysisError replaces it
            // with its own value.
            VMDetailAnalysisError error = VMDetailAnalysisError::scopeUnavailable;
            try {
                std::rethrow_exception(out.error);
            } catch (VMDetailAnalysisError e) {
                error = e;
            } catch (...) {
            }
            setVmAnalysisError(error);
            setIsAnalyzingVMs(false);
            if (m_vmAnalysisTask)
                setVmAnalysisTask(std::nullopt);
            if (m_services.logWarning)
                m_services.logWarning(QStringLiteral("VM-Detailanalyse nicht verfügbar"),
                                      QStringLiteral("VMDetailCoordinator"), {{QStringLiteral("provider"), provider}});
        });
}

} // namespace drovenkel
