#include "analysis/cleanup/CleanupEngine.h"

#include "analysis/files/ContentHasher.h"
#include "core/DrovenkelError.h"
#include "core/JsonCoding.h"
#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "platform/BoundedFanOut.h"
#include "platform/DirectoryAccess.h"
#include "platform/DirectorySize.h"
#include "platform/PathNormalization.h"
#include "platform/SystemError.h"
#include "platform/TrashPlaces.h"
#include "platform/UuidText.h"
#include "scan/ExclusionList.h"

#include <QFile>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <mutex>
#include <numeric>
#include <sys/stat.h>

namespace drovenkel {

namespace {

const QString kCleanupEngineComponent = QStringLiteral("CleanupEngine");
// Items checked one after the other by one worker before the first move.
constexpr size_t kPrecheckRun = 256;

// Failure texts follow the language the program shows.
QString text(const QString& key, const std::vector<L10nArg>& args = {})
{
    return L10n::text(key, L10n::bundle(QLocale()), args);
}

QString refusalText(PathGuard::DenyReason reason)
{
    return text(rawValue(reason));
}

QString notFoundText(const QUrl& url)
{
    return text(QStringLiteral("Der Pfad \"%@\" existiert nicht (mehr)."), {lastPathComponent(url)});
}

// A path with empty and "." components and trailing slashes removed.
QByteArray comparable(const QByteArray& path)
{
    QByteArray out;
    for (const QByteArray& c : path.split('/'))
        if (!c.isEmpty() && c != ".")
            out += '/' + c;
    return out.isEmpty() ? QByteArray("/") : out;
}

QString mountInsideText(const QUrl& url)
{
    return text(QStringLiteral("In \"%@\" ist ein anderer Datenträger eingehängt; er käme mit in den Papierkorb."),
                {lastPathComponent(url)});
}

QString inTrashText(const QUrl& url)
{
    return text(QStringLiteral("\"%@\" liegt bereits im Papierkorb."), {lastPathComponent(url)});
}

// What differs from what the analysis saw, in plain words.
QString changedText(const QUrl& url, ExpectedFile::Difference difference, ExpectedFile::Type expected)
{
    using Difference = ExpectedFile::Difference;
    QString detail;
    switch (difference) {
    case Difference::type:
        detail = expected == ExpectedFile::Type::file ? text(QStringLiteral("An seiner Stelle liegt jetzt ein Ordner."))
                                                      : text(QStringLiteral("An seiner Stelle liegt jetzt eine Datei."));
        break;
    case Difference::replaced:
        detail = text(QStringLiteral("Unter dem Namen liegt jetzt etwas anderes."));
        break;
    case Difference::otherVolume:
        detail = text(QStringLiteral("Der Datenträger wurde seitdem gewechselt oder neu eingehängt."));
        break;
    case Difference::edited:
        detail = text(QStringLiteral("Die Datei wurde seitdem bearbeitet."));
        break;
    case Difference::place:
        detail = text(QStringLiteral("Ein Ordner auf dem Weg dorthin führt jetzt an einen anderen Ort."));
        break;
    case Difference::none:
        break;
    }
    const QString head = text(QStringLiteral("\"%@\" hat sich seit der Analyse geändert."), {lastPathComponent(url)});
    return detail.isEmpty() ? head : head + QLatin1Char(' ') + detail;
}

// Why the system would not move an item, in plain words.
QString causeText(FreedesktopTrash::Problem problem, int error)
{
    using Problem = FreedesktopTrash::Problem;
    switch (problem) {
    case Problem::insideTrash:
        return text(QStringLiteral("Der Papierkorb selbst und was darin liegt, wird nie verschoben."));
    case Problem::otherFileSystem:
        return text(QStringLiteral("Der Papierkorb liegt auf einem anderen Datenträger; Drovenkel kopiert und löscht nichts."));
    case Problem::noUsableTrash:
        return text(QStringLiteral("Dieser Datenträger hat keinen Papierkorb, der sich sicher nutzen lässt."));
    case Problem::none:
    case Problem::notFound:
    case Problem::notSameFile:
    case Problem::vetoed:
    case Problem::mountInside:
    case Problem::moveFailed:
        break;
    }
    switch (error) {
    case EACCES:
    case EPERM:
        return text(QStringLiteral("Keine Berechtigung, es aus seinem Ordner zu entfernen."));
    case EROFS:
        return text(QStringLiteral("Der Datenträger ist schreibgeschützt."));
    case EBUSY:
        return text(QStringLiteral("Es wird gerade benutzt oder ist ein eingehängter Datenträger."));
    case ENOSPC:
    case EDQUOT:
        return text(QStringLiteral("Auf dem Datenträger ist kein Platz mehr für den Papierkorb-Eintrag."));
    default:
        return text(QStringLiteral("Das System hat das Verschieben abgelehnt (Fehler %lld)."), {qint64(error)});
    }
}

ErrorInfo errorOf(const FreedesktopTrash::Result& result, const QString& cause)
{
    if (result.error != 0) {
        const SystemError e = SystemError::posix(result.error);
        return {e.domain, e.code, cause};
    }
    return {QStringLiteral("Drovenkel.FreedesktopTrash"), static_cast<qint64>(result.problem), cause};
}

bool isWithinPlace(const QByteArray& path, const QByteArray& folder)
{
    if (folder == "/")
        return path.startsWith('/') && path != "/";
    return path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == '/';
}

int depthOf(const QByteArray& path)
{
    return static_cast<int>(path.count('/'));
}

// The files and folders on the way to `place` (a real path), by entry: the same folder reached
// through another mount has another path but the same device and inode.
std::vector<FileIdentity> foldersAbove(const QByteArray& place)
{
    std::vector<FileIdentity> out;
    QByteArray folder = place;
    while (folder.size() > 1) {
        const qsizetype slash = folder.lastIndexOf('/');
        folder = slash <= 0 ? QByteArray("/") : folder.left(slash);
        struct stat st;
        if (::lstat(folder.constData(), &st) == 0)
            out.push_back({st.st_dev, st.st_ino});
    }
    return out;
}

// The items of a request by where they are and by entry: a kept copy is matched against them
// without going through the whole list, which a long list of copies would do for every move.
class ItemIndex {
public:
    explicit ItemIndex(const std::vector<ExpectedFile>& seen)
    {
        for (size_t i = 0; i < seen.size(); ++i) {
            if (!seen[i].place.isEmpty())
                m_byPlace[seen[i].place].push_back(i);
            if (seen[i].identity.inode != 0)
                m_byEntry[seen[i].identity].push_back(i);
            m_folders = m_folders || seen[i].type == ExpectedFile::Type::folder;
        }
    }
    // Whether `copy` (as it is now) leaves with an item that goes: it is one, lies inside one by
    // path, or is one of them or inside a folder of them by entry.
    bool leaves(const ExpectedFile& copy, const std::vector<ExpectedFile>& seen, const std::function<bool(size_t)>& goes) const
    {
        const auto anyGoes = [&](const std::vector<size_t>* listed, bool foldersOnly) {
            return listed && std::any_of(listed->begin(), listed->end(), [&](size_t i) {
                       return (!foldersOnly || seen[i].type == ExpectedFile::Type::folder) && goes(i);
                   });
        };
        for (QByteArray place = copy.place; !place.isEmpty();) {
            if (anyGoes(find(m_byPlace, place), false))
                return true;
            const qsizetype slash = place.lastIndexOf('/');
            place = place == "/" ? QByteArray() : slash <= 0 ? QByteArray("/") : place.left(slash);
        }
        if (copy.identity.inode != 0 && anyGoes(find(m_byEntry, copy.identity), false))
            return true;
        if (!m_folders)
            return false;
        const std::vector<FileIdentity> above = foldersAbove(copy.place);
        return std::any_of(above.begin(), above.end(), [&](const FileIdentity& folder) {
            return anyGoes(find(m_byEntry, folder), true);
        });
    }

private:
    template <class Map, class Key>
    static const std::vector<size_t>* find(const Map& map, const Key& key)
    {
        const auto it = map.find(key);
        return it == map.end() ? nullptr : &it->second;
    }
    std::unordered_map<QByteArray, std::vector<size_t>, std::hash<QByteArray>> m_byPlace;
    std::unordered_map<FileIdentity, std::vector<size_t>, FileIdentityHash> m_byEntry;
    bool m_folders = false; // whether any item is a folder
};

// Whether a copy of `group` is still there as the analysis saw it, and stays: it is none of the
// items that go (`goes`), nor inside one of them, by path or by entry. With `readContent` the
// digest, where the analysis took one, is compared too.
bool keepsACopy(const CleanupKeep& group, const ItemIndex& index, const std::vector<ExpectedFile>& seen,
                const std::function<bool(size_t)>& goes, bool readContent)
{
    constexpr qint64 kDigestChunk = 1024 * 1024;
    const ContentHasher hasher;
    for (const KeptCopy& copy : group.copies) {
        const QByteArray path = nativePathFromFileUrl(copy.url);
        const auto now = path.isEmpty() ? std::nullopt : ExpectedFile::capture(path);
        if (!now || now->type != ExpectedFile::Type::file)
            continue;
        if (copy.expected && copy.expected->compare(*now) != ExpectedFile::Difference::none)
            continue;
        if (index.leaves(*now, seen, goes))
            continue;
        if (readContent && copy.contentDigest && hasher.fullDigest(path, kDigestChunk) != copy.contentDigest)
            continue;
        return true;
    }
    return false;
}

// Where an item lies with the links in the folders above it resolved, also for what the
// capture does not take (a link); empty when nothing is there.
QByteArray placeOfEntry(const QByteArray& path)
{
    struct stat st;
    const qsizetype slash = path.lastIndexOf('/');
    if (path.isEmpty() || slash < 0 || ::lstat(path.constData(), &st) != 0)
        return {};
    char* real = ::realpath(slash == 0 ? "/" : path.left(slash).constData(), nullptr);
    if (!real)
        return {};
    const QByteArray folder(real);
    std::free(real);
    return (folder == "/" ? QByteArray() : folder) + path.mid(slash);
}

// Whether the scanned content of a folder is what `measured` finds now. A file with another
// link outside the folder may have been counted there by the scan.
bool sameContent(const ScannedContent& scanned, const DirectoryMeasurement& measured)
{
    const qint64 low = std::max<qint64>(measured.allocatedBytes - measured.linkedBytes, 0);
    if (scanned.allocatedSize < low || scanned.allocatedSize > measured.allocatedBytes)
        return false;
    if (scanned.newestChange && measured.newestChange
        && std::fabs(scanned.newestChange->secondsSince(*measured.newestChange)) >= 1e-6)
        return false;
    return scanned.newestChange.has_value() == measured.newestChange.has_value() || !scanned.newestChange;
}

// Clean-ups run one after the other in the whole program: a request that keeps a copy must not
// see it while another request is moving it.
std::mutex& requestLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

CleanupEngine::CleanupEngine(SaveRecord saveRecord) : CleanupEngine(std::move(saveRecord), Environment()) {}

CleanupEngine::CleanupEngine(SaveRecord saveRecord, Environment environment)
    : m_saveRecord(std::move(saveRecord)), m_env(std::move(environment))
{
}

DiagnosticLog& CleanupEngine::log() const
{
    return m_env.log ? *m_env.log : DiagnosticLog::shared();
}

CleanupEngine::Outcome CleanupEngine::cleanup(const std::vector<Item>& items, const QString& sourceID,
                                              const QString& categoryID, const QString& displayName)
{
    std::lock_guard busy(requestLock());
    Outcome outcome;
    if (items.empty())
        return outcome;

    // Pre-check: every item, so the user learns of every problem at once. The home folder is
    // resolved once for the whole request.
    PathGuard::Environment guard = m_env.guard;
    if (!guard.homeIsNormalized) {
        guard.homePath = normalizedPath(guard.homePath);
        guard.homeIsNormalized = true;
    }
    // What each item is now, with its place (links resolved): the move takes exactly that.
    std::vector<ExpectedFile> seen(items.size());
    // An item refused here fails alone: the others are each checked and safe to move.
    enum class Fate { pending, moved, covered, failed, refused, repeated };
    std::vector<Fate> fate(items.size(), Fate::pending);
    std::vector<QString> reason(items.size());
    const auto refuse = [&](size_t i, QString why) {
        reason[i] = std::move(why);
        fate[i] = Fate::refused;
    };
    // Logged after the check, in the order of the items.
    std::vector<std::optional<PathGuard::DenyReason>> guardRefused(items.size());
    const auto precheck = [&](size_t i, ExpectedFileCapturer& capturer) {
        const Item& item = items[i];
        // Already in a Trash: there is nothing to move, and moving it would strip it of its
        // restore data.
        const QByteArray native = comparable(nativePathFromFileUrl(item.url));
        if (TrashPlaces::isInTrash(native)) {
            refuse(i, inTrashText(item.url));
            return;
        }
        // The guard judges the item where the look found it, which is what the move takes; what
        // the look did not take (a link, nothing there) it judges by the path.
        const QByteArray path = nativePathFromFileUrl(item.url);
        auto now = path.isEmpty() ? std::nullopt : capturer.capture(path);
        const auto verdict = now && !now->place.isEmpty()
            ? PathGuard::checkSeen(item.url, QFile::decodeName(now->place), item.purpose, guard)
            : PathGuard::check(item.url, item.purpose, guard);
        if (const auto deny = verdict.denyReason()) {
            guardRefused[i] = deny;
            refuse(i, refusalText(*deny));
            return;
        }
        if (!now) {
            refuse(i, notFoundText(item.url));
            return;
        }
        if (now->place.isEmpty())
            now->place = QFile::encodeName(normalizedPath(item.url));
        seen[i] = std::move(*now);
        if (item.expected) {
            if (const auto difference = item.expected->compare(seen[i]); difference != ExpectedFile::Difference::none)
                refuse(i, changedText(item.url, difference, item.expected->type));
        } else if (item.fromSavedResults) {
            refuse(i, text(QStringLiteral("\"%@\" stammt aus gespeicherten Ergebnissen, die nicht festhalten, was die "
                                          "Analyse dort fand. Bitte analysiere erneut, bevor du es verschiebst."),
                           {lastPathComponent(item.url)}));
        }
    };
    // A long request is checked in runs side by side; the items of a run are neighbours in the
    // list, mostly of one folder, and share that folder's look-up. Each run writes only its own
    // items' entries.
    const size_t runs = (items.size() + kPrecheckRun - 1) / kPrecheckRun;
    BoundedFanOut::forEach(runs, [&](size_t run) {
        ExpectedFileCapturer capturer;
        for (size_t i = run * kPrecheckRun; i < std::min(items.size(), (run + 1) * kPrecheckRun); ++i)
            precheck(i, capturer);
    });
    for (const auto& deny : guardRefused)
        if (deny)
            log().warning(QStringLiteral("Löschen durch PathGuard verhindert"), kCleanupEngineComponent,
                          {{QStringLiteral("reason"), rawValue(*deny)}});

    // An item named twice is one item, and shares the fate of the first naming.
    std::vector<size_t> firstOf(items.size());
    std::iota(firstOf.begin(), firstOf.end(), 0);
    {
        QHash<QByteArray, size_t> named;
        for (size_t i = 0; i < items.size(); ++i) {
            if (fate[i] != Fate::pending)
                continue;
            if (const auto it = named.constFind(seen[i].place); it != named.cend()) {
                fate[i] = Fate::repeated;
                firstOf[i] = *it;
            } else {
                named.insert(seen[i].place, i);
            }
        }
    }

    // Copies go only while a copy of their group stays: checked after the last check of the
    // copies and before the first move.
    std::optional<ItemIndex> index;
    {
        // The groups in the order they first appear, each with its items.
        std::vector<std::pair<const CleanupKeep*, std::vector<size_t>>> groups;
        std::unordered_map<const CleanupKeep*, size_t> groupOf;
        for (size_t i = 0; i < items.size(); ++i) {
            if (fate[i] != Fate::pending || !items[i].keep)
                continue;
            const auto [at, added] = groupOf.try_emplace(items[i].keep.get(), groups.size());
            if (added)
                groups.emplace_back(items[i].keep.get(), std::vector<size_t>());
            groups[at->second].second.push_back(i);
        }
        if (!groups.empty())
            index.emplace(seen);
        for (const auto& [group, members] : groups) {
            if (keepsACopy(*group, *index, seen, [&](size_t i) { return fate[i] == Fate::pending; }, true))
                continue;
            for (const size_t i : members)
                if (fate[i] == Fate::pending)
                    refuse(i, text(QStringLiteral("Keine der Kopien, die bleiben sollen, ist noch so da, wie die Analyse "
                                                  "sie fand. Von dieser Gruppe wird nichts verschoben.")));
        }
    }

    // What stays inside a folder that goes would go along with it: the folder stays too, for the
    // same reason. Deepest first, so a refusal climbs through folders inside folders.
    {
        std::vector<std::pair<QByteArray, size_t>> staying; // place, item
        for (size_t i = 0; i < items.size(); ++i) {
            if (fate[i] != Fate::refused)
                continue;
            const QByteArray place = seen[i].place.isEmpty() ? placeOfEntry(nativePathFromFileUrl(items[i].url)) : seen[i].place;
            if (!place.isEmpty())
                staying.emplace_back(place, i);
        }
        // Only folders take anything along: a long list of refused files is not checked
        // against every item.
        std::vector<size_t> folders;
        if (!staying.empty())
            for (size_t f = 0; f < items.size(); ++f)
                if (fate[f] == Fate::pending && seen[f].type == ExpectedFile::Type::folder)
                    folders.push_back(f);
        for (size_t k = 0; k < staying.size(); ++k) {
            const auto [place, child] = staying[k];
            for (const size_t f : folders) {
                if (fate[f] != Fate::pending || !isWithinPlace(place, seen[f].place))
                    continue;
                refuse(f, text(QStringLiteral("\"%@\" bleibt, weil etwas darin bleiben muss:"), {lastPathComponent(items[f].url)})
                           + QLatin1Char(' ') + reason[child]);
                staying.emplace_back(seen[f].place, child);
            }
        }
    }

    qsizetype refusedCount = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (fate[i] == Fate::refused)
            ++refusedCount;
    if (refusedCount > 0)
        log().warning(QStringLiteral("Einträge bei der Vorprüfung abgelehnt"), kCleanupEngineComponent,
                      {{QStringLiteral("abgelehnt"), QString::number(refusedCount)},
                       {QStringLiteral("gesamt"), QString::number(items.size())}});

    // The protocol holds the run before the first move and is completed after the last, so a run
    // cut short (the program killed) reads as unfinished, never as one that moved nothing.
    CleanupRecord record;
    record.id = newUuid();
    record.sourceID = sourceID;
    record.categoryID = categoryID;
    record.displayName = displayName;
    record.movedToTrash = true;
    bool started = false;
    const auto saveRecord = [&](const CleanupRecord& line) {
        try {
            if (!m_saveRecord)
                throw std::runtime_error("no clean-up protocol");
            m_saveRecord(line);
            return true;
        } catch (const Error& e) {
            log().warning(QStringLiteral("Bereinigungsprotokoll konnte nicht gespeichert werden"), kCleanupEngineComponent,
                          {{QStringLiteral("category"), categoryID}, {QStringLiteral("error"), e.localizedDescription()}});
        } catch (const std::exception& e) {
            log().warning(QStringLiteral("Bereinigungsprotokoll konnte nicht gespeichert werden"), kCleanupEngineComponent,
                          {{QStringLiteral("category"), categoryID}, {QStringLiteral("error"), QString::fromLocal8Bit(e.what())}});
        }
        return false;
    };
    // Every so many moves, and at most once a second, the unfinished line is brought up to date:
    // each update writes the protocol anew, which would otherwise cost a long run much of its time.
    constexpr qint64 kProgressEvery = 100;
    constexpr double kProgressSeconds = 1.0;
    Date updated = m_env.now ? m_env.now() : Date::now();
    qint64 movedSoFar = 0;
    qint64 movedWhenUpdated = 0;
    qint64 freedSoFar = 0;

    // Parents first, by where the items really are. An item inside a folder that moved went
    // along only when it really is inside it: it is looked for there by its identity.
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (items[a].onlyAfter.has_value() != items[b].onlyAfter.has_value())
            return !items[a].onlyAfter;
        return depthOf(seen[a].place) < depthOf(seen[b].place);
    });
    std::vector<std::pair<QByteArray, QByteArray>> gone; // real path before the move → in the Trash
    const auto wentAlong = [&gone](const ExpectedFile& file) {
        for (const auto& [was, trashed] : gone) {
            if (!isWithinPlace(file.place, was))
                continue;
            const QByteArray there = trashed + file.place.mid(was.size());
            struct stat st;
            if (::lstat(there.constData(), &st) == 0 && FileIdentity{st.st_dev, st.st_ino} == file.identity)
                return true;
        }
        return false;
    };

