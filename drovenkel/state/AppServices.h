#pragma once

#include "core/AppUsageInfo.h"
#include "analysis/apps/AppDataLocation.h"
#include "core/HomebrewFootprintItem.h"
#include "core/HomebrewPackage.h"
#include "platform/SourceStatus.h"
#include "analysis/apps/AppSecurityProfiles.h"
#include "analysis/backups/BackupEntry.h"
#include "analysis/backups/BackupHint.h"
#include "analysis/backups/BackupScanError.h"
#include "analysis/backups/BackupSourceState.h"
#include "analysis/backups/IOSBackupScanResult.h"
#include "analysis/backups/TMBackupStatus.h"
#include "analysis/backups/TMScanResult.h"
#include "analysis/backups/TimeMachineDestination.h"
#include "analysis/cleanup/CleanupOutcome.h"
#include "analysis/files/FileSearchError.h"
#include "analysis/files/FileSearchQuery.h"
#include "state/GlobalSearchResult.h"
#include "analysis/vm/VMInventory.h"
#include "analysis/vm/VMScopedAccess.h"
#include "core/APFSSnapshotGroup.h"
#include "core/AppUpdateEntry.h"
#include "core/FSNode.h"
#include "core/FuzzyDuplicateGroup.h"
#include "core/IOSBackupEntry.h"
#include "analysis/cleanup/MailScanResult.h"
#include "core/BrowserEntry.h"
#include "core/MailClientEntry.h"
#include "core/StorageSource.h"
#include "core/StorageSnapshot.h"
#include "core/SystemServicesResult.h"
#include "history/StorageSnapshot2.h"
#include "core/DiagnosticEvent.h"
#include "platform/DiagnosticLog.h"
#include "platform/SourceStatus.h"
#include "state/TaskHandle.h"

#include <QLocale>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>
#include <memory>
#include <variant>
#include <vector>

namespace drovenkel {

class AppState;
class FileSearchIndexStore;
class JSONFileStore;
class SettingsStore;
struct ScanCache;
class SimilarImagesScanner;

// Everything the backup analysis reads, gathered off the main thread.
struct BackupScanResults {
    TMScanResult timeMachine;
    std::vector<BackupEntry> otherTools;
    std::vector<APFSSnapshotGroup> snapshotGroups;
    // False where Time Machine does not exist: its error and absence then say nothing, and
    // the hints give no Time Machine advice.
    bool timeMachineChecked = true;
    // Whether each place could be looked at; an empty list of backups means "none" only for
    // the sources that were available.
    std::vector<BackupSourceState> sources;

    // Whether a backup check this system really runs went through without an error: Time
    // Machine where it exists, else the backup tools that exist here (at least one looked at,
    // none failing). Only then does an empty list mean that there is no backup.
    bool ranABackupCheck() const;
};

// What a browser scan found, off the main thread.
struct BrowserScanResults {
    std::vector<BrowserEntry> entries;
    std::optional<SourceStatus> status;
};

// Thrown by a service that this build does not have yet: the action fails openly instead of
// pretending that it ran and found nothing.
class ServiceUnavailableError : public Error {
public:
    explicit ServiceUnavailableError(QString service) : m_service(std::move(service)) {}
    ErrorInfo info() const override
    {
        return {QStringLiteral("Drovenkel.ServiceUnavailable"), 1,
                QStringLiteral("Diese Analyse ist in dieser Version noch nicht verfügbar (%1).").arg(m_service)};
    }

private:
    QString m_service;
};

// The services the state calls. Tests replace them with fakes; `standardAppServices()`
// (pipeline/AppServicesStandard.h) wires the real services of this build. Functions marked "off the main thread" are run on the thread pool.
struct AppServices {
    // Runs one scan of `folder` for the run `runID`; calls `done` on the main thread when the
    // run is over (the pipeline ends its run through AppState::finishScanRun itself).
    std::function<void(AppState& state, const QUrl& folder, QUuid runID, TaskHandle task, std::function<void()> done)> runScan;

