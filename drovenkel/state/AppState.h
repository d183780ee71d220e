#pragma once

#include "core/AppUsageInfo.h"
#include "platform/BuildInfo.h"
#include "analysis/backups/BackupEntry.h"
#include "analysis/backups/BackupHint.h"
#include "analysis/backups/BackupScanError.h"
#include "analysis/backups/BackupSourceState.h"
#include "analysis/backups/IOSBackupScanResult.h"
#include "analysis/backups/TimeMachineDestination.h"
#include "analysis/cleanup/CleanupOutcome.h"
#include "analysis/cleanup/JunkCategory.h"
#include "analysis/cleanup/DeveloperAccounting.h"
#include "analysis/cleanup/ProjectFind.h"
#include "analysis/files/FileCategoryResult.h"
#include "analysis/files/FileSearchError.h"
#include "analysis/files/FileSearchQuery.h"
#include "state/GlobalSearchResult.h"
#include "analysis/vm/VMDetailAnalysisError.h"
#include "analysis/vm/VMEntry.h"
#include "analysis/vm/VMIdentity.h"
#include "analysis/vm/VMInventory.h"
#include "core/APFSSnapshotGroup.h"
#include "core/AppRemnant.h"
#include "core/AppUpdateEntry.h"
#include "core/BrowserEntry.h"
#include "core/CleanupRecord.h"
#include "core/DKFontFamily.h"
#include "core/DKTextSize.h"
#include "core/DKThemeID.h"
#include "core/DiagnosticEvent.h"
#include "core/DownloadEntry.h"
#include "core/DrovenkelError.h"
#include "core/DuplicateGroup.h"
#include "core/FSNode.h"
#include "core/FuzzyDuplicateGroup.h"
#include "core/HomebrewPackage.h"
#include "core/IOSBackupEntry.h"
#include "core/KnowledgeResolution.h"
#include "analysis/cleanup/MailScanResult.h"
#include "core/MailClientEntry.h"
#include "core/ObservedFolder.h"
#include "core/OnDemandAnalysisState.h"
#include "knowledge/Recommendation.h"
#include "core/ScanCoverage.h"
#include "core/ScanObservation.h"
#include "core/ScanProgress.h"
#include "core/ScanRunMetrics.h"
#include "core/ScanSchedule.h"
#include "core/SimilarImageGroup.h"
#include "core/SimilarImagesScanProgress.h"
#include "core/SkippedDirectory.h"
#include "core/SoftwareUpdate.h"
#include "core/StorageSnapshot.h"
#include "core/StorageSource.h"
#include "platform/ErrorInfo.h"
#include "platform/SourceStatus.h"
#include "core/SystemServicesResult.h"
#include "state/FailedScan.h"
#include "history/GrowthRecord.h"
#include "history/PersonalInsight.h"
#include "history/ScanChangeSummary.h"
#include "history/StorageForecastResult.h"
#include "history/StorageHotspot.h"
#include "history/StorageSnapshot2.h"
#include "history/ThematicCollection.h"
#include "history/UserProfilePreferences.h"
#include "knowledge/Insight.h"
#include "knowledge/KnowledgeObject.h"
#include "state/AppServices.h"
#include "state/AppStateFields.h"
#include "state/BrowserCleanupResult.h"
#include "state/ExportResult.h"
#include "export/ExportFormat.h"
#include "state/FavoriteItem.h"
#include "state/NavigationCoordinator.h"
#include "state/TaskHandle.h"
#include "platform/StorageNotices.h"

#include <QLocale>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace drovenkel {

class SettingsStore;
class SimilarImagesScanner;
struct PendingResultsSave;
class MovedItems;

// The one state object of the application: preferences, the results of the last scan and of
// the on-demand analyses, the navigation, and every user action. Main thread only.
//
// Observation: `changed(field)` is emitted after a field changed. Fields marked silent compare
// first and stay quiet when the value is equal; the others, and every in-place change
// (`modifyX`), always announce. Preferences are written to the settings store on every
// assignment, announced only on a real change.
class AppState : public QObject {
    Q_OBJECT
public:
    enum class AppearancePreference { system, light, dark };

