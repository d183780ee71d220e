#include "state/AppState.h"

#include "analysis/cleanup/BrowserScanner.h"
#include "core/DrovenkelError.h"
#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "platform/AppPaths.h"
#include "platform/PathNormalization.h"
#include "platform/TrashPlaces.h"
#include "platform/UuidText.h"
#include "state/ScanCacheBuilder.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <mutex>

namespace drovenkel {

// The newest results waiting to be saved. A writer holds the lock while it writes and takes
// whatever is newest then, so a document built earlier never replaces a later one.
struct PendingResultsSave {
    std::mutex writing;
    std::mutex slot;
    std::optional<ScanCache> newest;
};

namespace {

template <typename T, typename Pred>
void removeIf(std::vector<T>& v, Pred pred)
{
    v.erase(std::remove_if(v.begin(), v.end(), pred), v.end());
}

// `text` where it stands alone, not as part of a longer word ("System" in "Systempfad").
QRegularExpression wholeWord(const QString& text)
{
    return QRegularExpression(QStringLiteral("(?<![\\p{L}\\p{N}])") + QRegularExpression::escape(text)
                                  + QStringLiteral("(?![\\p{L}\\p{N}])"),
                              QRegularExpression::UseUnicodePropertiesOption);
}

// What one clean-up moved, for the lists that follow it. A folder takes what lies below it
// along, told by whole path components ("/a/b" lies in "/a", "/ab" does not).
class MovedItems {
public:
    explicit MovedItems(const std::vector<QUrl>& trashed)
    {
        for (const auto& url : trashed) {
            // One canonical URL form, so a folder URL with or without its trailing slash names
            // the same entry.
            m_urls.insert(url.adjusted(QUrl::StripTrailingSlash));
            QByteArray path = nativePathFromFileUrl(url);
            while (path.size() > 1 && path.endsWith('/'))
                path.chop(1);
            if (path.size() > 1) {
                m_lengths.insert(path.size());
                m_paths.insert(std::move(path));
            }
        }
    }

    bool isMoved(const QUrl& url) const { return m_urls.contains(url.adjusted(QUrl::StripTrailingSlash)); }
    bool isMovedOrInside(const QUrl& url) const { return isMoved(url) || liesInside(nativePathFromFileUrl(url)); }
    bool isMovedOrInside(const FSNode& node) const
    {
        const QByteArray path = node.nativePath();
        return isMoved(fileUrlFromNativePath(path)) || liesInside(path);
    }

private:
    // Only the components' ends whose length some moved path has are looked up.
    bool liesInside(const QByteArray& path) const
    {
        for (qsizetype end = path.indexOf('/', 1); end > 0; end = path.indexOf('/', end + 1))
            if (m_lengths.contains(end) && m_paths.contains(path.left(end)))
                return true;
        return false;
    }