    // What moved, by entry, with its change time after the move: another link of the same file
    // later in the request is expected with that (the move itself changes it). Only files named
    // more than once by entry are looked at again after their move.
    std::unordered_map<FileIdentity, std::optional<Date>, FileIdentityHash> changedByMove;
    {
        std::unordered_map<FileIdentity, int, FileIdentityHash> named;
        for (size_t i = 0; i < items.size(); ++i)
            if (fate[i] == Fate::pending && seen[i].type == ExpectedFile::Type::file && seen[i].identity.inode != 0)
                ++named[seen[i].identity];
        for (const auto& [identity, count] : named)
            if (count > 1)
                changedByMove.emplace(identity, std::nullopt);
    }
    std::vector<qint64> freed(items.size(), 0);
    const auto stillGoes = [&fate](size_t j) {
        return fate[j] == Fate::pending || fate[j] == Fate::moved || fate[j] == Fate::covered;
    };
    // The info files of the request reach the disk ahead of the moves, in the order they move.
    std::vector<QByteArray> places;
    for (const size_t i : order)
        if (fate[i] == Fate::pending)
            places.push_back(seen[i].place);
    const auto batch = m_env.trash.prepare(places);
    // Saved while the batch writes on: nothing has moved yet.
    if (m_env.dropRecord && !places.empty()) {
        CleanupRecord opening = record;
        opening.timestamp = updated;
        opening.finished = false;
        started = saveRecord(opening);
    }

