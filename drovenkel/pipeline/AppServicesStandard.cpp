/*
 * Fills one AppServices record with the functions through which the state reaches the scanners,
 * engines and stores. The lambdas capture nothing: what a request needs comes in as arguments or
 * is fetched from a shared store while the call runs, so assembling the record starts no scan.
 * Scanners and engines are mostly built inside the call and gone when it returns, and what has to
 * outlive a request goes through the shared stores or a cache folder. Work that can be cancelled
 * receives a task handle or a stop token, which is handed down to the scanner.
 */
#include "pipeline/AppServicesStandard.h"

#include "analysis/apps/AppSecurityProfiles.h"
#include "analysis/apps/AppUpdatesScanner.h"
#include "analysis/apps/SystemServicesScanner.h"
#include "analysis/apps/UnusedAppsScanner.h"
#include "analysis/cleanup/HomebrewScanner.h"
#include "export/ExportEngine.h"
#include "analysis/cleanup/BrowserScanner.h"
#include "analysis/backups/BackupRecommendationEngine.h"
#include "analysis/backups/IOSBackupScanner.h"
#include "analysis/backups/TimeMachineBackupScanner.h"
#include "analysis/cleanup/CleanupEngine.h"
#include "analysis/cleanup/MailScanner.h"
#include "analysis/files/FileSearchEngine.h"
#include "analysis/files/FuzzyDuplicateFinder.h"
#include "analysis/vm/VMDetailCoordinator.h"
#include "core/Capabilities.h"
#include "knowledge/KnowledgeBase.h"
#include "platform/AppPaths.h"
#include "persistence/DiagnosticLogger.h"
#include "persistence/FileSearchIndexStore.h"
#include "persistence/JSONFileStore.h"
#include "persistence/ScanCache.h"
#include "platform/FileSystemCapacity.h"
#include "platform/PathNormalization.h"
#include "pipeline/BackupAnalysisRun.h"
#include "pipeline/ScanCoordinator.h"
#include "scan/ExclusionList.h"
#include "state/GlobalSearchEngine.h"