    // Off the main thread.
    std::function<CleanupOutcome(const std::vector<CleanupItem>& items, const QString& sourceID,
                                 const QString& categoryID, const QString& displayName)> cleanup;
    // Off the main thread: the free bytes of the file system `path` lies on, measured now;
    // nothing when they cannot be measured.
    std::function<std::optional<qint64>(const QString& path)> freeSpaceOf;
    std::function<MailScanResult(const TaskHandle&)> mailScan;
    // Whether the browser of an entry is running now.
    std::function<bool(const BrowserEntry&)> isBrowserRunning;
    // A fresh look at the browsers (after a browser clean-up): the entries in table order and
    // whether their places could be read.
    std::function<BrowserScanResults(const TaskHandle&)> browserScan;
    std::function<IOSBackupScanResult(const TaskHandle&, bool libraryAccess)> iosBackupScan;
    std::function<BackupScanResults(const TaskHandle&)> backupScan;
    std::function<BackupEntry(const TimeMachineDestination&)> timeMachineBackupEntry;
    std::function<std::vector<BackupHint>(const std::vector<BackupEntry>&, const std::vector<TimeMachineDestination>&,
                                          const std::vector<APFSSnapshotGroup>&, const std::optional<QUrl>& scannedFolder,
                                          qint64 totalDiskCapacity, qint64 availableDiskSpace, bool timeMachineChecked,
                                          bool backupCheckRan, const std::optional<BackupScanError>&,
                                          const std::optional<TMBackupStatus>&,
                                          const std::optional<bool>& autoBackupEnabled)> backupHints;
    // Asks the network; the state calls it only with the user's consent.
    std::function<std::vector<AppUpdateEntry>(const std::vector<AppUsageInfo>& apps, const QSet<QString>& excludedBundleIDs,
                                              const QSet<AppInstallationID>& skip, const TaskHandle&)> checkUpdates;
    std::function<SystemServicesResult(const std::vector<AppUsageInfo>& apps, bool isDirectBuild)> collectSystemServices;
    // Signatures, declared and recorded privacy permissions and helpers of the installed
    // applications; may wait on a locked permission database.
    std::function<AppSecurityProfiles::Report(const std::vector<AppUsageInfo>& apps, bool isDirectBuild)>
        buildSecurityProfiles;
    std::function<VMInventory(const VMInventory& inventory, const VMScopedAccess& access, const TaskHandle&)> analyzeVMs;
    std::function<VMDetailAnalysis(const VirtualMachine& machine, const VMScopedAccess& access, const TaskHandle&)> analyzeVMDetail;
    // Throw FileSearchError; a requested stop ends them early (with any error).
    std::function<std::vector<FSNodePtr>(const FSNodePtr& root, const FileSearchQuery& query, int limit,
                                         const std::stop_token& stop)> searchTree;
    // The stored index of the scan of `scanDate` and `scanRoot`; throws FileSearchError
    // (indexUnavailable when there is no such index).
    std::function<std::vector<FSNodePtr>(const std::optional<Date>& scanDate, const std::optional<QUrl>& scanRoot,
                                         const FileSearchQuery& query, int limit, const std::stop_token& stop)> searchIndex;
    // The near-duplicate groups among the duplicate stage's candidates; a requested stop ends
    // it early (with any error).
    std::function<std::vector<FuzzyDuplicateGroup>(const std::vector<FSNodePtr>& candidates,
                                                   const std::stop_token& stop)> findFuzzyDuplicates;
    // The scanner of the similar-images action, made on first use (when empty: the default
    // cache folder and image helper).
    std::function<std::unique_ptr<SimilarImagesScanner>()> makeSimilarImagesScanner;
    // Off the main thread: the entries of a folder for the similar-images scan (when empty:
    // the scanner's own folder walk).
    std::function<std::vector<FSNodePtr>(const QUrl& folder, const TaskHandle&)> collectSimilarImageEntries;
    std::function<void()> deleteSearchIndex;
    std::function<void()> deleteScanCache;
    // Replaces the saved results; throws when the file could not be written.
    std::function<void(const ScanCache&)> saveScanCache;
    std::function<void()> deleteHashCache;

    // On the main thread.
    // Whether the user protected the path or a folder above it (the exclusion list): it is
    // never moved, so no screen offers it. Told by the path as written, without a look at
    // the disk, as the screens ask while they draw.
    std::function<bool(const QUrl& url)> isProtected;
    std::function<std::vector<GlobalSearchResult>(const QString& query, const std::vector<StorageSource>&,
                                                  const std::vector<AppUsageInfo>&, const std::vector<KnowledgeObject>&)> globalSearch;
    // Off the main thread: reloads the shared knowledge objects for a locale.
    std::function<void(const QLocale& locale)> reloadKnowledge;

    // The clean-up protocol and history stores (off the main thread). Loaders throw on failure.
    std::function<std::vector<CleanupRecord>()> loadCleanupRecords;
    // Takes back what a clean-up cut short (the program killed) left in the Trash; run at
    // start-up, off the main thread.
    std::function<void()> recoverTrash;
    std::function<void(const QUuid&)> deleteCleanupRecord;
    std::function<void()> clearCleanupRecords;
    std::function<std::vector<StorageSnapshot>(int limit)> loadSnapshots;
    std::function<void(const QUuid&)> deleteSnapshot;
    std::function<void()> clearSnapshots;
    std::function<std::vector<StorageSnapshot2>(int limit)> loadSnapshots2;
    std::function<std::vector<DiagnosticEvent>()> diagnosticEvents;
    std::function<void(const QString& message, const QString& component, const LogContext& context)> logInfo;
    std::function<void(const QString& message, const QString& component, const LogContext& context)> logWarning;

    // ---- actions of the screens (off the main thread)
    // An application's data in the user's library, largest first; `notOnThisSystem` without
    // a library folder. A requested stop ends it early.
    std::function<std::pair<std::vector<AppDataLocation>, SourceStatus>(const AppUsageInfo& app, const std::stop_token& stop)>
        appDataFootprint;
    // What a cask's application left outside the package's folder (empty for formulae).
    std::function<std::vector<HomebrewFootprintItem>(const HomebrewPackage& package)> homebrewFootprint;
    // Empties the diagnostic log and writes the empty log at once.
    std::function<void()> clearDiagnosticLog;
    // The plain-text form of the diagnostic log: every event, or those at or after `since`.
    std::function<QString(const std::optional<Date>& since)> diagnosticLogText;

    // ---- exports (off the main thread)
    // Writes an export file atomically; throws ExportError. Empty: ExportEngine::writeFile.
    std::function<void(const QString& path, const QByteArray& data)> writeExportFile;

    bool isDirectBuild = true;
};

} // namespace drovenkel