    for (const size_t i : order) {
        const Item& item = items[i];
        if (fate[i] != Fate::pending)
            continue;
        if (const auto first = item.onlyAfter;
            first && !(*first < items.size() && (fate[*first] == Fate::moved || fate[*first] == Fate::covered))) {
            fate[i] = Fate::failed;
            reason[i] = text(QStringLiteral("Die App selbst wurde nicht verschoben; ihre Daten bleiben deshalb, wo sie sind."));
            continue;
        }
        if (wentAlong(seen[i])) {
            fate[i] = Fate::covered;
            continue;
        }
        // Just before the move: not protected by the user in the meantime, and a folder holds
        // nothing protected and no other drive, which would go into the Trash with it.
        QString veto;
        std::optional<qint64> measuredBytes;
        const auto mayMove = [&](const ExpectedFile& now) {
            const QString place = QFile::decodeName(now.place);
            if (m_env.guard.exclusions && m_env.guard.exclusions->isExcludedOrInsideNormalizedPath(place)) {
                veto = refusalText(PathGuard::DenyReason::userExcluded);
                log().warning(QStringLiteral("Löschen durch PathGuard verhindert"), kCleanupEngineComponent,
                              {{QStringLiteral("reason"), rawValue(PathGuard::DenyReason::userExcluded)}});
                return false;
            }
            // A kept copy deleted or replaced while the batch runs: this copy stays. By entry
            // only; the content was compared before the first move.
            if (item.keep && !keepsACopy(*item.keep, *index, seen, stillGoes, false)) {
                veto = text(QStringLiteral("Keine der Kopien, die bleiben sollen, ist noch so da, wie die Analyse sie "
                                           "fand. Diese Kopie bleibt deshalb."));
                return false;
            }
            if (now.type != ExpectedFile::Type::folder)
                return true;
            if (m_env.guard.exclusions && m_env.guard.exclusions->holdsExcludedPath(place)) {
                veto = text(QStringLiteral("\"%@\" enthält einen Ordner, den du vor dem Aufräumen geschützt hast."),
                            {lastPathComponent(item.url)});
                return false;
            }
            const auto mounts = m_env.mountPoints ? m_env.mountPoints() : DirectoryAccess::system().mountPoints();
            const bool holdsMount = !mounts || std::any_of(mounts->begin(), mounts->end(), [&](const QByteArray& point) {
                return isWithinPlace(point, now.place);
            });
            if (holdsMount) {
                veto = mountInsideText(item.url);
                return false;
            }
            // The user's own folder goes only with what the scan found in it: a file saved into
            // it since would go unseen.
            if (item.content) {
                DirectoryMeasurement::Options options;
                options.parallel = false;
                const auto measured = DirectoryMeasurement::measure(now.place, options);
                if (!measured.rootListed || measured.unreadableFolders > 0) {
                    veto = text(QStringLiteral("\"%@\" ließ sich vor dem Verschieben nicht ganz lesen; ob sich darin etwas "
                                               "geändert hat, ist offen."),
                                {lastPathComponent(item.url)});
                    return false;
                }
                if (!sameContent(*item.content, measured)) {
                    veto = text(QStringLiteral("\"%@\" hat sich seit der Analyse geändert."), {lastPathComponent(item.url)})
                        + QLatin1Char(' ')
                        + text(QStringLiteral("Im Ordner wurde seitdem etwas hinzugefügt, entfernt oder bearbeitet."));
                    return false;
                }
                measuredBytes = measured.allocatedBytes;
            }
            return true;
        };
        ExpectedFile expected = seen[i];
        if (const auto it = changedByMove.find(expected.identity); it != changedByMove.end() && it->second)
            expected.changed = it->second;
        const auto result = m_env.trash.moveToTrash(seen[i].place, &expected, mayMove);
        if (result.moved()) {
            fate[i] = Fate::moved;
            // Only a folder takes others along; a long list of files is not searched for each.
            if (seen[i].type == ExpectedFile::Type::folder)
                gone.emplace_back(seen[i].place, result.trashedPath);
            if (const auto it = changedByMove.find(expected.identity); it != changedByMove.end())
                if (const auto landed = ExpectedFile::capture(result.trashedPath))
                    it->second = landed->changed;
            freed[i] = measuredBytes.value_or(std::max<qint64>(item.size, 0));
            freedSoFar = saturatingAdd(freedSoFar, freed[i]);
            const Date now = started && ++movedSoFar - movedWhenUpdated >= kProgressEvery
                ? (m_env.now ? m_env.now() : Date::now())
                : updated;
            if (now.secondsSince(updated) >= kProgressSeconds) {
                updated = now;
                movedWhenUpdated = movedSoFar;
                CleanupRecord progress = record;
                progress.timestamp = now;
                progress.bytesFreed = freedSoFar;
                progress.itemCount = movedSoFar;
                progress.finished = false;
                saveRecord(progress);
            }
            continue;
        }
        fate[i] = Fate::failed;
        using Problem = FreedesktopTrash::Problem;
        if (result.problem == Problem::vetoed) {
            reason[i] = veto;
        } else if (result.problem == Problem::mountInside) {
            reason[i] = mountInsideText(item.url);
        } else if (result.problem == Problem::notFound) {
            reason[i] = notFoundText(item.url);
        } else if (result.problem == Problem::notSameFile) {
            reason[i] = changedText(item.url, result.difference, seen[i].type);
            if (!result.strayInTrash.isEmpty())
                reason[i] += QLatin1Char(' ')
                    + text(QStringLiteral("Was während des Verschiebens an seine Stelle trat, liegt jetzt im Papierkorb und "
                                          "lässt sich von dort zurücklegen."));
        } else {
            const QString cause = result.unwritableTrash.isEmpty()
                ? causeText(result.problem, result.error)
                : text(QStringLiteral("Der Papierkorb (%@) lässt sich nicht beschreiben."),
                       {QFile::decodeName(result.unwritableTrash)});
            reason[i] = text(QStringLiteral("Konnte \"%@\" nicht in den Papierkorb verschieben."), {lastPathComponent(item.url)})
                + QLatin1Char(' ') + cause;
            log().error(errorOf(result, cause), kCleanupEngineComponent);
        }
    }