namespace drovenkel {

// The services this build has. Those of analyses that are not built yet stay empty: the state
// then fails the action openly (ServiceUnavailableError) instead of reporting an empty result.
AppServices standardAppServices()
{
    AppServices s;
    s.isDirectBuild = Capabilities::isDirectBuild();

    s.runScan = [](AppState& state, const QUrl& folder, QUuid runID, TaskHandle task, std::function<void()> done) {
        // Parented to the state; deletes itself when the run is over.
        auto* coordinator = new ScanCoordinator();
        // `task` and `done` are moved into the run, and the coordinator may delete itself once the
        // run is over, so nothing here may use any of the three after this call.
        coordinator->run(folder, state, runID, std::move(task), std::move(done));
    };

    // A new engine for every request, over the shared clean-up protocol.
    s.freeSpaceOf = [](const QString& path) -> std::optional<qint64> {
        const FileSystemCapacity figures = FileSystemCapacity::of(path);
        // A capacity of zero or less counts as "not known" and gives no value, which keeps it
        // apart from a full disk: capacity 500 with 0 available returns 0, capacity 0 returns
        // nothing.
        if (figures.capacity <= 0)
            return std::nullopt;
        return figures.available;
    };
    s.cleanup = [](const std::vector<CleanupItem>& items, const QString& sourceID, const QString& categoryID,
                   const QString& displayName) {
        CleanupEngine::Environment env;
        // Deletes from the same store that the engine's save callback below writes to, so a record
        // the engine saved can be withdrawn again by its id.
        env.dropRecord = [](const QUuid& id) { JSONFileStore::shared().deleteCleanupRecord(id); };
        // The engine takes over `env`, so `dropRecord` and any other setting must be in place
        // before this line.
        CleanupEngine engine([](const CleanupRecord& record) { JSONFileStore::shared().saveCleanupRecord(record); },
                             std::move(env));
        return engine.cleanup(items, sourceID, categoryID, displayName);
    };

    // A new scanner per analysis, over the current user's home folder.
    s.mailScan = [](const TaskHandle& task) { return MailScanner(AppPaths::homeDirectory()).scan(task.stopToken()); };
    // Only this one function is kept from the environment, which is built once while the services
    // are assembled; the scan below constructs its own scanner and does not go through it.
    s.isBrowserRunning = BrowserScanner::Environment::current().isRunning;
    s.browserScan = [](const TaskHandle& task) {
        // Not const, because the next line moves the entries and the status out of it; a const
        // result would be copied without any warning.
        auto result = BrowserScanner().scan(task.stopToken());
        return BrowserScanResults{std::move(result.entries), std::move(result.status)};
    };
    s.searchTree = [](const FSNodePtr& root, const FileSearchQuery& query, int limit, const std::stop_token& stop) {
        return FileSearchEngine::search(root, query, limit, stop);
    };
    s.searchIndex = [](const std::optional<Date>& scanDate, const std::optional<QUrl>& scanRoot,
                       const FileSearchQuery& query, int limit, const std::stop_token& stop) {
        const std::optional<FileSearchIndex> index = FileSearchIndexStore::shared().load(scanDate, scanRoot);
        // No stored index for this scan date and root is an error, not an empty list, so that the
        // caller can tell "cannot search" from "nothing matched".
        if (!index)
            throw FileSearchError::indexUnavailable();
        return FileSearchEngine::searchIndex(index->entries, query, limit, stop);
    };
    s.findFuzzyDuplicates = [](const std::vector<FSNodePtr>& candidates, const std::stop_token& stop) {
        return FuzzyDuplicateFinder().findFuzzyDuplicates(candidates, stop);
    };
    // Bound directly without a lambda, so its parameters have to stay compatible with those of the
    // member, or this no longer compiles.
    s.globalSearch = &GlobalSearchEngine::search;
    s.isProtected = [](const QUrl& url) {
        // The order matters: a URL that is not a local file yields false before the list is asked,
        // and the path is standardised first because the lookup expects a normalised one.
        return url.isLocalFile() && ExclusionList::shared().isExcludedOrInsideNormalizedPath(standardizedPath(url.toLocalFile()));
    };

    s.deleteScanCache = [] { JSONFileStore::shared().deleteScanCache(); };
    s.saveScanCache = [](const ScanCache& cache) { JSONFileStore::shared().saveScanCache(cache); };
    s.deleteHashCache = [] { JSONFileStore::shared().deleteHashCache(); };
    // The search index has a store of its own, apart from the JSON store of the scan and hash
    // caches. `searchIndex` above fails with indexUnavailable when that store has no index to
    // load.
    s.deleteSearchIndex = [] { FileSearchIndexStore::shared().remove(); };

    s.loadCleanupRecords = [] { return JSONFileStore::shared().loadCleanupRecords(); };
    s.recoverTrash = [] { FreedesktopTrash().recoverClaims(); };
    s.deleteCleanupRecord = [](const QUuid& id) { JSONFileStore::shared().deleteCleanupRecord(id); };
    s.clearCleanupRecords = [] { JSONFileStore::shared().clearCleanupRecords(); };
    s.loadSnapshots = [](int limit) { return JSONFileStore::shared().loadSnapshots(limit); };
    s.deleteSnapshot = [](const QUuid& id) { JSONFileStore::shared().deleteSnapshot(id); };
    s.clearSnapshots = [] { JSONFileStore::shared().clearSnapshots(); };
    s.loadSnapshots2 = [](int limit) { return JSONFileStore::shared().loadSnapshots2(limit); };

    s.diagnosticEvents = [] { return DiagnosticLogger::shared().events(); };
    s.logInfo = [](const QString& message, const QString& component, const LogContext& context) {
        DiagnosticLogger::shared().info(message, component, context);
    };
    s.logWarning = [](const QString& message, const QString& component, const LogContext& context) {
        DiagnosticLogger::shared().warning(message, component, context);
    };

    // Reloads the shared knowledge base itself, not a copy for the caller.
    s.reloadKnowledge = [](const QLocale& locale) { KnowledgeBase::shared().reloadObjects(locale); };

    // A new scanner per check; the state asks for the user's consent before it calls this.
    s.checkUpdates = [](const std::vector<AppUsageInfo>& apps, const QSet<QString>& excludedBundleIDs,
                        const QSet<AppInstallationID>& skip, const TaskHandle& task) {
        // The scanner takes installation ids as plain strings, so the typed ids are unwrapped
        // here. They stay apart from the excluded bundle ids, which are passed as a separate
        // argument; an empty `skip` gives an empty set.
        QSet<QString> skipped;
        for (const AppInstallationID& id : skip)
            skipped.insert(id.rawValue);
        return AppUpdatesScanner().checkUpdates(apps, excludedBundleIDs, skipped, task.stopToken());
    };
    // A new coordinator per run over the default cache folder; what survives is the cache.
    s.analyzeVMs = [](const VMInventory& inventory, const VMScopedAccess& access, const TaskHandle& task) {
        return VMDetailCoordinator().analyze(inventory, access, task.stopToken());
    };
    s.analyzeVMDetail = [](const VirtualMachine& machine, const VMScopedAccess& access, const TaskHandle& task) {
        // Asks for one machine instead of the whole inventory. This coordinator is a new one too,
        // so results of an earlier `analyzeVMs` can reach it only through the cache folder.
        return VMDetailCoordinator().cachedDetail(machine, access, task.stopToken());
    };
    s.collectSystemServices = [](const std::vector<AppUsageInfo>& apps, bool isDirectBuild) {
        return SystemServicesScanner().collect(apps, isDirectBuild);
    };
    s.buildSecurityProfiles = [](const std::vector<AppUsageInfo>& apps, bool isDirectBuild) {
        return AppSecurityProfiles::build(apps, isDirectBuild);
    };

    // A new scanner per run: Time Machine where it exists, the start-up volume's snapshots and
    // the other tools' default scanners.
    s.backupScan = [](const TaskHandle& task) { return BackupAnalysisRun::run({}, task.stopToken()); };
    s.timeMachineBackupEntry = [](const TimeMachineDestination& d) { return TimeMachineBackupScanner::backupEntry(d); };
    s.backupHints = [](const std::vector<BackupEntry>& entries, const std::vector<TimeMachineDestination>& destinations,
                       const std::vector<APFSSnapshotGroup>& groups, const std::optional<QUrl>& scannedFolder, qint64,
                       qint64, bool timeMachineChecked, bool backupCheckRan, const std::optional<BackupScanError>& error,
                       const std::optional<TMBackupStatus>& status, const std::optional<bool>& autoBackupEnabled) {
        // The two unnamed numbers of the signature are accepted but not forwarded.
        // `timeMachineChecked` and `backupCheckRan` are neighbouring flags of the same type, so
        // the compiler would not notice if they were swapped.
        return BackupRecommendationEngine::hints(entries, destinations, groups, scannedFolder, timeMachineChecked,
                                                 backupCheckRan, error, status, autoBackupEnabled);
    };
    s.iosBackupScan = [](const TaskHandle& task, bool libraryAccess) {
        IOSBackupScanner::Environment env;
        // The caller decides about library access for each request; the rest of the environment
        // keeps its defaults.
        env.isLibraryAccessAllowed = libraryAccess;
        return IOSBackupScanner(env).scan(task.stopToken());
    };

    // The screens' actions: a new scanner per request over the current user's home folder.
    s.appDataFootprint = [](const AppUsageInfo& app, const std::stop_token& stop) {
        auto footprint = UnusedAppsScanner().appDataFootprint(app, AppPaths::homeDirectory(), stop);
        // The locations are moved out and the status travels with them, so the caller can judge
        // the list by how the look-up went.
        return std::pair(std::move(footprint.locations), footprint.status);
    };
    s.homebrewFootprint = [](const HomebrewPackage& package) {
        // Takes no stop token, so a caller cannot cancel it through this function, unlike the
        // application footprint above.
        return HomebrewScanner().footprint(package, AppPaths::homeDirectory());
    };
    s.clearDiagnosticLog = [] { DiagnosticLogger::shared().clear(); };
    s.diagnosticLogText = [](const std::optional<Date>& since) { return DiagnosticLogger::shared().exportText(since); };
    s.writeExportFile = &ExportEngine::writeFile;
    return s;
}

} // namespace drovenkel