    using OptionalTask = std::optional<TaskHandle>;
    using OptionalUuid = std::optional<QUuid>;
    using OptionalError = std::optional<DrovenkelError>;
    using OptionalFailedScan = std::optional<FailedScan>;
    using OptionalDate = std::optional<Date>;
    using OptionalUrl = std::optional<QUrl>;
    using OptionalString = std::optional<QString>;
    // Whether a source could be read in this session's last scan; absent: not checked.
    using OptionalSourceStatus = std::optional<SourceStatus>;
    using SkippedList = std::vector<SkippedDirectory>;
    using SourceList = std::vector<StorageSource>;
    using RecommendationList = std::vector<Recommendation>;
    using DuplicateGroupList = std::vector<DuplicateGroup>;
    using FuzzyGroupList = std::vector<FuzzyDuplicateGroup>;
    using NodeList = std::vector<FSNodePtr>;
    using StringSet = QSet<QString>;
    using AppRemnantList = std::vector<AppRemnant>;
    using ProjectFindList = std::vector<ProjectFind>;
    using CategoryResultList = std::vector<FileCategoryResult>;
    using JunkCategoryList = std::vector<JunkCategory>;
    // How each junk category's places could be read in this session's last scan; empty: not checked.
    using JunkStatusList = std::vector<JunkCategoryStatus>;
    using AppList = std::vector<AppUsageInfo>;
    using HomebrewList = std::vector<HomebrewPackage>;
    using BrowserList = std::vector<BrowserEntry>;
    // The browser clean-ups of this session, newest first, one per browser and category.
    using BrowserCleanupResultList = std::vector<BrowserCleanupResult>;
    using DownloadList = std::vector<DownloadEntry>;
    using SoftwareUpdateList = std::vector<SoftwareUpdate>;
    using VMEntryList = std::vector<VMEntry>;
    using ObservationList = std::vector<ScanObservation>;
    using ResolutionList = std::vector<KnowledgeResolution>;
    using KnowledgeObjectList = std::vector<KnowledgeObject>;
    using OptionalCoverage = std::optional<ScanCoverage>;
    using SnapshotList = std::vector<StorageSnapshot>;
    using Snapshot2List = std::vector<StorageSnapshot2>;
    using OptionalSnapshot2 = std::optional<StorageSnapshot2>;
    using GrowthRecordList = std::vector<GrowthRecord>;
    using OptionalChangeSummary = std::optional<ScanChangeSummary>;
    using OptionalUnavailability = std::optional<ScanChangeSummary::Unavailability>;
    using InsightList = std::vector<Insight>;
    using HotspotList = std::vector<StorageHotspot>;
    using CollectionList = std::vector<ThematicCollection>;
    using OptionalForecast = std::optional<StorageForecastResult>;
    using PersonalInsightList = std::vector<PersonalInsight>;
    using CleanupRecordList = std::vector<CleanupRecord>;
    using DiagnosticEventList = std::vector<DiagnosticEvent>;
    using SnapshotGroupList = std::vector<APFSSnapshotGroup>;
    using TMDestinationList = std::vector<TimeMachineDestination>;
    using BackupEntryList = std::vector<BackupEntry>;
    using BackupHintList = std::vector<BackupHint>;
    using OptionalBackupError = std::optional<BackupScanError>;
    using MailEntryList = std::vector<MailClientEntry>;
    using IOSBackupList = std::vector<IOSBackupEntry>;
    using BackupSourceList = std::vector<BackupSourceState>;
    using AppUpdateList = std::vector<AppUpdateEntry>;
    using OptionalSystemServices = std::optional<SystemServicesResult>;
    using OptionalVMError = std::optional<VMDetailAnalysisError>;
    using VMDetailMap = QMap<VMIdentity, VirtualMachine>;
    using SimilarImageGroupList = std::vector<SimilarImageGroup>;
    using OptionalSimilarImagesProgress = std::optional<SimilarImagesScanProgress>;
    using OptionalSearchError = std::optional<FileSearchError>;
    using GlobalSearchResultList = std::vector<GlobalSearchResult>;
    using StorageNoticeList = std::vector<StorageNotice>;
    using PathList = std::vector<QByteArray>;

#define DROVENKEL_FIELD_ENUM(T, name, Name, init) name,
    enum class Field {
        DROVENKEL_APP_STATE_FIELDS(DROVENKEL_FIELD_ENUM, DROVENKEL_FIELD_ENUM)
        // preferences
        seenInsightsCount, storedProfilePreferences, hasCompletedOnboarding, isBetaChannelEnabled, menuBarEnabled,
        loginItemEnabled, loginItemStatusHint, agentQuitAlertEnabled, scanSchedule, lastScanMetrics, favorites,
        observedFolders, isPersistentSearchIndexEnabled, appearancePreference, visualTheme, fontFamily, textSize,
        languageCode,
        // the folders the user protected (kept by the exclusion list)
        protectedFolders
    };
#undef DROVENKEL_FIELD_ENUM