    for (size_t i = 0; i < items.size(); ++i) {
        const size_t first = firstOf[i];
        // The very same name given again is listed once; another name of it is listed too.
        if (first != i && items[i].url == items[first].url)
            continue;
        if (fate[first] == Fate::failed || fate[first] == Fate::refused) {
            outcome.failed.push_back({items[i].url, reason[first]});
            continue;
        }
        outcome.trashed.push_back(items[i].url);
        // What went along with a folder is in that folder's size already, and an item named
        // twice counts once.
        if (fate[i] == Fate::moved)
            outcome.bytesFreed = saturatingAdd(outcome.bytesFreed, freed[i]);
    }
    if (outcome.trashed.empty()) {
        if (started) {
            try {
                m_env.dropRecord(record.id);
            } catch (const std::exception& e) {
                log().warning(QStringLiteral("Bereinigungsprotokoll konnte nicht gespeichert werden"), kCleanupEngineComponent,
                              {{QStringLiteral("category"), categoryID}, {QStringLiteral("error"), QString::fromLocal8Bit(e.what())}});
            }
        }
        return outcome;
    }

    record.timestamp = m_env.now ? m_env.now() : Date::now();
    record.bytesFreed = outcome.bytesFreed;
    record.itemCount = static_cast<qint64>(outcome.trashed.size());
    outcome.recordSaved = saveRecord(record);
    outcome.record = record;
    log().info(QStringLiteral("Aufräumen abgeschlossen"), kCleanupEngineComponent,
               {{QStringLiteral("category"), categoryID},
                {QStringLiteral("items"), QString::number(outcome.trashed.size())},
                {QStringLiteral("bytes"), QString::number(outcome.bytesFreed)}});
    return outcome;
}

} // namespace drovenkel
