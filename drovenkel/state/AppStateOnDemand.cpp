/*
 * Runs the analyses a user starts by hand: mail, device backups, general backups and application
 * updates. A start method stores a new run id and a task handle on the state, copies the services
 * and inputs it needs, and hands the work to runInBackground. The completion callback compares its
 * own run id with the stored one before it publishes results, so an outcome that arrives late
 * cannot overwrite a newer run. The cancel methods therefore clear the stored id, signal the task
 * and put the state back themselves, without waiting for the worker. Mail and device backups share
 * one template driven by a table of member pointers, while the other two spell the steps out.
 */
#include "state/AppState.h"

#include "core/CancellationError.h"
#include "core/OnDemandAnalysisError.h"
#include "platform/SettingsStore.h"
#include "platform/UuidText.h"

namespace drovenkel {

// A Time Machine check that took place decides alone: no error means true. Otherwise the remaining
// sources decide, and one that was denied, timed out, failed or was not checked makes the answer
// false, even beside sources that could be read. An empty list gives false.
bool BackupScanResults::ranABackupCheck() const
{
    if (timeMachineChecked)
        return !timeMachine.error;
    bool lookedAt = false;
    for (const BackupSourceState& s : sources) {
        // These two say nothing about other backup tools, so they neither help nor spoil the
        // answer here. Example: Time Machine notChecked plus one other source available skips the
        // first, sets lookedAt for the second and returns true.
        if (s.source == QLatin1String(BackupSourceState::kTimeMachine)
            || s.source == QLatin1String(BackupSourceState::kLocalSnapshots))
            continue;
        switch (s.status.kind) {
        case SourceStatus::Kind::available: lookedAt = true; break;
        case SourceStatus::Kind::accessDenied:
        case SourceStatus::Kind::timedOut:
        case SourceStatus::Kind::failed:
        case SourceStatus::Kind::notChecked: return false;
        // The remaining kinds are neutral: they do not veto, but a list made up of them alone
        // still returns false because lookedAt was not set.
        default: break;
        }
    }
    return lookedAt;
}

namespace {

// The stored acknowledgement is found by this exact text. Under a changed key the earlier value is
// no longer read, and the user counts as not having acknowledged.
constexpr const char* kUpdatePrivacyKey = "drovenkel.updatePrivacyAcknowledged";

// The state a failed on-demand scan ends in: its own error, else a read failure.
OnDemandAnalysisState failedState(const std::exception_ptr& error)
{
    // Rethrowing is the way to get at the type behind an exception_ptr. The pointer must not be
    // null, so call this for an outcome that failed, not for one that is ok.
    try {
        std::rethrow_exception(error);
    } catch (const OnDemandAnalysisError& e) {
        return OnDemandAnalysisState::failed(e);
    } catch (...) {
        return OnDemandAnalysisState::failed(OnDemandAnalysisError::Kind::readFailed);
    }
}

// Has the same precondition as failedState: a non-null pointer. startOnDemand tests out.ok()
// first, and short-circuit evaluation keeps a successful outcome from reaching this call.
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

// Stores a finished analysis' result; returns the number of entries it holds.
size_t publish(AppState& state, MailScanResult result)
{
    // The size is read before the entries are moved out, because a moved-from list no longer has a
    // dependable count.
    const size_t count = result.entries.size();
    state.setMailStatus(std::move(result.status));
    state.setMailEntries(std::move(result.entries));
    return count;
}

size_t publish(AppState& state, IOSBackupScanResult result)
{
    const size_t count = result.entries.size();
    state.setIosBackupSourceStatus(std::move(result.status));
    state.setIosBackupEntries(std::move(result.entries));
    return count;
}

} // namespace

// Mail and device backups follow one pattern: one run at a time, a fresh run id, and only the
// current run writes its outcome. The fields of each are reached through these accessors.
namespace {

// Collects the getters, setters and texts that differ between two otherwise equal analyses. Result
// appears in no field; it ties a table to the scan type, so startOnDemand accepts a table and a
// scan only when both name the same result.
template <typename Result, typename List>
struct OnDemandFields {
    const OnDemandAnalysisState& (AppState::*state)() const;
    void (AppState::*setState)(OnDemandAnalysisState);
    const AppState::OptionalUuid& (AppState::*runID)() const;
    void (AppState::*setRunID)(AppState::OptionalUuid);
    const AppState::OptionalTask& (AppState::*task)() const;
    void (AppState::*setTask)(AppState::OptionalTask);
    const List& (AppState::*entries)() const;
    void (AppState::*setLastAnalyzedAt)(AppState::OptionalDate);
    const char* scannerName;
    const char* logMessage;
    const char* logKey;
};

// After a cancel or an empty outcome the screen shows what it had before.
template <typename Result, typename List>
OnDemandAnalysisState restingState(const AppState& s, const OnDemandFields<Result, List>& f)
{
    // The entries still held decide, not the state before the run. With 3 entries from an earlier
    // run the state becomes complete; with none it becomes idle, even if the run before had
    // failed.
    return (s.*f.entries)().empty() ? OnDemandAnalysisState::Kind::idle : OnDemandAnalysisState::Kind::complete;
}

using OnDemandLog = std::function<void(const QString& message, const LogContext& context)>;

// Starts one run and returns at once. The outcome takes one of three ways in the callback:
// published and complete, back to the resting state after a cancel, or failed with an error. Each
// of them drops the task handle, and the run id stays until the next start or cancel.
template <typename Result, typename List>
void startOnDemand(AppState& s, const OnDemandFields<Result, List>& f, std::function<Result(const TaskHandle&)> scan,
                   OnDemandLog log)
{
    // Just the running state blocks a start. From idle, complete or failed a new run may begin, so
    // a failed analysis can be tried again directly.
    if ((s.*f.state)().kind() == OnDemandAnalysisState::Kind::running)
        return;
    const QUuid runID = newUuid();
    (s.*f.setRunID)(runID);
    (s.*f.setState)(OnDemandAnalysisState::Kind::running);
    const TaskHandle task = TaskHandle::create();
    (s.*f.setTask)(task);
    runInBackground(
        &s,
        [scan, task, name = QString::fromLatin1(f.scannerName)] {
            // Thrown inside the worker rather than checked before the start, so a missing scanner
            // arrives as a failed outcome and takes the same path as a scan that broke off.
            if (!scan)
                throw ServiceUnavailableError(name);
            auto result = scan(task);
            // A scan may return normally although it was cancelled, perhaps with part of its
            // entries. Turning that into a CancellationError keeps such a result from being
            // published.
            if (task.isCancelled())
                throw CancellationError();
            return result;
        },
        [&s, f, runID, task, log](auto out) {
            // Example: run A is cancelled, which empties the id, then run B starts and stores its
            // own. When A's callback arrives, the stored id is B's, so it returns here and leaves
            // B's state and task handle alone.
            if (!(s.*f.runID)() || *(s.*f.runID)() != runID)
                return;
            if (out.ok() && !task.isCancelled()) {
                // Entries and source status are written before the state turns complete, so code
                // that reacts to complete finds the new list rather than the old one.
                const auto count = publish(s, std::move(*out.value));
                (s.*f.setLastAnalyzedAt)(Date::now());
                (s.*f.setState)(OnDemandAnalysisState::Kind::complete);
                (s.*f.setTask)(std::nullopt);
                log(QString::fromUtf8(f.logMessage), {{QString::fromLatin1(f.logKey), QString::number(count)}});
            } else if (out.ok() || task.isCancelled() || isCancellation(out.error)) {
                (s.*f.setState)(restingState(s, f));
                (s.*f.setTask)(std::nullopt);
            } else {
                (s.*f.setState)(failedState(out.error));
                (s.*f.setTask)(std::nullopt);
            }
        });
}

// Can also be called with no run active: the id and the handle are then already empty, but the
// state is still recomputed, which turns a shown failure into idle or complete.
template <typename Result, typename List>
void cancelOnDemand(AppState& s, const OnDemandFields<Result, List>& f)
{
    (s.*f.setRunID)(std::nullopt);
    // The reference points at the optional inside the state, so the signal has to go out before
    // setTask empties it; afterwards there would be no handle left to cancel.
    if (const auto& task = (s.*f.task)())
        task->cancel();
    (s.*f.setTask)(std::nullopt);
    (s.*f.setState)(restingState(s, f));
}

// Filled by position, so the order must follow OnDemandFields. The three texts at the end share
// one type, and the compiler would not notice if two were swapped: scanner name for the error, log
// message, then the key under which the entry count is logged.
const OnDemandFields<MailScanResult, AppState::MailEntryList> kMailFields{
    &AppState::mailAnalysisState, &AppState::setMailAnalysisState, &AppState::mailAnalysisRunID,
    &AppState::setMailAnalysisRunID, &AppState::mailAnalysisTask, &AppState::setMailAnalysisTask,
    &AppState::mailEntries, &AppState::setMailLastAnalyzedAt,
    "MailScanner", "Manuelle Mail-Analyse abgeschlossen", "clients"};

const OnDemandFields<IOSBackupScanResult, AppState::IOSBackupList> kIOSBackupFields{
    &AppState::iosBackupAnalysisState, &AppState::setIosBackupAnalysisState, &AppState::iosBackupAnalysisRunID,
    &AppState::setIosBackupAnalysisRunID, &AppState::iosBackupAnalysisTask, &AppState::setIosBackupAnalysisTask,
    &AppState::iosBackupEntries, &AppState::setIosBackupLastAnalyzedAt,
    "IOSBackupScanner", "Manuelle iOS-Backup-Analyse abgeschlossen", "backups"};

} // namespace

void AppState::startMailAnalysis(MailScanOperation scan)
{
    // Outside the direct build the caller has to bring its own scan; without one the call ends
    // here and the state stays as it was.
    if (!m_services.isDirectBuild && !scan)
        return;
    // A scan passed in takes precedence over the configured service. If both are empty, the empty
    // function still goes in, and the worker reports it as unavailable.
    startOnDemand(*this, kMailFields, scan ? std::move(scan) : MailScanOperation(m_services.mailScan),
                  [this](const QString& message, const LogContext& context) { logInfo(message, context); });
}

void AppState::cancelMailAnalysis()
{
    cancelOnDemand(*this, kMailFields);
}

void AppState::startIOSBackupAnalysis(IOSBackupScanOperation scan)
{
    // Same gate as for mail. It also means that an empty scan gets past this point in the direct
    // build alone, so the access flag captured below is true whenever the service is wrapped.
    if (!m_services.isDirectBuild && !scan)
        return;
    // The device-backup scanner reads the user's library only in the direct build.
    if (!scan && m_services.iosBackupScan)
        scan = [service = m_services.iosBackupScan, access = m_services.isDirectBuild](const TaskHandle& t) {
            return service(t, access);
        };
    // If the service is empty too, scan stays empty on purpose of the test above: a lambda around
    // an empty service would itself count as set, slip past the check in startOnDemand and fail
    // with a less telling error.
    startOnDemand(*this, kIOSBackupFields, std::move(scan),
                  [this](const QString& message, const LogContext& context) { logInfo(message, context); });
}

void AppState::cancelIOSBackupAnalysis()
{
    cancelOnDemand(*this, kIOSBackupFields);
}

// ---------------------------------------------------------------- backups

void AppState::startBackupAnalysis()
{
    // Either sign of a run blocks a second one: the handle or the progress flag. Both are reset
    // when the current run ends and when it is cancelled.
    if (m_backupScanTask || m_backupScanInProgress)
        return;
    const TaskHandle task = TaskHandle::create();
    setBackupScanTask(task);
    // Compares handles before clearing, so a run that ends after it was cancelled and replaced
    // does not remove the handle of its successor.
    const auto clearTask = [this, task] {
        if (m_backupScanTask && *m_backupScanTask == task)
            setBackupScanTask(std::nullopt);
    };
    // Without the direct build the handle is taken back at once and nothing else changes: no run
    // id, no progress flag, and an earlier error stays.
    if (!m_services.isDirectBuild) {
        clearTask();
        return;
    }
    const QUuid runID = newUuid();
    setBackupScanRunID(runID);
    setBackupScanInProgress(true);
    setBackupScanError(std::nullopt);
    auto scan = m_services.backupScan;
    runInBackground(
        this,
        [scan, task]() -> BackupScanResults {
            if (!scan)
                throw ServiceUnavailableError(QStringLiteral("BackupScanCoordinator"));
            return scan(task);
        },
        [this, runID, task, clearTask](Outcome<BackupScanResults> out) {
            // False once cancelBackupAnalysis emptied the id or a later start replaced it. Neither
            // results nor an error are written in that case.
            const bool current = m_backupScanRunID && *m_backupScanRunID == runID;
            if (out.ok() && !task.isCancelled() && current) {
                const BackupScanResults& r = *out.value;
                std::vector<BackupEntry> merged;
                for (const auto& d : r.timeMachine.destinations) {
                    if (m_services.timeMachineBackupEntry) {
                        merged.push_back(m_services.timeMachineBackupEntry(d));
                    } else {
                        // Without the service that builds entries, each destination still gets a
                        // plain one. Its id is new in each run, so it cannot serve to recognise
                        // the same destination later.
                        BackupEntry e;
                        e.id = newUuid();
                        e.type = BackupType::timeMachine;
                        e.name = d.name;
                        e.isConnected = d.isConnected;
                        merged.push_back(std::move(e));
                    }
                }
                // Time Machine destinations come first, the other tools after them. With 2
                // destinations and 3 other entries the log below reports destinations 2 and
                // entries 5.
                merged.insert(merged.end(), r.otherTools.begin(), r.otherTools.end());
                setTimeMachineDestinations(r.timeMachine.destinations);
                setBackupEntries(merged);
                setApfsSnapshotGroups(r.snapshotGroups);
                // An error counts only if Time Machine was looked at; otherwise the error is
                // cleared, and the source statuses tell what was not checked.
                setBackupScanError(r.timeMachineChecked ? r.timeMachine.error : std::nullopt);
                setBackupSourceStatuses(r.sources);
                setHasCompletedBackupAnalysis(true);
                if (m_services.backupHints)
                    setBackupHints(m_services.backupHints(merged, r.timeMachine.destinations, r.snapshotGroups,
                                                          m_lastScanRoot, m_totalDiskCapacity, m_availableDiskSpace,
                                                          r.timeMachineChecked, r.ranABackupCheck(), r.timeMachine.error,
                                                          r.timeMachine.backupStatus,
                                                          r.timeMachine.autoBackupEnabled));
                logInfo(QStringLiteral("Manuelle Backup-Analyse abgeschlossen"),
                        {{QStringLiteral("destinations"), QString::number(r.timeMachine.destinations.size())},
                         {QStringLiteral("entries"), QString::number(merged.size())},
                         {QStringLiteral("snapshot_groups"), QString::number(r.snapshotGroups.size())}});
            } else if (!out.ok() && current && !task.isCancelled()) {
                // No backup scanner in this build: say so instead of reporting no backups.
                setBackupScanError(BackupScanError::parseFailure);
            }
            // Tested again outside the branches because success and failure both have to end the
            // progress display, whereas a replaced run must not switch off the display of the
            // newer one.
            if (m_backupScanRunID && *m_backupScanRunID == runID)
                setBackupScanInProgress(false);
            clearTask();
        });
}

void AppState::cancelBackupAnalysis()
{
    // With the id gone, the old callback writes nothing. Flag and handle are reset right here, so
    // a new analysis can start while the cancelled worker is still winding down. Entries from
    // earlier runs stay.
    setBackupScanRunID(std::nullopt);
    if (m_backupScanTask)
        m_backupScanTask->cancel();
    setBackupScanTask(std::nullopt);
    setBackupScanInProgress(false);
}

// ---------------------------------------------------------------- application updates

bool AppState::isUpdatePrivacyAcknowledged() const
{
    // A missing value counts as not acknowledged. Outside the direct build the answer is false
    // whatever the settings hold.
    return m_services.isDirectBuild && m_defaults.boolValue(QLatin1String(kUpdatePrivacyKey)).value_or(false);
}

void AppState::acknowledgeUpdatePrivacy()
{
    if (m_services.isDirectBuild)
        m_defaults.setBool(QLatin1String(kUpdatePrivacyKey), true);
}

void AppState::startAppUpdateCheck(std::vector<AppUsageInfo> apps, QSet<AppInstallationID> selected,
                                   QSet<AppInstallationID> excludedIDs, QSet<QString> excludedBundleIDs,
                                   bool confirmedForThisCheck)
{
    if (m_isCheckingUpdates || selected.isEmpty())
        return;
    // A confirmation for this one check is enough and is not stored, so the next check asks the
    // settings again. Outside the direct build the stored answer is false, which leaves the
    // confirmation as the one way in.
    if (!confirmedForThisCheck && !isUpdatePrivacyAcknowledged())
        return;
    const QUuid runID = newUuid();
    setActiveAppUpdateRunID(runID);
    setIsCheckingUpdates(true);
    const TaskHandle task = TaskHandle::create();
    setAppUpdateTask(task);

    // Applications with a known update source that the user did not select are skipped.
    QSet<AppInstallationID> skip = excludedIDs;
    // Example: A and B have a known source, C has an unknown one, and A alone is selected. B joins
    // the skip list; C does not, although it was not selected, and is still handed to the check.
    for (const auto& app : apps)
        if (app.updateSource != AppUpdateSource::unknown && !selected.contains(app.id))
            skip.insert(app.id);

    auto check = m_services.checkUpdates;
    runInBackground(
        this,
        [check, apps, excludedBundleIDs, skip, task]() -> std::vector<AppUpdateEntry> {
            if (check)
                return check(apps, excludedBundleIDs, skip, task);
            // No update scanner in this build: every application that would have been looked up
            // says so, instead of the check reporting that nothing is out of date.
            const QString reason = ServiceUnavailableError(QStringLiteral("AppUpdatesScanner")).localizedDescription();
            std::vector<AppUpdateEntry> entries;
            for (const auto& app : apps) {
                // Applies both exclusions the real check receives, by installation id and by
                // bundle id. An application without a bundle id can be left out by its
                // installation id alone.
                if (skip.contains(app.id) || (app.bundleID && excludedBundleIDs.contains(*app.bundleID)))
                    continue;
                entries.emplace_back(app, AppUpdateEntry::UpdateStatus::failed(reason));
            }
            return entries;
        },
        [this, runID, task](Outcome<std::vector<AppUpdateEntry>> out) {
            // Nothing is reset on this path: whoever cancelled or replaced the run has already set
            // the flag, the id and the handle, and they may belong to a newer check.
            if (task.isCancelled() || !m_activeAppUpdateRunID || *m_activeAppUpdateRunID != runID)
                return;
            // A failed check leaves the earlier list in place; the steps below still run, so the
            // next check can start.
            if (out.ok())
                setAppUpdates(std::move(*out.value));
            setIsCheckingUpdates(false);
            setActiveAppUpdateRunID(std::nullopt);
            setAppUpdateTask(std::nullopt);
        });
}

void AppState::cancelAppUpdateCheck()
{
    // Does the resetting that the callback skips for a cancelled task. The update list is left as
    // it was.
    setActiveAppUpdateRunID(std::nullopt);
    if (m_appUpdateTask)
        m_appUpdateTask->cancel();
    setAppUpdateTask(std::nullopt);
    setIsCheckingUpdates(false);
}

} // namespace drovenkel