    // Reads every preference from `defaults` (which must outlive the state).
    AppState(SettingsStore& defaults, AppServices services, QObject* parent = nullptr);
    ~AppState() override;

    SettingsStore& defaults() const { return m_defaults; }
    const AppServices& services() const { return m_services; }
    NavigationCoordinator& navigation() const { return *m_navigation; }

    // ---- result and bookkeeping fields
#define DROVENKEL_FIELD_ACCESSORS(T, name, Name, init)                                              \
    const T& name() const { return m_##name; }                                                        \
    void set##Name(T value);                                                                          \
    void modify##Name(const std::function<void(T&)>& change)                                          \
    {                                                                                                 \
        change(m_##name);                                                                             \
        afterChange(Field::name);                                                                     \
        Q_EMIT changed(Field::name);                                                                  \
    }
    DROVENKEL_APP_STATE_FIELDS(DROVENKEL_FIELD_ACCESSORS, DROVENKEL_FIELD_ACCESSORS)
#undef DROVENKEL_FIELD_ACCESSORS

    // ---- preferences (persisted on every assignment)
    qint64 seenInsightsCount() const { return m_seenInsightsCount; }
    void setSeenInsightsCount(qint64 v);
    const UserProfilePreferences& storedProfilePreferences() const { return m_storedProfilePreferences; }
    void setStoredProfilePreferences(UserProfilePreferences v); // stores as given, writes nothing
    const UserProfilePreferences& profilePreferences() const { return m_storedProfilePreferences; }
    void setProfilePreferences(UserProfilePreferences v);       // normalises and writes
    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
    void setHasCompletedOnboarding(bool v);
    bool isBetaChannelEnabled() const { return m_isBetaChannelEnabled; }
    void setIsBetaChannelEnabled(bool v);
    bool menuBarEnabled() const { return m_menuBarEnabled; }
    void setMenuBarEnabled(bool v);
    bool loginItemEnabled() const { return m_loginItemEnabled; }
    void setLoginItemEnabled(bool v);
    const std::optional<QString>& loginItemStatusHint() const { return m_loginItemStatusHint; }
    void setLoginItemStatusHint(std::optional<QString> v);
    bool agentQuitAlertEnabled() const { return m_agentQuitAlertEnabled; }
    void setAgentQuitAlertEnabled(bool v);
    const ScanSchedule& scanSchedule() const { return m_scanSchedule; }
    void setScanSchedule(ScanSchedule v);
    const std::optional<ScanRunMetrics>& lastScanMetrics() const { return m_lastScanMetrics; }
    void setLastScanMetrics(std::optional<ScanRunMetrics> v);
    const std::vector<FavoriteItem>& favorites() const { return m_favorites; }
    void setFavorites(std::vector<FavoriteItem> v);
    const std::vector<ObservedFolder>& observedFolders() const { return m_observedFolders; }
    void setObservedFolders(std::vector<ObservedFolder> v);
    bool isPersistentSearchIndexEnabled() const { return m_isPersistentSearchIndexEnabled; }
    void setPersistentSearchIndexEnabled(bool v);
    AppearancePreference appearancePreference() const { return m_appearancePreference; }
    void setAppearancePreference(AppearancePreference v);
    DKThemeID visualTheme() const { return m_visualTheme; }
    void setVisualTheme(DKThemeID v);
    DKFontFamily fontFamily() const { return m_fontFamily; }
    void setFontFamily(DKFontFamily v);
    DKTextSize textSize() const { return m_textSize; }
    void setTextSize(DKTextSize v);
    const QString& languageCode() const { return m_languageCode; }
    // Also makes the chosen language the process's default locale (as the state's creation
    // does), so that numbers and byte counts ("1,2 MB", "1.2 MB") follow the user's choice.
    void setLanguageCode(QString v);
    // The locale of a language choice: the language's, or for "" the system's language as the
    // window shows it (L10n::shownLocale), never the system locale itself, whose number and time
    // settings may belong to another language than the texts.
    static QLocale localeForLanguage(const QString& languageCode);
    // The language chosen in `defaults` ("" for the system's), for callers that speak before a
    // state exists.
    static QString storedLanguageCode(const SettingsStore& defaults);

    // Raw values of the four appearance fields joined by ":".
    QString appearanceRefreshKey() const;
    // The languages the resources carry, sorted.
    static QStringList availableLanguageCodes();
    void reloadKnowledge(const QString& languageCode);

    // ---- derived values
    bool isScanning() const;
    bool isShowingCachedResults() const;
    std::optional<Date> displayedScanDate() const;
    std::vector<SkippedDirectory> visibleSkippedDirectories() const;
    std::vector<SkippedDirectory> permissionDeniedDirectories() const;
    qint64 usedDiskSpace() const;
    NavigationTarget currentNavigationTarget() const;
    AppSection selectedSection() const;
    bool hasScanResult() const;
    qint64 reclaimableBytes() const;
    // Project finds grouped into projects and the developer tools' shared caches; built on each call.
    DeveloperAccounting developerAccounting() const;

    // ---- navigation and help
    void navigate(const NavigationTarget& target, NavigationSource source,
                  std::optional<NavigationContext> context = std::nullopt);
    void goBack();
    void goForward();
    void navigationDidChange();
    void presentHelp(std::optional<QString> query);

    // ---- scan runs
    void startScan(const QUrl& folder);
    void cancelScan();
    void finishScanRun(std::optional<QUuid> runID, std::optional<ScanPhase> phase);
    bool isCurrentScanRun(std::optional<QUuid> runID) const;
    // Stops running work, deletes the stored caches and resets the results; `done` runs after.
    // `isDeletingAnalysisCache` holds while it runs; `analysisCacheDeletionFailures` then names
    // each cache that could not be deleted (empty: all were).
    void deleteAnalysisCache(std::function<void()> done = {});
    // The folder the user chose (the folder panel belongs to the window): stores it, then scans.
    void chooseFolderAndScan(const QUrl& chosenFolder);
    void chooseBackgroundScanFolder(const QUrl& chosenFolder);
    static std::optional<QUrl> resolveLastScanBookmark(SettingsStore& defaults);
    static void saveScanBookmark(const QUrl& folder, SettingsStore& defaults);
    // The stored folder's path as chosen, read without checking or removing it, so a screen can
    // show a drive that is not plugged in as unreachable and keep the user's choice.
    static std::optional<QString> storedScanBookmarkPath(const SettingsStore& defaults);
    std::optional<QUrl> lastScanBookmarkURL() const { return resolveLastScanBookmark(m_defaults); }
    // Cancels whatever virtual-machine analysis runs (a new scan does).
    void cancelVMAnalysis();
    // Cancels the analysis in the slot only when it is of this kind, so a screen that goes
    // away stops its own work and never one another screen started meanwhile.
    enum class VMAnalysisKind { inventory, detail };
    void cancelVMAnalysis(VMAnalysisKind kind);
    // Start and stop of access to a user-chosen folder (kept as calls; the path itself is the grant).
    std::function<bool(const QUrl&)> startAccessingFolder = [](const QUrl&) { return true; };
    std::function<void(const QUrl&)> stopAccessingFolder = [](const QUrl&) {};

    // ---- clean-up and protocols
    // The paths of the items stay in `cleanupPathsInProgress` until the run is over, so that no
    // control starts a second removal of the same items meanwhile.
    void performCleanup(std::vector<CleanupItem> items, QString sourceID, QString categoryID, QString displayName,
                        std::function<void(const CleanupOutcome&)> done = {});
    // Removes the paths of the chosen categories of a browser. Just before, the browser is
    // asked whether it is running (off the main thread); if it is, or that cannot be told, its
    // cookies and sessions are left in place and reported as failures with the reason.
    void performBrowserCleanup(const BrowserEntry& browser, const QStringList& categoryKeys,
                               std::function<void(const CleanupOutcome&)> done = {});
    // Moves one clean-up category of a browser to the Trash, then scans the browsers anew.
    // Just before, the browser is asked whether it runs; while it runs (or cannot be asked) a
    // category that holds its sign-ins or site data is refused, every item with the reason.
    // An outcome that left an item behind goes to `browserCleanupResults` together with the new
    // list, in place of the one an earlier clean-up of the same category left there; one that
    // moved everything only takes that earlier one away.
    void cleanBrowserCategory(const BrowserEntry& browser, const BrowserCleanupCategory& category, bool heldWhileRunning,
                              std::vector<CleanupItem> items,
                              QString sourceID, QString categoryID, QString displayName,
                              std::function<void(const CleanupOutcome&)> done = {});
    // Scans the browsers and replaces `browserEntries` and `browserStatus`. Every rescan takes
    // a new generation; one that finishes after a later one started stores nothing.
    void rescanBrowsers(std::function<void()> done = {});
    quint64 browserRescanGeneration() const { return m_browserRescanGeneration; }
    // Whether a removal of any of these items is running.
    bool isCleanupInProgress(const std::vector<CleanupItem>& items) const;
    // Grows with every write of `field` except a clean-up's taking out what it moved: a list of
    // another generation was replaced (by an analysis, restored results, the caches' deletion),
    // and what a screen said about the one before (a clean-up's outcome) no longer holds.
    quint64 resultsGeneration(Field field) const;
    // Whether the user protected the item's path or a folder above it: the screens offer no
    // move of it. `protectedFoldersChanged` tells them when the protected folders changed.
    bool isProtected(const QUrl& url) const;
    void protectedFoldersChanged();
    // Takes `moved` out of every list of the results as a clean-up that moved it would: a row
    // at or inside one leaves, a folder row above one holds what is left, ranked anew. Unlike
    // after a clean-up, a new search still finds it. (The restore takes the program's own
    // folders out of results that counted them this way; a search leaves them out on its own.)
    void takeOutOfResults(const MovedItems& moved);
    void loadPersistedData(std::function<void()> done = {});
    // Edits of the stored protocol and history. The list on screen changes only after the
    // store wrote the change, so what is still on disk never vanishes from the screen only to
    // come back at the next load; a failure is logged and handed to `done` (none on success).
    using StoreEditDone = std::function<void(const std::optional<ErrorInfo>& failure)>;
    void deleteCleanupRecord(const QUuid& id, StoreEditDone done = {});
    void clearCleanupHistory(StoreEditDone done = {});

    // ---- notices about the program's own files
    // Takes in what the stores posted since the last call (a file set aside, one that cannot
    // be written, a scan not saved in the history) into `storageNotices`.
    void collectStorageNotices();
    void dismissStorageNotices();

    // ---- on-demand analyses
    using MailScanOperation = std::function<MailScanResult(const TaskHandle&)>;
    // A plain list returned by the operation counts as read.
    using IOSBackupScanOperation = std::function<IOSBackupScanResult(const TaskHandle&)>;
    void startMailAnalysis(MailScanOperation scan = {});
    void cancelMailAnalysis();
    void startIOSBackupAnalysis(IOSBackupScanOperation scan = {});
    void cancelIOSBackupAnalysis();
    void startBackupAnalysis();
    void cancelBackupAnalysis();
    // The update check asks other servers about the installed applications, so it runs only
    // with the user's consent: in the direct build the agreement given once and remembered,
    // otherwise a confirmation for this very check. Without it nothing is sent.
    void startAppUpdateCheck(std::vector<AppUsageInfo> apps, QSet<AppInstallationID> selected,
                             QSet<AppInstallationID> excludedIDs, QSet<QString> excludedBundleIDs,
                             bool confirmedForThisCheck = false);
    void cancelAppUpdateCheck();
    // The remembered agreement ("drovenkel.updatePrivacyAcknowledged"); the store build never
    // remembers it.
    bool isUpdatePrivacyAcknowledged() const;
    void acknowledgeUpdatePrivacy();
    // Walks `folder`, finds the similar images in it (threshold 0.2) and keeps the groups in
    // `similarImageGroups`; the progress goes to `similarImagesProgress`. A new scan replaces
    // a running one.
    void startSimilarImagesScan(const QUrl& folder);
    // Cancels the running similar-images scan only; it ends with its `cancelled` record.
    void cancelSimilarImagesScan();
    // Looks for near-duplicate files among `fuzzySearchCandidates` off the main thread and
    // replaces `fuzzyDuplicateGroups` with the result (announced even when empty). A new
    // search or a scan start cancels a running one, which then changes nothing. `done` runs
    // on the main thread in every case.
    void findFuzzyDuplicates(std::function<void()> done = {});
    void cancelFuzzyDuplicateSearch();

    // ---- virtual machines
    std::optional<VMScopedAccess> makeVMScopedAccess() const;
    void analyzeVMInventory();
    void analyzeVMDetail(const VirtualMachine& machine);

    // ---- search and history
    // Searches the scan's tree (or, without a tree, the stored index) off the main thread; a
    // new search cancels the running one, whose result is never shown. `searchText` becomes
    // the query's text: the text and the hits on record belong to one search.
    void runFileSearch(const FileSearchQuery& query);
    void searchForSearchText();
    // Stops a running file search and forgets the last search: its text, its file and global
    // hits, its error, and that one ran.
    void clearSearch();
    void updateGlobalSearch(const QString& query);
    void clearGlobalSearch();
    void deleteStorageSnapshot(const QUuid& id, StoreEditDone done = {});
    // Empties both snapshot files; once written, the series and every record derived from
    // them (growth, change summary, insights, hotspots, forecast, personal insights) are gone.
    void clearStorageHistory(StoreEditDone done = {});

    // ---- favourites, observed folders, services, history loading
    std::vector<FavoriteItem> pinnedFavorites() const;
    void addFavorite(const FavoriteItem& item);
    bool isFavorite(const FavoriteTarget& target) const;
    void removeFavorite(const QUuid& id);
    void toggleFavoritePin(const QUuid& id);
    std::optional<QUuid> favoriteID(const FavoriteTarget& target) const;
    bool isFavoriteUnavailable(const FavoriteItem& item) const;
    void addObservedFolder(const ObservedFolder& folder);
    void removeObservedFolder(const QUuid& id);
    void updateObservedFolder(const QUuid& id, const std::function<void(ObservedFolder&)>& edit);
    void loadHistoricalSnapshotsIfNeeded(std::function<void()> done = {});
    void loadSystemServices(std::function<void()> done = {});
    // The security profiles of the installed applications, computed off the main thread for
    // the screen that asks; the state keeps none. `done` gets nothing when they could not be
    // computed, so a screen never shows an empty list for a question it did not answer.
    void loadSecurityProfiles(std::function<void(std::optional<AppSecurityProfiles::Report>)> done);
    // The application bundle's location, for the application's own login item.
    QUrl applicationLocation;

    // ---- exports
    // Makes the content with `makeContent` off the main thread (it must own what it reads) and
    // writes it atomically to `path`; `done` gets the path or the failure in plain words on
    // the main thread. The work is not tied to a screen: leaving it does not stop the write.
    void exportFile(QString path, std::function<QByteArray()> makeContent, std::function<void(const ExportResult&)> done);
    // The analysis report of the current results in `format`, taken from the state now.
    void exportReport(ExportFormat format, QString path, std::function<void(const ExportResult&)> done);

    // ---- actions of the screens
    // Each call is a run with its own id, off the main thread. A newer call for the same
    // subject (the same application, package or browser) replaces the older run, which is
    // cancelled where it can be and whose late answer is dropped: `done` runs at most once,
    // on the main thread, and only for the newest run of its subject. A run that could not
    // answer gives nothing instead of an empty list.
    struct AppDataFootprint {
        std::vector<AppDataLocation> locations; // largest first
        SourceStatus status;
    };
    QUuid appDataFootprint(const AppUsageInfo& app, std::function<void(std::optional<AppDataFootprint>)> done);
    QUuid homebrewFootprint(const HomebrewPackage& package,
                            std::function<void(std::optional<std::vector<HomebrewFootprintItem>>)> done);
    // Whether the browser runs now; nothing when that cannot be told.
    QUuid queryBrowserRunning(const BrowserEntry& browser, std::function<void(std::optional<bool>)> done);
    // Whether `runID` is the newest run of its subject and has not answered yet.
    bool isCurrentActionRun(const QUuid& runID) const;
    // Empties the diagnostic log (and `diagnosticEvents`); `done` gets whether it worked.
    void clearDiagnosticLog(std::function<void(bool cleared)> done = {});
    // The diagnostic log as text (every event, or those at or after `since`), for copying.
    QUuid diagnosticLogText(std::optional<Date> since, std::function<void(std::optional<QString>)> done);
    // The same text written to `path` through the export service.
    void exportDiagnosticLog(std::optional<Date> since, QString path, std::function<void(const ExportResult&)> done);

    // ---- preference loaders (used by the constructor)
    static UserProfilePreferences loadProfilePreferences(const SettingsStore& defaults);
    static std::vector<FavoriteItem> loadFavorites(const SettingsStore& defaults);
    static std::vector<ObservedFolder> loadObservedFolders(const SettingsStore& defaults);

Q_SIGNALS:
    void changed(drovenkel::AppState::Field field);

private:
    template <typename T>
    void assignSilent(Field field, T& member, T value)
    {
        if (member == value) {
            member = std::move(value);
            afterChange(field);
            return;
        }
        member = std::move(value);
        afterChange(field);
        Q_EMIT changed(field);
    }
    // A preference: the value is stored (`store`) and the after-change step run before the
    // change is announced, so an observer that reads the settings store sees the new value.
    template <typename T, typename Store>
    void assignStoring(Field field, T& member, T value, Store store, bool announceSame = false)
    {
        const bool same = member == value;
        member = std::move(value);
        store();
        afterChange(field);
        if (!same || announceSame)
            Q_EMIT changed(field);
    }
    template <typename T>
    void assignNotify(Field field, T& member, T value)
    {
        member = std::move(value);
        afterChange(field);
        Q_EMIT changed(field);
    }
    void afterChange(Field field);
    // Runs `storeCall` off the main thread, then on the main thread `apply` when it succeeded
    // (else logs `what` failed), and `done` with the failure.
    void runStoreEdit(std::function<void()> storeCall, std::function<void()> apply, StoreEditDone done,
                      const QString& what);
    void writePreferenceData(const char* key, const Json& json);
    void persistFavorites();
    void persistObservedFolders();
    void applyLanguageRule();
    void logInfo(const QString& message, const LogContext& context);

    SettingsStore& m_defaults;
    AppServices m_services;
    NavigationCoordinator* m_navigation = nullptr;

#define DROVENKEL_FIELD_MEMBER(T, name, Name, init) T m_##name = init;
    DROVENKEL_APP_STATE_FIELDS(DROVENKEL_FIELD_MEMBER, DROVENKEL_FIELD_MEMBER)
#undef DROVENKEL_FIELD_MEMBER

    qint64 m_seenInsightsCount = 0;
    UserProfilePreferences m_storedProfilePreferences;
    bool m_hasCompletedOnboarding = false;
    bool m_isBetaChannelEnabled = false;
    bool m_menuBarEnabled = false;
    bool m_loginItemEnabled = false;
    std::optional<QString> m_loginItemStatusHint;
    bool m_agentQuitAlertEnabled = true;
    ScanSchedule m_scanSchedule;
    std::optional<ScanRunMetrics> m_lastScanMetrics;
    std::vector<FavoriteItem> m_favorites;
    std::vector<ObservedFolder> m_observedFolders;
    bool m_isPersistentSearchIndexEnabled = true;
    AppearancePreference m_appearancePreference = AppearancePreference::system;
    DKThemeID m_visualTheme = DKThemeID::standard;
    DKFontFamily m_fontFamily = DKFontFamily::brand;
    DKTextSize m_textSize = DKTextSize::standard;
    QString m_languageCode;
    std::unique_ptr<SimilarImagesScanner> m_similarImagesScanner;
    std::optional<TaskHandle> m_similarImagesWalk;
    VMAnalysisKind m_vmAnalysisKind = VMAnalysisKind::inventory; // of the task in the slot
    std::function<void()> m_cancelSimilarImagesRun;
    std::optional<TaskHandle> m_fuzzyTask;
    // Counts the writes of the snapshot series, so that a load that was overtaken by a newer
    // series (a scan, the restore, clearing the history) does not bring back the older one.
    quint64 m_historicalSnapshotsWrites = 0;
    // The tree `movedSinceScan` follows.
    QUuid m_movedSinceTree;
    std::map<Field, quint64> m_resultsGenerations;
    // Set while a clean-up takes what it moved out of the lists: no new generation.
    bool m_takingOutMoved = false;
    // The newest browser rescan; older ones finishing later are dropped.
    quint64 m_browserRescanGeneration = 0;
    // The newest run of each screen action's subject ("kind:subject"), with its task.
    struct ActionRun {
        QUuid id;
        TaskHandle task;
    };
    QHash<QString, ActionRun> m_actionRuns;
    // Counts the clears of the diagnostic log, so that a load begun before one keeps nothing.
    quint64 m_diagnosticLogClears = 0;
    // The results saved after clean-ups, written one at a time, newest last; a clean-up during a
    // scan is saved once the scan is over.
    std::shared_ptr<PendingResultsSave> m_pendingResultsSave;
    QMetaObject::Connection m_saveResultsAfterScan;
    void saveResultsAfterCleanup();
    // Takes what a clean-up moved out of every list that names it.
    void pruneMovedRows(const MovedItems& moved);
    // Starts a run for `subject`, replacing (and cancelling) the one before.
    ActionRun beginActionRun(const QString& subject);
    // Whether `run` is still the newest of `subject`; ends it when it is.
    bool finishActionRun(const QString& subject, const QUuid& run);
};

template <> struct EnumTable<AppState::AppearancePreference> {
    static constexpr std::array<EnumCase<AppState::AppearancePreference>, 3> cases{{
        {AppState::AppearancePreference::system, "system"},
        {AppState::AppearancePreference::light, "light"},
        {AppState::AppearancePreference::dark, "dark"}}};
};

// The marketing version and the build number of the application; both come from the build's
// one version.
namespace AppVersion {
inline constexpr const char* marketing = buildinfo::kVersion;
QString build();
} // namespace AppVersion

} // namespace drovenkel