    QSet<QUrl> m_urls;
    QSet<QByteArray> m_paths;
    QSet<qsizetype> m_lengths;
};

} // namespace

bool AppState::isCleanupInProgress(const std::vector<CleanupItem>& items) const
{
    for (const auto& item : items)
        if (m_cleanupPathsInProgress.contains(item.url.adjusted(QUrl::StripTrailingSlash).toString()))
            return true;
    return false;
}

void AppState::performCleanup(std::vector<CleanupItem> items, QString sourceID, QString categoryID,
                              QString displayName, std::function<void(const CleanupOutcome&)> done)
{
    QStringList claimed;
    for (const auto& item : items)
        claimed << item.url.adjusted(QUrl::StripTrailingSlash).toString();
    modifyCleanupPathsInProgress([&](StringSet& paths) {
        for (const auto& p : claimed)
            paths.insert(p);
    });
    auto cleanup = m_services.cleanup;
    // A move into a Trash on the same drive frees nothing, so the free space is measured again
    // after the move where it can be.
    auto freeSpaceOf = m_services.freeSpaceOf;
    const QString scannedFolder = m_lastScanRoot && m_lastScanRoot->isLocalFile() ? filePathOf(*m_lastScanRoot) : QString();
    struct Moved {
        CleanupOutcome outcome;
        std::optional<qint64> freeAfter;
    };
    runInBackground(
        this,
        [cleanup, freeSpaceOf, scannedFolder, items, sourceID, categoryID, displayName]() -> Moved {
            Moved moved;
            if (!cleanup) {
                // No clean-up engine in this build: nothing is moved, and every item says why.
                for (const auto& item : items)
                    moved.outcome.failed.push_back({item.url, QStringLiteral("Bereinigung in dieser Version nicht verfügbar")});
                return moved;
            }
            moved.outcome = cleanup(items, sourceID, categoryID, displayName);
            if (!moved.outcome.trashed.empty() && freeSpaceOf && !scannedFolder.isEmpty())
                moved.freeAfter = freeSpaceOf(scannedFolder);
            return moved;
        },
        [this, done, items, claimed](Outcome<Moved> result) {
            CleanupOutcome outcome;
            std::optional<qint64> freeAfter;
            if (result.ok()) {
                outcome = std::move(result.value->outcome);
                freeAfter = result.value->freeAfter;
            } else {
                // The engine broke off: nothing counts as moved, and every item says so.
                QString reason = QStringLiteral("Bereinigung abgebrochen");
                try {
                    std::rethrow_exception(result.error);
                } catch (const Error& e) {
                    reason = e.localizedDescription();
                } catch (...) {
                }
                for (const auto& item : items)
                    outcome.failed.push_back({item.url, reason});
            }
            if (!outcome.trashed.empty()) {
                const MovedItems moved(outcome.trashed);
                const auto isTrashed = [&](const QUrl& u) { return moved.isMoved(u); };
                // The file lists and the duplicates name files: one that lay in a moved folder
                // is no longer where its row says.
                const auto isTrashedOrInside = [&](const QUrl& u) { return moved.isMovedOrInside(u); };
                const auto nodeGone = [&](const FSNodePtr& n) { return moved.isMovedOrInside(*n); };

                std::vector<DuplicateGroup> groups;
                for (const auto& g : m_duplicateGroups) {
                    std::vector<FSNodePtr> members;
                    for (const auto& m : g.members())
                        if (!nodeGone(m))
                            members.push_back(m);
                    // Every surviving group is a new group.
                    if (auto group = DuplicateGroup::make(newUuid(), g.fileSize(), std::move(members), g.contentHash()))
                        groups.push_back(std::move(*group));
                }
                setDuplicateGroups(std::move(groups));

                std::vector<AppRemnant> remnants;
                for (auto r : m_appRemnants) {
                    std::vector<FSNodePtr> kept = r.remnants();
                    removeIf(kept, [&](const FSNodePtr& n) { return isTrashed(n->url()); });
                    if (kept.empty())
                        continue;
                    r.setRemnants(std::move(kept));
                    remnants.push_back(std::move(r));
                }
                setAppRemnants(std::move(remnants));

                modifyProjectFinds([&](ProjectFindList& l) { removeIf(l, [&](const ProjectFind& p) { return isTrashed(p.targetURL); }); });
                const auto dropNodes = [&](NodeList& l) { removeIf(l, [&](const FSNodePtr& n) { return isTrashed(n->url()); }); };
                const auto dropNodesInside = [&](NodeList& l) { removeIf(l, nodeGone); };
                modifyLargeFiles(dropNodesInside);
                modifyForgottenFiles(dropNodesInside);
                modifyDownloadEntries(
                    [&](DownloadList& l) { removeIf(l, [&](const DownloadEntry& d) { return isTrashedOrInside(d.url); }); });
                modifyStorageMapRootNodes(dropNodes);

                std::vector<JunkCategory> junk;
                for (auto c : m_junkCategories) {
                    removeIf(c.items, [&](const JunkItem& i) { return isTrashed(i.url); });
                    if (!c.items.empty())
                        junk.push_back(std::move(c));
                }
                setJunkCategories(std::move(junk));

                // The nodes below a moved folder go too, and a category whose own folder was
                // moved holds nothing any more.
                std::vector<StorageSource> sources = m_storageSources;
                for (auto& s : sources)
                    for (auto& c : s.categories) {
                        if (c.rootURL && isTrashedOrInside(*c.rootURL)) {
                            c = SourceCategory::restored(c.id, c.displayName, 0, c.rootURL, c.riskLevel, c.trustLevel,
                                                         c.benefitLevel);
                            continue;
                        }
                        removeIf(c.nodes, nodeGone);
                    }
                setStorageSources(std::move(sources));

                // File search hits and similar-image groups: a moved picture leaves its group,
                // and a group with one picture left is no group.
                if (std::any_of(m_searchResults.begin(), m_searchResults.end(), [&](const FSNodePtr& n) { return isTrashed(n->url()); }))
                    modifySearchResults(dropNodes);
                std::vector<SimilarImageGroup> similar;
                bool similarChanged = false;
                for (const auto& g : m_similarImageGroups) {
                    std::vector<SimilarImageEntry> members = g.members();
                    removeIf(members, [&](const SimilarImageEntry& e) { return isTrashed(e.url); });
                    if (members.size() == g.members().size()) {
                        similar.push_back(g);
                        continue;
                    }
                    similarChanged = true;
                    if (auto group = SimilarImageGroup::make(g.id(), std::move(members)))
                        similar.push_back(std::move(*group));
                }
                if (similarChanged)
                    setSimilarImageGroups(std::move(similar));

                // The Trash figure follows what went into the home trash, where the scan measured it
                // (it lies inside the scanned folder): the items moved from its file system, each
                // once (what went along with a moved folder is in that folder's size).
                if (m_lastScanRoot && m_lastScanRoot->isLocalFile()
                    && pathIsWithin(standardizedPath(AppPaths::trashDirectory()), standardizedPath(filePathOf(*m_lastScanRoot)))) {
                    qint64 intoHomeTrash = 0;
                    QHash<QString, bool> homeTrashVolume;
                    QSet<QUrl> counted;
                    for (const auto& item : items) {
                        const QUrl url = item.url.adjusted(QUrl::StripTrailingSlash);
                        const QUrl parent = url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
                        if (!moved.isMoved(url) || (parent != url && isTrashedOrInside(parent)) || !url.isLocalFile()
                            || counted.contains(url))
                            continue;
                        counted.insert(url);
                        const QString folder = parent.toLocalFile();
                        if (!homeTrashVolume.contains(folder))
                            homeTrashVolume.insert(folder, TrashPlaces::movesIntoHomeTrash(folder));
                        if (homeTrashVolume.value(folder))
                            intoHomeTrash = saturatingAdd(intoHomeTrash, std::max<qint64>(item.size, 0));
                    }
                    if (intoHomeTrash > 0)
                        setTrashSize(saturatingAdd(m_trashSize, intoHomeTrash));
                }

                qint64 freeSpace = freeAfter ? *freeAfter : saturatingAdd(m_availableDiskSpace, outcome.bytesFreed);
                if (m_totalDiskCapacity > 0)
                    freeSpace = std::min(freeSpace, m_totalDiskCapacity);
                if (freeSpace != m_availableDiskSpace)
                    setAvailableDiskSpace(freeSpace);

                modifyInstalledApps([&](AppList& l) { removeIf(l, [&](const AppUsageInfo& a) { return isTrashed(a.url); }); });
                modifyHomebrewPackages([&](HomebrewList& l) { removeIf(l, [&](const HomebrewPackage& p) { return isTrashed(p.cellarURL); }); });

                std::vector<BrowserEntry> browsers;
                for (const auto& b : m_browserEntries) {
                    std::vector<QUrl> kept;
                    for (const auto& p : b.cachePaths)
                        if (!isTrashed(p))
                            kept.push_back(p);
                    if (kept.size() == b.cachePaths.size())
                        browsers.push_back(b);
                    else {
                        // An entry that lost a path starts over from what is certain.
                        BrowserEntry reset;
                        reset.name = b.name;
                        reset.bundleID = b.bundleID;
                        reset.cachePaths = std::move(kept);
                        reset.isInstalled = b.isInstalled;
                        browsers.push_back(std::move(reset));
                    }
                }
                setBrowserEntries(std::move(browsers));

                // Device backups: a moved backup (or one inside a moved folder) leaves the list at
                // once, so it is neither offered for removal again nor counted, without a new search.
                if (std::any_of(m_iosBackupEntries.begin(), m_iosBackupEntries.end(),
                                [&](const IOSBackupEntry& e) { return isTrashedOrInside(e.url); }))
                    modifyIosBackupEntries(
                        [&](IOSBackupList& l) { removeIf(l, [&](const IOSBackupEntry& e) { return isTrashedOrInside(e.url); }); });
            }
            if (!outcome.trashed.empty())
                saveResultsAfterCleanup();
            if (!outcome.failed.empty() && m_services.logWarning) {
                // The reason names the item for the screen; the log names no file of the user's.
                const CleanupFailure& first = outcome.failed.front();
                QString reason = first.reason;
                if (const QString name = lastPathComponent(first.url); !name.isEmpty())
                    reason.replace(wholeWord(name), QStringLiteral("…"));
                m_services.logWarning(QStringLiteral("Aufräumen teilweise fehlgeschlagen"), QStringLiteral("AppState"),
                                      {{QStringLiteral("erster_fehler"), reason}});
            }
            // Only a line the protocol's file holds is listed; one that could not be stored was
            // told by the store as a file that cannot be written.
            if (outcome.record && outcome.recordSaved)
                modifyCleanupHistory([&](CleanupRecordList& l) { l.insert(l.begin(), *outcome.record); });
            if (m_services.diagnosticEvents) {
                auto events = m_services.diagnosticEvents();
                std::reverse(events.begin(), events.end());
                setDiagnosticEvents(std::move(events));
            }
            // Released once the lists show the result, so no control offers the moved items again.
            modifyCleanupPathsInProgress([&](StringSet& paths) {
                for (const auto& p : claimed)
                    paths.remove(p);
            });
            if (done)
                done(outcome);
        });
}

void AppState::saveResultsAfterCleanup()
{
    if (!m_services.saveScanCache)
        return;
    // A running scan saves the results it built before this clean-up; these follow once it is over.
    if (isScanning()) {
        if (!m_saveResultsAfterScan)
            m_saveResultsAfterScan = connect(this, &AppState::changed, this, [this](Field field) {
                if (field != Field::activeScanRunID || isScanning())
                    return;
                disconnect(std::exchange(m_saveResultsAfterScan, {}));
                saveResultsAfterCleanup();
            });
        return;
    }
    std::optional<ScanCache> cache = buildScanCache(*this);
    if (!cache)
        return;
    if (!m_pendingResultsSave)
        m_pendingResultsSave = std::make_shared<PendingResultsSave>();
    auto pending = m_pendingResultsSave;
    {
        const std::lock_guard lock(pending->slot);
        pending->newest = std::move(cache);
    }
    auto save = m_services.saveScanCache;
    runInBackground(
        this,
        [pending, save] {
            const std::lock_guard writing(pending->writing);
            std::optional<ScanCache> cache;
            {
                const std::lock_guard lock(pending->slot);
                cache = std::exchange(pending->newest, std::nullopt);
            }
            // Taken and written by a writer before this one.
            if (cache)
                save(*cache);
            return true;
        },
        [this](Outcome<bool> out) {
            if (out.ok() || !m_services.logWarning)
                return;
            const ErrorInfo failure = errorInfoOf(out.error);
            m_services.logWarning(QStringLiteral("Gespeicherte Ergebnisse nach dem Aufräumen nicht aktualisiert"),
                                  QStringLiteral("AppState"),
                                  {{QStringLiteral("domain"), failure.domain},
                                   {QStringLiteral("code"), QString::number(failure.code)}});
        });
}

void AppState::performBrowserCleanup(const BrowserEntry& browser, const QStringList& categoryKeys,
                                     std::function<void(const CleanupOutcome&)> done)
{
    std::vector<BrowserCleanupCategory> chosen;
    for (const auto& c : browser.cleanupCategories)
        if (categoryKeys.contains(c.key) && !c.paths.empty())
            chosen.push_back(c);
    auto probe = m_services.isBrowserRunning;
    runInBackground(
        this,
        [probe, browser] {
            // A browser that cannot be asked counts as running: its cookies stay.
            return !probe || probe(browser);
        },
        [this, browser, chosen, done](Outcome<bool> running) {
            const bool held = !running.ok() || *running.value;
            std::vector<CleanupItem> items;
            std::vector<CleanupFailure> kept;
            const QString reason = L10n::text(QStringLiteral("browser.cleanup.heldWhileRunning"),
                                              L10n::bundle(localeForLanguage(m_languageCode)), {L10nArg(browser.name)});
            for (const auto& c : chosen) {
                // The category's estimate spread over its paths, so the sum stays the estimate.
                const qint64 count = qint64(c.paths.size());
                const qint64 share = std::max<qint64>(c.estimatedSize, 0) / count;
                qint64 rest = std::max<qint64>(c.estimatedSize, 0) - share * count;
                for (size_t i = 0; i < c.paths.size(); ++i) {
                    const QUrl& url = c.paths[i];
                    if (held && BrowserScanner::isHeldWhileRunning(c.key)) {
                        kept.push_back({url, reason});
                        continue;
                    }
                    items.emplace_back(url, share + rest, PathGuard::Purpose::general,
                                       i < c.identities.size() ? c.identities[i] : std::nullopt);
                    items.back().fromSavedResults = c.fromSavedResults;
                    rest = 0;
                }
            }
            if (items.empty()) {
                CleanupOutcome outcome;
                outcome.failed = std::move(kept);
                if (done)
                    done(outcome);
                return;
            }
            performCleanup(std::move(items), QStringLiteral("browser"), browser.bundleID, browser.name,
                           [done, kept](const CleanupOutcome& result) {
                               CleanupOutcome outcome = result;
                               outcome.failed.insert(outcome.failed.end(), kept.begin(), kept.end());
                               if (done)
                                   done(outcome);
                           });
        });
}

void AppState::loadPersistedData(std::function<void()> done)
{
    struct Loaded {
        std::vector<CleanupRecord> records;
        std::vector<DiagnosticEvent> events;
        std::vector<StorageSnapshot> snapshots;
    };
    const AppServices services = m_services;
    const quint64 logClears = m_diagnosticLogClears;
    runInBackground(
        this,
        [services] {
            Loaded l;
            if (services.recoverTrash)
                services.recoverTrash();
            try {
                if (services.loadCleanupRecords) l.records = services.loadCleanupRecords();
            } catch (...) {
            }
            if (services.diagnosticEvents) l.events = services.diagnosticEvents();
            try {
                if (services.loadSnapshots) l.snapshots = services.loadSnapshots(90);
            } catch (...) {
            }
            return l;
        },
        [this, done, logClears](Outcome<Loaded> out) {
            Loaded l = out.ok() ? std::move(*out.value) : Loaded{};
            const auto newestFirst = [](const auto& a, const auto& b) { return a.timestamp > b.timestamp; };
            if (m_cleanupHistory.empty()) {
                std::stable_sort(l.records.begin(), l.records.end(), newestFirst);
                setCleanupHistory(std::move(l.records));
            }
            // Events read before the log was cleared stay cleared.
            if (m_diagnosticEvents.empty() && logClears == m_diagnosticLogClears) {
                std::reverse(l.events.begin(), l.events.end());
                setDiagnosticEvents(std::move(l.events));
            }
            if (m_storageSnapshots.empty()) {
                std::stable_sort(l.snapshots.begin(), l.snapshots.end(), newestFirst);
                setStorageSnapshots(std::move(l.snapshots));
            }
            if (done)
                done();
        });
}

void AppState::runStoreEdit(std::function<void()> storeCall, std::function<void()> apply, StoreEditDone done,
                            const QString& what)
{
    runInBackground(
        this,
        [storeCall] {
            if (storeCall)
                storeCall();
            return true;
        },
        [this, apply, done, what](Outcome<bool> out) {
            std::optional<ErrorInfo> failure;
            if (out.ok()) {
                apply();
            } else {
                failure = errorInfoOf(out.error);
                if (m_services.logWarning)
                    m_services.logWarning(what, QStringLiteral("AppState"),
                                          {{QStringLiteral("domain"), failure->domain},
                                           {QStringLiteral("code"), QString::number(failure->code)}});
            }
            if (done)
                done(failure);
        });
}

void AppState::deleteCleanupRecord(const QUuid& id, StoreEditDone done)
{
    auto remove = m_services.deleteCleanupRecord;
    runStoreEdit(
        [remove, id] { if (remove) remove(id); },
        [this, id] {
            modifyCleanupHistory([&](CleanupRecordList& l) { removeIf(l, [&](const CleanupRecord& r) { return r.id == id; }); });
        },
        std::move(done), QStringLiteral("Protokolleintrag nicht gelöscht"));
}

void AppState::clearCleanupHistory(StoreEditDone done)
{
    runStoreEdit(m_services.clearCleanupRecords, [this] { setCleanupHistory({}); }, std::move(done),
                 QStringLiteral("Protokoll nicht geleert"));
}

} // namespace drovenkel
