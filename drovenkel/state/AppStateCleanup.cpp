#include "state/AppState.h"

#include "analysis/cleanup/BrowserScanner.h"
#include "core/DrovenkelError.h"
#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "platform/AppPaths.h"
#include "platform/PathNormalization.h"
#include "platform/trash/TrashPlaces.h"
#include "platform/UuidText.h"
#include "state/MovedItems.h"
#include "state/ScanCacheBuilder.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopedValueRollback>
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

} // namespace

bool AppState::isCleanupInProgress(const std::vector<CleanupItem>& items) const
{
    for (const auto& item : items)
        if (m_cleanupPathsInProgress.contains(item.url.adjusted(QUrl::StripTrailingSlash).toString()))
            return true;
    return false;
}

quint64 AppState::resultsGeneration(Field field) const
{
    const auto it = m_resultsGenerations.find(field);
    return it == m_resultsGenerations.end() ? 0 : it->second;
}

bool AppState::isProtected(const QUrl& url) const
{
    return m_services.isProtected && m_services.isProtected(url);
}

void AppState::protectedFoldersChanged()
{
    Q_EMIT changed(Field::protectedFolders);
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
                const MovedItems moved(outcome.trashed, items);
                pruneMovedRows(moved);
                const auto isTrashedOrInside = [&](const QUrl& u) { return moved.isMovedOrInside(u); };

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

void AppState::pruneMovedRows(const MovedItems& moved)
{
    {
        const QScopedValueRollback taking(m_takingOutMoved, true);
        takeOutOfResults(moved);
    }
    // A new search over the scanned tree, or over the index a restart searches, still finds
    // what moved: its hits are told by this record until the next scan.
    if (!moved.paths().empty())
        modifyMovedSinceScan([&](PathList& paths) { paths.insert(paths.end(), moved.paths().begin(), moved.paths().end()); });
}

void AppState::takeOutOfResults(const MovedItems& moved)
{
    // A row at or inside a moved item names what is no longer there; a folder row above one
    // holds what is left. Each list is written once.
    const auto gone = [&](const QUrl& url) { return moved.isMovedOrInside(url); };
    const auto nodeGone = [&](const FSNodePtr& n) { return moved.isMovedOrInside(*n); };
    // One copy per node, so that a node listed twice (large and forgotten) stays one row.
    QHash<const FSNode*, FSNodePtr> lowered;
    // The nodes of a list without those that went, a folder above one at what is left.
    const auto pruneNodes = [&](NodeList& nodes) {
        bool changedSize = false;
        NodeList kept;
        kept.reserve(nodes.size());
        for (const auto& n : nodes) {
            const MovedItems::Place place = moved.placeOf(*n);
            if (place.gone)
                continue;
            if (place.movedBelow == 0) {
                kept.push_back(n);
                continue;
            }
            auto it = lowered.find(n.get());
            if (it == lowered.end())
                it = lowered.insert(n.get(), n->detachedCopy(MovedItems::whatIsLeft(n->size(), place)));
            kept.push_back(*it);
            changedSize = true;
        }
        nodes = std::move(kept);
        return changedSize;
    };
    // Records that name a path, each with its size: those that went leave, one above a moved
    // item holds what is left.
    const auto pruneRecords = [&](auto& records, const auto& urlOf, const auto& sizeOf) {
        std::remove_cvref_t<decltype(records)> kept;
        kept.reserve(records.size());
        for (auto& r : records) {
            const MovedItems::Place place = moved.placeOf(urlOf(r));
            if (place.gone)
                continue;
            qint64& size = sizeOf(r);
            size = MovedItems::whatIsLeft(size, place);
            kept.push_back(std::move(r));
        }
        records = std::move(kept);
    };
    const auto touched = [&](const QUrl& url) {
        const MovedItems::Place place = moved.placeOf(url);
        return place.gone || place.movedBelow > 0;
    };
    // Ranked by size, largest first, as the scan listed them.
    const auto pruneRanked = [&](NodeList& nodes) {
        if (pruneNodes(nodes))
            std::stable_sort(nodes.begin(), nodes.end(), [](const FSNodePtr& a, const FSNodePtr& b) { return a->size() > b->size(); });
    };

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
        pruneNodes(kept);
        if (kept.empty())
            continue;
        r.setRemnants(std::move(kept));
        remnants.push_back(std::move(r));
    }
    setAppRemnants(std::move(remnants));

    modifyProjectFinds([&](ProjectFindList& l) {
        pruneRecords(l, [](const ProjectFind& p) { return p.targetURL; }, [](ProjectFind& p) -> qint64& { return p.size; });
    });
    modifyLargeFiles(pruneRanked);
    modifyForgottenFiles(pruneRanked);
    modifyDownloadEntries([&](DownloadList& l) {
        pruneRecords(l, [](const DownloadEntry& d) { return d.url; }, [](DownloadEntry& d) -> qint64& { return d.size; });
    });
    // The map's top entries lead into the scanned tree, which stays as the scan found it.
    // Restored ones, without a tree, hold what is left like any folder row; one that holds
    // nothing any more is no top entry.
    modifyStorageMapRootNodes([&](NodeList& l) {
        if (m_scanRootNode) {
            removeIf(l, nodeGone);
            return;
        }
        pruneRanked(l);
        removeIf(l, [](const FSNodePtr& n) { return n->size() <= 0; });
    });

    std::vector<JunkCategory> junk;
    for (auto c : m_junkCategories) {
        pruneRecords(c.items, [](const JunkItem& i) { return i.url; }, [](JunkItem& i) -> qint64& { return i.size; });
        if (!c.items.empty())
            junk.push_back(std::move(c));
    }
    setJunkCategories(std::move(junk));

    // A category whose own folder was moved holds nothing any more; one restored without its
    // nodes holds its size less what moved from inside it. The nodes of a scanned one stay the
    // tree's: its rows show a folder that lost a node by what is left in it.
    std::vector<StorageSource> sources = m_storageSources;
    for (auto& s : sources)
        for (auto& c : s.categories) {
            const MovedItems::Place root = c.rootURL ? moved.placeOf(*c.rootURL) : MovedItems::Place{};
            if (root.gone) {
                c = SourceCategory::restored(c.id, c.displayName, 0, c.rootURL, c.riskLevel, c.trustLevel, c.benefitLevel);
                continue;
            }
            if (c.nodes.empty() && root.movedBelow > 0) {
                SourceCategory left = SourceCategory::restored(c.id, c.displayName, MovedItems::whatIsLeft(c.size(), root),
                                                               c.rootURL, c.riskLevel, c.trustLevel, c.benefitLevel);
                left.rootIdentity = c.rootIdentity;
                left.fromSavedResults = c.fromSavedResults;
                c = std::move(left);
                continue;
            }
            removeIf(c.nodes, nodeGone);
        }
    setStorageSources(std::move(sources));

    // File search hits, which are files.
    if (std::any_of(m_searchResults.begin(), m_searchResults.end(), nodeGone))
        modifySearchResults([&](NodeList& l) { removeIf(l, nodeGone); });
    // Groups of pictures and near duplicates lose their members that went; a group left with one
    // member is none. A list that lost nothing is not written.
    const auto pruneGroups = [&](const auto& groups, const auto& memberGone, const auto& remake) {
        std::remove_cvref_t<decltype(groups)> kept;
        bool changed = false;
        for (const auto& g : groups) {
            auto members = g.members();
            removeIf(members, memberGone);
            if (members.size() == g.members().size()) {
                kept.push_back(g);
                continue;
            }
            changed = true;
            if (auto group = remake(g, std::move(members)))
                kept.push_back(std::move(*group));
        }
        return changed ? std::optional(std::move(kept)) : std::nullopt;
    };
    if (auto similar = pruneGroups(
            m_similarImageGroups, [&](const SimilarImageEntry& e) { return gone(e.url); },
            [](const SimilarImageGroup& g, std::vector<SimilarImageEntry> members) { return SimilarImageGroup::make(g.id(), std::move(members)); }))
        setSimilarImageGroups(std::move(*similar));
    // The near duplicates, and the files a new search for them would look at.
    if (std::any_of(m_fuzzySearchCandidates.begin(), m_fuzzySearchCandidates.end(), nodeGone))
        modifyFuzzySearchCandidates([&](NodeList& l) { removeIf(l, nodeGone); });
    if (auto fuzzy = pruneGroups(m_fuzzyDuplicateGroups, nodeGone, [](const FuzzyDuplicateGroup& g, std::vector<FSNodePtr> members) {
            return FuzzyDuplicateGroup::make(g.id(), std::move(members), g.confidence(), g.nameSimilarity(), g.sizeRatio());
        }))
        setFuzzyDuplicateGroups(std::move(*fuzzy));

    modifyInstalledApps([&](AppList& l) {
        pruneRecords(l, [](const AppUsageInfo& a) { return a.url; }, [](AppUsageInfo& a) -> qint64& { return a.size; });
    });
    modifyHomebrewPackages([&](HomebrewList& l) {
        pruneRecords(l, [](const HomebrewPackage& p) { return p.cellarURL; }, [](HomebrewPackage& p) -> qint64& { return p.sizeBytes; });
    });

    std::vector<BrowserEntry> browsers;
    for (const auto& b : m_browserEntries) {
        // A browser's figures are read from its paths together: where one of them went, lay in
        // what went or held part of it, the entry starts over from what is certain.
        bool changed = std::any_of(b.cachePaths.begin(), b.cachePaths.end(), touched);
        for (const auto& c : b.cleanupCategories)
            changed = changed || std::any_of(c.paths.begin(), c.paths.end(), touched);
        if (!changed) {
            browsers.push_back(b);
            continue;
        }
        BrowserEntry reset;
        reset.name = b.name;
        reset.bundleID = b.bundleID;
        for (const auto& p : b.cachePaths)
            if (!gone(p))
                reset.cachePaths.push_back(p);
        reset.isInstalled = b.isInstalled;
        browsers.push_back(std::move(reset));
    }
    setBrowserEntries(std::move(browsers));

    // Device backups: a moved backup (or one inside a moved folder) leaves the list at once, so
    // it is neither offered for removal again nor counted, without a new search.
    if (std::any_of(m_iosBackupEntries.begin(), m_iosBackupEntries.end(), [&](const IOSBackupEntry& e) { return touched(e.url); }))
        modifyIosBackupEntries([&](IOSBackupList& l) {
            pruneRecords(l, [](const IOSBackupEntry& e) { return e.url; }, [](IOSBackupEntry& e) -> qint64& { return e.size; });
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
