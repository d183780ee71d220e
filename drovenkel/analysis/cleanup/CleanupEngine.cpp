#include "analysis/cleanup/CleanupEngine.h"

#include "analysis/cleanup/CleanupTexts.h"
#include "analysis/cleanup/KeptCopies.h"
#include "analysis/files/ContentHasher.h"
#include "core/DrovenkelError.h"
#include "core/JsonCoding.h"
#include "core/SaturatingMath.h"
#include "platform/AppPaths.h"
#include "platform/BoundedFanOut.h"
#include "platform/DirectoryAccess.h"
#include "platform/DirectorySize.h"
#include "platform/PathNormalization.h"
#include "platform/SystemError.h"
#include "platform/trash/TrashPlaces.h"
#include "platform/UuidText.h"
#include "scan/ExclusionList.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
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
using CleanupTexts::text;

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

QString ownFolderInsideText(const QUrl& url, const QString& ownFolder)
{
    return text(QStringLiteral("\"%@\" enthält einen Ordner, in dem Drovenkel seine eigenen Dateien aufbewahrt (%@); "
                               "er käme mit in den Papierkorb."),
                {lastPathComponent(url), ownFolder});
}

QString inTrashText(const QUrl& url)
{
    return text(QStringLiteral("\"%@\" liegt bereits im Papierkorb."), {lastPathComponent(url)});
}

QString trashFolderText(const QUrl& url)
{
    return text(QStringLiteral("\"%@\" ist ein Papierkorb-Ordner: Er wird nie verschoben, nur geleert."), {lastPathComponent(url)});
}

QString changedText(const QUrl& url, ExpectedFile::Difference difference, ExpectedFile::Type expected)
{
    return CleanupTexts::withDifference(text(QStringLiteral("\"%@\" hat sich seit der Analyse geändert."), {lastPathComponent(url)}),
                          difference, expected);
}

// Where the drive's rename cannot refuse to replace an entry, nothing goes back to its place: the
// rename might replace what took the place meanwhile.
QString noPutBackHereText()
{
    return text(QStringLiteral("Auf diesem Datenträger kann Drovenkel nichts an seinen Platz zurücklegen, ohne zu riskieren, "
                               "dass es ersetzt, was inzwischen dort liegt."));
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
        // Where none could be made, why.
        switch (error) {
        case EROFS:
            return text(QStringLiteral("Der Datenträger ist schreibgeschützt; auf ihm lässt sich kein Papierkorb anlegen."));
        case ENOSPC:
        case EDQUOT:
            return text(QStringLiteral("Auf dem Datenträger ist kein Platz mehr, um einen Papierkorb anzulegen."));
        default:
            return text(QStringLiteral("Dieser Datenträger hat keinen Papierkorb, der sich sicher nutzen lässt."));
        }
    case Problem::folderLosesContent:
        return text(QStringLiteral("Dieser Datenträger verliert beim Umbenennen eines Ordners, was darin liegt; deshalb "
                                   "verschiebt Drovenkel dort keine Ordner in den Papierkorb."));
    case Problem::notWhole:
    case Problem::none:
    case Problem::notFound:
    case Problem::notSameFile:
    case Problem::vetoed:
    case Problem::mountInside:
    case Problem::moveFailed:
    case Problem::noInfoFile:
    case Problem::goneFromTrash:
    case Problem::notesUnwritable:
    case Problem::noPutBackHere:
    case Problem::recalled:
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
    case EEXIST:
        return text(QStringLiteral("Im Papierkorb war kein freier Name für das Objekt zu finden."));
    default:
        return CleanupTexts::driveError(error).value_or(
            text(QStringLiteral("Das System hat das Verschieben abgelehnt, ohne einen Grund zu nennen, den Drovenkel kennt.")));
    }
}

// Why nothing could be noted before the move: the drive of the folder the notes go to.
QString notesText(int error, const QByteArray& folder)
{
    const QString where = QFile::decodeName(folder);
    if (error == ENOSPC || error == EDQUOT)
        return text(QStringLiteral("Auf dem Datenträger des Datenordners von Drovenkel (%@) ist kein Platz mehr für die "
                                   "Notiz, ohne die Drovenkel nichts in den Papierkorb verschiebt."),
                    {where});
    return text(QStringLiteral("Drovenkel kann auf dem Datenträger seines Datenordners (%@) nicht festhalten, was es im "
                               "Papierkorb anlegt; ohne diese Notiz verschiebt es nichts."),
                {where});
}

// Why an item could not go back to its place where that place was not taken meanwhile, and where
// it lies now.
QString notBackText(const FreedesktopTrash::Result& result, const QString& inTrashAs)
{
    const QString cause = result.putBackProblem == FreedesktopTrash::Problem::noPutBackHere ? noPutBackHereText()
                                                                                         : notesText(0, result.notesFolder);
    return text(QStringLiteral("Es konnte nicht an seinen Platz zurück: %@ Es liegt jetzt im Papierkorb-Ordner \"%@\", "
                               "als \"%@\". Sonst wurde nichts angerührt."),
                {cause, QFile::decodeName(result.strayInTrash.left(result.strayInTrash.lastIndexOf('/'))), inTrashAs});
}

// Why the Trash at `trash` could not take an item (its entry, or the item itself), by the
// system's error number.
QString trashCauseText(int error, const QByteArray& trash)
{
    const QString folder = QFile::decodeName(trash);
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return text(QStringLiteral("Auf dem Datenträger des Papierkorbs (%@) ist kein Platz mehr für den Papierkorb-Eintrag."),
                    {folder});
    case EACCES:
    case EPERM:
        return text(QStringLiteral("Keine Berechtigung, in den Papierkorb (%@) zu schreiben."), {folder});
    case EROFS:
        return text(QStringLiteral("Der Papierkorb (%@) liegt auf einem schreibgeschützten Datenträger."), {folder});
    case EEXIST:
        return text(QStringLiteral("Ein anderer Eintrag hat inzwischen seinen Namen im Papierkorb (%@) belegt."), {folder});
    case ENOENT:
        return text(QStringLiteral("Der Ordner der Einträge des Papierkorbs (%@) ist verschwunden oder wurde ersetzt."),
                    {folder});
    default:
        return text(QStringLiteral("Der Papierkorb (%@) lässt sich nicht beschreiben:"), {folder}) + QLatin1Char(' ')
            + CleanupTexts::driveError(error).value_or(text(QStringLiteral("Das System nannte keinen Grund, den Drovenkel kennt.")));
    }
}

// Why the Trash of the item's drive (or the home Trash) cannot be used: what makes its folder
// unsafe, or what the drive could not do as the folder was opened or made.
QString unusableTrashText(const FreedesktopTrash::Result& result)
{
    using Unsafe = TrashFolders::Unsafe;
    const QString folder = QFile::decodeName(result.trashFolder);
    switch (result.unsafeTrash) {
    case Unsafe::link:
        return text(QStringLiteral("An der Stelle des Papierkorb-Ordners (%@) liegt ein symbolischer Link; Drovenkel legt "
                                   "dort nichts ab."),
                    {folder});
    case Unsafe::notFolder:
        return text(QStringLiteral("An der Stelle des Papierkorb-Ordners (%@) liegt etwas anderes als ein Ordner."), {folder});
    case Unsafe::otherOwner:
        return text(QStringLiteral("Der Papierkorb-Ordner (%@) gehört einem anderen Benutzer; Drovenkel legt dort nichts ab."),
                    {folder});
    case Unsafe::shownAsOthers:
        return text(QStringLiteral("Dieser Datenträger zeigt jeden Eintrag als den eines anderen Benutzers (er wurde wohl "
                                   "ohne deine Benutzerkennung eingehängt); ein Papierkorb darauf ließe sich nicht als "
                                   "deiner erkennen."));
    case Unsafe::writableByOthers:
        return text(QStringLiteral("Andere Benutzer dürfen in den Papierkorb-Ordner (%@) schreiben; Drovenkel legt dort "
                                   "nichts ab."),
                    {folder});
    case Unsafe::none:
        break;
    }
    switch (result.error) {
    case 0:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
        return causeText(result.problem, result.error);
    default:
        return trashCauseText(result.error, result.trashFolder);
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

// Results saved before lengths were kept: a file's identity without its length, or a folder of the
// user's without its files' lengths.
bool withoutLengths(const CleanupItem& item)
{
    if (item.expected && item.expected->type == ExpectedFile::Type::file)
        return !item.expected->byteSize;
    return item.content && !item.content->byteSize;
}

// Whether the scanned content of a folder is what `measured` finds now: its blocks, its files'
// lengths (where the scan kept them), its newest change and, where the scan counted them, its
// entries. A file with another link outside the folder may have been counted there by the scan.
bool sameContent(const ScannedContent& scanned, const DirectoryMeasurement& measured)
{
    const auto within = [](qint64 scannedTotal, qint64 total, qint64 linked) {
        return scannedTotal >= std::max<qint64>(total - linked, 0) && scannedTotal <= total;
    };
    if (!within(scanned.allocatedSize, measured.allocatedBytes, measured.linkedBytes))
        return false;
    if (scanned.byteSize && !within(*scanned.byteSize, measured.logicalBytes, measured.linkedLogicalBytes))
        return false;
    if (scanned.newestChange && measured.newestChange
        && std::fabs(scanned.newestChange->secondsSince(*measured.newestChange)) >= 1e-6)
        return false;
    if (scanned.entries && *scanned.entries != measured.entryCount)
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

// What became of an item of a request. An item refused before the first move fails alone: the
// others are each checked and safe to move.
enum class Fate { pending, moved, covered, failed, refused, repeated };

// The run's line in the clean-up protocol: stored unfinished before the first move, brought up
// to date as the moves go on, completed after the last, so a run cut short (the program killed)
// reads as unfinished, never as one that moved nothing.
class ProtocolLine {
public:
    ProtocolLine(const CleanupEngine::SaveRecord& save, const CleanupEngine::Environment& env, DiagnosticLog& log,
                 const QString& sourceID, const QString& categoryID, const QString& displayName)
        : m_save(save), m_env(env), m_log(log)
    {
        m_record.id = newUuid();
        m_record.sourceID = sourceID;
        m_record.categoryID = categoryID;
        m_record.displayName = displayName;
        m_record.movedToTrash = true;
        m_updated = now();
    }

    // Saved while the batch writes on: nothing has moved yet.
    void open()
    {
        if (!m_env.dropRecord)
            return;
        CleanupRecord opening = m_record;
        opening.timestamp = m_updated;
        opening.finished = false;
        m_started = save(opening);
    }

    // Before a move that begins a run of info files written ahead: the line follows the moves
    // there, once a hundred moves went by since it was last written, however little time that
    // took, so that a run cut short counts about what had moved.
    void enteringRun()
    {
        if (m_moved - m_movedWhenUpdated >= kProgressEvery)
            update(now());
    }

    // After a move. Every so many moves, and at most once a second, the unfinished line is
    // brought up to date: each update writes the protocol anew, which would otherwise cost a
    // long run much of its time.
    void moved(qint64 bytes)
    {
        constexpr double kProgressSeconds = 1.0;
        m_freed = saturatingAdd(m_freed, bytes);
        const Date at = m_started && ++m_moved - m_movedWhenUpdated >= kProgressEvery ? now() : m_updated;
        if (at.secondsSince(m_updated) >= kProgressSeconds)
            update(at);
    }

    // Nothing moved: the unfinished line goes again.
    void drop()
    {
        if (!m_started)
            return;
        try {
            m_env.dropRecord(m_record.id);
        } catch (const std::exception& e) {
            m_log.warning(QStringLiteral("Bereinigungsprotokoll konnte nicht gespeichert werden"), kCleanupEngineComponent,
                          {{QStringLiteral("category"), m_record.categoryID},
                           {QStringLiteral("error"), QString::fromLocal8Bit(e.what())}});
        }
    }

    // The completed line.
    CleanupRecord finish(qint64 bytesFreed, qint64 itemCount, bool* saved)
    {
        m_record.timestamp = now();
        m_record.bytesFreed = bytesFreed;
        m_record.itemCount = itemCount;
        *saved = save(m_record);
        return m_record;
    }

private:
    static constexpr qint64 kProgressEvery = 100;
    Date now() const { return m_env.now ? m_env.now() : Date::now(); }
    void update(const Date& at)
    {
        if (!m_started)
            return;
        m_updated = at;
        m_movedWhenUpdated = m_moved;
        CleanupRecord progress = m_record;
        progress.timestamp = at;
        progress.bytesFreed = m_freed;
        progress.itemCount = m_moved;
        progress.finished = false;
        save(progress);
    }
    bool save(const CleanupRecord& line)
    {
        try {
            if (!m_save)
                throw std::runtime_error("no clean-up protocol");
            m_save(line);
            return true;
        } catch (const Error& e) {
            m_log.warning(QStringLiteral("Bereinigungsprotokoll konnte nicht gespeichert werden"), kCleanupEngineComponent,
                          {{QStringLiteral("category"), m_record.categoryID}, {QStringLiteral("error"), e.localizedDescription()}});
        } catch (const std::exception& e) {
            m_log.warning(QStringLiteral("Bereinigungsprotokoll konnte nicht gespeichert werden"), kCleanupEngineComponent,
                          {{QStringLiteral("category"), m_record.categoryID},
                           {QStringLiteral("error"), QString::fromLocal8Bit(e.what())}});
        }
        return false;
    }

    const CleanupEngine::SaveRecord& m_save;
    const CleanupEngine::Environment& m_env;
    DiagnosticLog& m_log;
    CleanupRecord m_record;
    bool m_started = false;
    Date m_updated;
    qint64 m_moved = 0;
    qint64 m_movedWhenUpdated = 0;
    qint64 m_freed = 0;
};

// One request on its way through the engine's steps: the check of every item before anything
// moves, the check of the groups of copies, the refusals that climb to the folders around them,
// the moves (each with its last look right before the rename, the veto), and the accounting.
class CleanupRequest {
public:
    using Item = CleanupItem;

    CleanupRequest(const std::vector<Item>& items, const CleanupEngine::Environment& env, DiagnosticLog& log)
        : items(items), env(env), log(log), seen(items.size()), fate(items.size(), Fate::pending), reason(items.size()),
          firstOf(items.size()), freed(items.size(), 0)
    {
        std::iota(firstOf.begin(), firstOf.end(), 0);
    }

    // Every item, so the user learns of every problem at once: the path guard, still there,
    // still what the analysis saw.
    void precheck();
    // An item named twice is one item, and shares the fate of the first naming.
    void shareRepeatedNames();
    // Copies go only while a copy of their group stays: checked after the last check of the
    // copies and before the first move.
    void checkKeptCopies();
    // What stays inside a folder that goes would go along with it: the folder stays too.
    void climbRefusals();
    void logRefusals() const;
    // Moves the items that passed, parents first, with their info files written ahead.
    void moveAll(ProtocolLine& protocol);
    // What was moved, what failed and why, and the bytes freed, in the order of the request.
    CleanupOutcome outcome() const;

private:
    void refuse(size_t i, QString why)
    {
        reason[i] = std::move(why);
        fate[i] = Fate::refused;
    }
    std::vector<size_t> moveOrder() const;
    bool wentAlong(const ExpectedFile& file) const;
    bool stillGoes(size_t j) const { return fate[j] == Fate::pending || fate[j] == Fate::moved || fate[j] == Fate::covered; }
    // Whether a copy is read again right before its move, and whether it still holds its group's
    // content (`why` the reason where not).
    bool readFirst(size_t i) const;
    bool holdsItsGroupsContent(size_t i, QString& why) const;
    // The last word right before the rename, on the item as it is now; `why` gets the reason of a
    // refusal and `measured` what a folder of the user's holds.
    bool mayMove(size_t i, const ExpectedFile& now, QString& why, std::optional<qint64>& measured);
    // The reason of a move that failed.
    QString failureReason(size_t i, const FreedesktopTrash::Result& result, const QString& veto) const;
    // The reason of a copy whose move took the kept copy `taken` of its group, and went back.
    QString takenBackReason(size_t i, const FreedesktopTrash::Result& result, size_t taken);

    const std::vector<Item>& items;
    const CleanupEngine::Environment& env;
    DiagnosticLog& log;
    // What each item is now, with its place (links resolved): the move takes exactly that.
    std::vector<ExpectedFile> seen;
    std::vector<Fate> fate;
    std::vector<QString> reason;
    std::vector<size_t> firstOf;
    std::vector<qint64> freed;
    std::optional<KeptCopies> keptCopies; // set up once a request keeps copies
    std::vector<std::pair<QByteArray, QByteArray>> gone; // folders moved: real path before → in the Trash
};

void CleanupRequest::precheck()
{
    // The home folder is resolved once for the whole request.
    PathGuard::Environment guard = env.guard;
    if (!guard.homeIsNormalized) {
        guard.homePath = normalizedPath(guard.homePath);
        guard.homeIsNormalized = true;
    }
    // Logged after the check, in the order of the items.
    std::vector<std::optional<PathGuard::DenyReason>> guardRefused(items.size());
    const auto check = [&](size_t i, ExpectedFileCapturer& capturer) {
        const Item& item = items[i];
        // Already in a Trash: there is nothing to move, and moving it would strip it of its
        // restore data.
        const QByteArray native = comparable(nativePathFromFileUrl(item.url));
        if (TrashPlaces::isInTrash(native)) {
            refuse(i, inTrashText(item.url));
            return;
        }
        // A Trash folder itself is emptied, never moved: moved, its entries would drop out of every
        // Trash view.
        if (TrashPlaces::isTrashPath(QFile::decodeName(native))) {
            refuse(i, trashFolderText(item.url));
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
            refuse(i, CleanupEngine::refusalText(verdict));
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
            auto difference = item.expected->compare(seen[i]);
            if (difference != ExpectedFile::Difference::none) {
                // It may be halfway through another program's move (another clean-up of the same
                // items, say): the look once the renames under way there ended decides.
                auto again = env.trash.lookAgain(path);
                if (!again) {
                    refuse(i, notFoundText(item.url));
                    return;
                }
                // The guard judged the place of the first look.
                const QByteArray judged = seen[i].place;
                if (again->place.isEmpty())
                    again->place = judged;
                seen[i] = std::move(*again);
                difference = seen[i].place != judged ? ExpectedFile::Difference::place
                                                     : item.expected->compare(seen[i]);
            }
            if (difference != ExpectedFile::Difference::none) {
                refuse(i, changedText(item.url, difference, item.expected->type));
            } else if (item.fromSavedResults && !seen[i].changeTimeTellsEdits() && withoutLengths(item)) {
                // Where the change time tells no edit, another length in the same blocks with the
                // dates put back is all that tells another file from the one seen. A folder counts
                // so unless its drive keeps change times: its own identity holds no times.
                refuse(i, text(QStringLiteral("\"%@\" stammt aus gespeicherten Ergebnissen einer früheren Version, die "
                                              "die Länge der Dateien nicht festhalten. Auf diesem Datenträger lässt sich "
                                              "ohne sie nicht erkennen, ob sich etwas geändert hat. Bitte analysiere "
                                              "erneut, bevor du es verschiebst."),
                               {lastPathComponent(item.url)}));
            }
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
            check(i, capturer);
    });
    for (const auto& deny : guardRefused)
        if (deny)
            log.warning(QStringLiteral("Löschen durch PathGuard verhindert"), kCleanupEngineComponent,
                        {{QStringLiteral("reason"), rawValue(*deny)}});
}

void CleanupRequest::shareRepeatedNames()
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

void CleanupRequest::checkKeptCopies()
{
    const auto pending = [&](size_t i) { return fate[i] == Fate::pending; };
    bool keeps = false;
    for (size_t i = 0; i < items.size() && !keeps; ++i)
        keeps = items[i].keep && pending(i);
    if (!keeps)
        return;
    keptCopies.emplace(items, seen, env.mounts ? env.mounts() : VolumeProbe::systemMounts());
    for (auto& [i, why] : keptCopies->checkBeforeMoves(pending))
        refuse(i, std::move(why));
}

void CleanupRequest::climbRefusals()
{
    // Deepest first, so a refusal climbs through folders inside folders.
    std::vector<std::pair<QByteArray, size_t>> staying; // place, item
    for (size_t i = 0; i < items.size(); ++i) {
        if (fate[i] != Fate::refused)
            continue;
        const QByteArray place = seen[i].place.isEmpty() ? placeOfEntry(nativePathFromFileUrl(items[i].url)) : seen[i].place;
        if (!place.isEmpty())
            staying.emplace_back(place, i);
    }
    // Only folders take anything along: a long list of refused files is not checked against
    // every item.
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

void CleanupRequest::logRefusals() const
{
    const auto refused = std::count(fate.begin(), fate.end(), Fate::refused);
    if (refused > 0)
        log.warning(QStringLiteral("Einträge bei der Vorprüfung abgelehnt"), kCleanupEngineComponent,
                    {{QStringLiteral("abgelehnt"), QString::number(refused)},
                     {QStringLiteral("gesamt"), QString::number(items.size())}});
}

// Parents first, by where the items really are; an application's data after the application.
std::vector<size_t> CleanupRequest::moveOrder() const
{
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (items[a].onlyAfter.has_value() != items[b].onlyAfter.has_value())
            return !items[a].onlyAfter;
        return depthOf(seen[a].place) < depthOf(seen[b].place);
    });
    return order;
}

// An item inside a folder that moved went along only when it really is inside it: it is looked
// for there by its identity, where inode numbers prove nothing (FUSE) by its kind, size and times.
bool CleanupRequest::wentAlong(const ExpectedFile& file) const
{
    for (const auto& [was, trashed] : gone) {
        if (!isWithinPlace(file.place, was))
            continue;
        const QByteArray there = trashed + file.place.mid(was.size());
        if (file.inodeIsIdentity) {
            struct stat st;
            if (::lstat(there.constData(), &st) == 0 && FileIdentity{st.st_dev, st.st_ino} == file.identity)
                return true;
            continue;
        }
        struct statx st;
        if (::statx(AT_FDCWD, there.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &st) != 0
            || S_ISLNK(st.stx_mode))
            continue;
        ExpectedFile now = ExpectedFile::fromStatx(st, file.volume);
        now.place = file.place;
        if (file.compare(now) == ExpectedFile::Difference::none)
            return true;
    }
    return false;
}

// Where the change time tells no edit, a copy edited since with its time put back shows the size
// and times the analysis saw: only its content tells. Read before its info file is made, so that
// no Trash viewer lists an entry meanwhile that it cannot restore.
bool CleanupRequest::readFirst(size_t i) const
{
    return items[i].contentDigest && seen[i].type == ExpectedFile::Type::file && !seen[i].changeTimeTellsEdits();
}

bool CleanupRequest::holdsItsGroupsContent(size_t i, QString& why) const
{
    const Item& item = items[i];
    const auto digest = ContentHasher().fullDigest(seen[i].place, KeptCopies::digestChunk);
    if (!digest) {
        why = text(QStringLiteral("\"%@\" ließ sich vor dem Verschieben nicht ganz lesen; ob die Datei noch den "
                                  "anderen Kopien ihrer Gruppe gleicht, ist offen. Sie bleibt deshalb, wo sie ist."),
                   {lastPathComponent(item.url)});
        return false;
    }
    if (*digest != *item.contentDigest) {
        why = text(QStringLiteral("\"%@\" hat sich seit der Analyse geändert: Ihr Inhalt gleicht nicht mehr dem der "
                                  "anderen Kopien ihrer Gruppe. Die Datei bleibt deshalb, wo sie ist."),
                   {lastPathComponent(item.url)});
        return false;
    }
    return true;
}

// Just before the move: not protected by the user in the meantime, a kept copy still there, and
// a folder holds nothing protected,
// none of the program's own folders and no other drive, which would go into the Trash with it,
// and a folder of the user's still what the scan found in it.
bool CleanupRequest::mayMove(size_t i, const ExpectedFile& now, QString& why, std::optional<qint64>& measured)
{
    const Item& item = items[i];
    const QString place = QFile::decodeName(now.place);
    if (env.guard.exclusions && env.guard.exclusions->isExcludedOrInsideNormalizedPath(place)) {
        why = CleanupEngine::refusalText(PathGuard::DenyReason::userExcluded);
        log.warning(QStringLiteral("Löschen durch PathGuard verhindert"), kCleanupEngineComponent,
                    {{QStringLiteral("reason"), rawValue(PathGuard::DenyReason::userExcluded)}});
        return false;
    }
    // A kept copy deleted or replaced while the batch runs: this copy stays. By entry and by a small
    // read; the content was compared before the first move.
    if (item.keep)
        if (const auto gone = keptCopies->whyNotNow(*item.keep, [this](size_t j) { return stillGoes(j); })) {
            why = *gone + QLatin1Char(' ') + text(QStringLiteral("Diese Kopie bleibt deshalb."));
            return false;
        }
    if (now.type != ExpectedFile::Type::folder)
        return true;
    if (env.guard.exclusions && env.guard.exclusions->holdsExcludedPath(place)) {
        why = text(QStringLiteral("\"%@\" enthält einen Ordner, den du vor dem Aufräumen geschützt hast."),
                   {lastPathComponent(item.url)});
        return false;
    }
    // Before the content: a scan leaves the program's own folders out, so a folder holding one
    // never matches what the scan found in it.
    if (const QString own = AppPaths::ownFolderInside(place); !own.isEmpty()) {
        why = ownFolderInsideText(item.url, own);
        return false;
    }
    const auto mounts = env.mountPoints ? env.mountPoints() : DirectoryAccess::system().mountPoints();
    const bool holdsMount = !mounts || std::any_of(mounts->begin(), mounts->end(), [&](const QByteArray& point) {
        return isWithinPlace(point, now.place);
    });
    if (holdsMount) {
        why = mountInsideText(item.url);
        return false;
    }
    // The user's own folder goes only with what the scan found in it: a file saved into it since
    // would go unseen.
    if (item.content) {
        DirectoryMeasurement::Options options;
        options.parallel = false;
        options.countEntries = item.content->entries.has_value();
        const auto measurement = DirectoryMeasurement::measure(now.place, options);
        // Moved away meanwhile (by another clean-up, say): it is gone, not unreadable.
        struct stat there;
        if (!measurement.rootListed && ::lstat(now.place.constData(), &there) != 0
            && (errno == ENOENT || errno == ENOTDIR)) {
            why = notFoundText(item.url);
            return false;
        }
        if (!measurement.rootListed || measurement.unreadableFolders > 0) {
            why = text(QStringLiteral("\"%@\" ließ sich vor dem Verschieben nicht ganz lesen; ob sich darin etwas "
                                      "geändert hat, ist offen."),
                       {lastPathComponent(item.url)});
            return false;
        }
        if (!sameContent(*item.content, measurement)) {
            why = text(QStringLiteral("\"%@\" hat sich seit der Analyse geändert."), {lastPathComponent(item.url)})
                + QLatin1Char(' ') + text(QStringLiteral("Im Ordner wurde seitdem etwas hinzugefügt, entfernt oder bearbeitet."));
            return false;
        }
        measured = measurement.allocatedBytes;
    }
    return true;
}

void CleanupRequest::moveAll(ProtocolLine& protocol)
{
    const std::vector<size_t> order = moveOrder();
    // What moved, by entry, with its change time after the move: another link of the same file
    // later in the request is expected with that (the move itself changes it). Only files named
    // more than once by entry are looked at again after their move; on FUSE, where no entry is
    // told by its number, another link stays as edited.
    std::unordered_map<FileIdentity, std::optional<Date>, FileIdentityHash> changedByMove;
    {
        std::unordered_map<FileIdentity, int, FileIdentityHash> named;
        for (size_t i = 0; i < items.size(); ++i)
            if (fate[i] == Fate::pending && seen[i].type == ExpectedFile::Type::file && seen[i].inodeIsIdentity
                && seen[i].identity.inode != 0)
                ++named[seen[i].identity];
        for (const auto& [identity, count] : named)
            if (count > 1)
                changedByMove.emplace(identity, std::nullopt);
    }
    // The info files of the request reach the disk ahead of the moves, in the order they move;
    // a copy read again first gets its own once it was read.
    std::vector<QByteArray> places;
    bool anyPending = false;
    for (const size_t i : order) {
        if (fate[i] != Fate::pending)
            continue;
        anyPending = true;
        if (!readFirst(i))
            places.push_back(seen[i].place);
    }
    const auto batch = env.trash.prepare(places);
    if (anyPending)
        protocol.open();

    size_t placed = 0; // the items of `places` whose turn came
    for (const size_t i : order) {
        const Item& item = items[i];
        if (fate[i] != Fate::pending)
            continue;
        if (!readFirst(i)) {
            if (placed > 0 && batch.startsRun(placed))
                protocol.enteringRun();
            ++placed;
        }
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
        QString veto;
        if (readFirst(i) && !holdsItsGroupsContent(i, veto)) {
            fate[i] = Fate::failed;
            reason[i] = veto;
            continue;
        }
        std::optional<qint64> measured;
        ExpectedFile expected = seen[i];
        if (const auto it = changedByMove.find(expected.identity); it != changedByMove.end() && it->second)
            expected.changed = it->second;
        // Right after the move, the kept copies of its group are read again: one gone since means the
        // copy was that kept copy under another name, and it goes back.
        std::optional<size_t> taken;
        FreedesktopTrash::Recall recall;
        if (item.keep)
            recall = [&] {
                taken = keptCopies->takenByMove(*item.keep);
                return taken.has_value();
            };
        const auto result = env.trash.moveToTrash(
            seen[i].place, &expected, [&](const ExpectedFile& now) { return mayMove(i, now, veto, measured); }, recall);
        if (!result.moved()) {
            fate[i] = Fate::failed;
            reason[i] = taken ? takenBackReason(i, result, *taken) : failureReason(i, result, veto);
            continue;
        }
        fate[i] = Fate::moved;
        // Only a folder takes others along; a long list of files is not searched for each.
        if (seen[i].type == ExpectedFile::Type::folder)
            gone.emplace_back(seen[i].place, result.trashedPath);
        if (const auto it = changedByMove.find(expected.identity); it != changedByMove.end())
            if (const auto landed = ExpectedFile::capture(result.trashedPath))
                it->second = landed->changed;
        freed[i] = measured.value_or(std::max<qint64>(item.size, 0));
        protocol.moved(freed[i]);
    }
}

QString CleanupRequest::failureReason(size_t i, const FreedesktopTrash::Result& result, const QString& veto) const
{
    using Problem = FreedesktopTrash::Problem;
    using PutBack = FreedesktopTrash::Result::PutBack;
    const QUrl& url = items[i].url;
    const QString inTrashAs = QFile::decodeName(result.strayInTrash.mid(result.strayInTrash.lastIndexOf('/') + 1));
    switch (result.problem) {
    case Problem::vetoed:
        return veto;
    case Problem::mountInside:
        if (result.putBack == PutBack::failed && result.putBackProblem != Problem::none)
            return text(QStringLiteral("In \"%@\" wurde während des Verschiebens ein anderer Datenträger eingehängt."),
                        {lastPathComponent(url)})
                + QLatin1Char(' ') + notBackText(result, inTrashAs) + QLatin1Char(' ')
                + text(QStringLiteral("Leere den Papierkorb erst, wenn du den Ordner zurückgelegt hast – das Leeren würde "
                                      "auch den Datenträger leeren."));
        if (result.putBack == PutBack::failed)
            return text(QStringLiteral("In \"%@\" wurde während des Verschiebens ein anderer Datenträger eingehängt. Der "
                                       "Ordner konnte nicht zurück, weil an seinem Platz inzwischen etwas anderes liegt: Er "
                                       "liegt samt dem eingehängten Datenträger im Papierkorb, als \"%@\"; sonst wurde nichts "
                                       "angerührt. Leere den Papierkorb erst, wenn du den Ordner zurückgelegt hast – das "
                                       "Leeren würde auch den Datenträger leeren."),
                        {lastPathComponent(url), inTrashAs});
        return mountInsideText(url);
    case Problem::notFound:
        return notFoundText(url);
    case Problem::notSameFile: {
        const QString changed = changedText(url, result.difference, seen[i].type);
        if (result.putBack == PutBack::none)
            return changed;
        // What the rename took was not the item as it was: something else in its stead, or
        // the item itself, changed as it moved.
        const bool ownItem = result.difference != ExpectedFile::Difference::replaced;
        if (ownItem && result.putBack == PutBack::failed && result.putBackProblem != Problem::none)
            return changed + QLatin1Char(' ') + notBackText(result, inTrashAs);
        if (ownItem && result.putBack == PutBack::failed)
            return changed + QLatin1Char(' ')
                + text(QStringLiteral("Die Datei konnte nicht zurück, weil an ihrem Platz inzwischen etwas anderes liegt: "
                                      "Sie liegt jetzt im Papierkorb, als \"%@\", und lässt sich von dort zurücklegen. "
                                      "Sonst wurde nichts angerührt."),
                       {inTrashAs});
        if (ownItem)
            return changed;
        if (result.putBack == PutBack::failed)
            return changed + QLatin1Char(' ')
                + text(QStringLiteral("Was während des Verschiebens an seine Stelle trat, liegt jetzt im Papierkorb und "
                                      "lässt sich von dort zurücklegen."));
        return changed + QLatin1Char(' ')
            + text(QStringLiteral("Was während des Verschiebens an seine Stelle trat, kam kurz mit in den Papierkorb und "
                                  "liegt wieder an seinem Platz."));
    }
    case Problem::noInfoFile: {
        // Renamed, but its entry in the Trash went meanwhile and could not be written again.
        const QString cause = trashCauseText(result.error, result.unwritableTrash);
        log.error(errorOf(result, cause), kCleanupEngineComponent);
        const QString head = text(QStringLiteral("Konnte \"%@\" nicht in den Papierkorb verschieben."), {lastPathComponent(url)})
            + QLatin1Char(' ')
            + text(QStringLiteral("Sein Eintrag im Papierkorb verschwand beim Verschieben und ließ sich nicht neu schreiben:"))
            + QLatin1Char(' ') + cause + QLatin1Char(' ');
        if (result.putBack == PutBack::failed && result.putBackProblem != Problem::none)
            return head + notBackText(result, inTrashAs);
        if (result.putBack == PutBack::failed)
            return head
                + text(QStringLiteral("Es konnte nicht zurück, weil an seinem Platz inzwischen etwas anderes liegt: Es liegt "
                                      "ohne Eintrag im Papierkorb-Ordner \"%@\", als \"%@\", und erscheint deshalb in "
                                      "keiner Papierkorb-Ansicht. Sonst wurde nichts angerührt."),
                       {QFile::decodeName(result.strayInTrash.left(result.strayInTrash.lastIndexOf('/'))), inTrashAs});
        return head + text(QStringLiteral("Es liegt wieder an seinem Platz."));
    }
    case Problem::goneFromTrash:
        return text(QStringLiteral("\"%@\" kam in den Papierkorb, war dort aber gleich wieder fort: Der Papierkorb wurde "
                                   "währenddessen geleert oder der Eintrag zurückgelegt."),
                    {lastPathComponent(url)});
    case Problem::notWhole: {
        // Renamed into the Trash, then shown there with another size or time, or unreadable: edited as
        // it moved, or another program wrote under its name there (rclone writes a file closed under
        // a name over what a rename put there); no look tells which.
        const QString seen = result.error != 0
            ? text(QStringLiteral("Der Datenträger meldet dort beim Lesen einen Fehler."))
            : text(QStringLiteral("Der Datenträger zeigt es dort mit einer anderen Größe oder Änderungszeit, als es beim "
                                  "Verschieben hatte; vielleicht wurde es währenddessen bearbeitet."));
        log.error(errorOf(result, seen), kCleanupEngineComponent);
        return text(QStringLiteral("\"%@\" kam nicht unversehrt im Papierkorb an."), {lastPathComponent(url)})
            + QLatin1Char(' ') + seen + QLatin1Char(' ')
            + text(QStringLiteral("Auf diesem Datenträger geschieht das auch, wenn ein anderes Programm zur selben Zeit "
                                  "unter demselben Namen im Papierkorb schreibt; was die Datei enthielt, kann dann "
                                  "verloren sein. Was unter dem Namen liegt, bleibt mit seinem Eintrag im "
                                  "Papierkorb-Ordner \"%@\", als \"%@\"; es zählt nicht als verschoben."),
                   {QFile::decodeName(result.strayInTrash.left(result.strayInTrash.lastIndexOf('/'))), inTrashAs});
    }
    case Problem::none:
    case Problem::insideTrash:
    case Problem::otherFileSystem:
    case Problem::noUsableTrash:
    case Problem::moveFailed:
    case Problem::notesUnwritable:
    case Problem::noPutBackHere:
    case Problem::folderLosesContent:
    case Problem::recalled:
        break;
    }
    const QString cause = result.problem == Problem::notesUnwritable ? notesText(result.error, result.notesFolder)
        : result.problem == Problem::noUsableTrash && !result.trashFolder.isEmpty() ? unusableTrashText(result)
        : result.unwritableTrash.isEmpty() ? causeText(result.problem, result.error)
                                           : trashCauseText(result.error, result.unwritableTrash);
    log.error(errorOf(result, cause), kCleanupEngineComponent);
    return text(QStringLiteral("Konnte \"%@\" nicht in den Papierkorb verschieben."), {lastPathComponent(url)})
        + QLatin1Char(' ') + cause;
}

QString CleanupRequest::takenBackReason(size_t i, const FreedesktopTrash::Result& result, size_t taken)
{
    using Problem = FreedesktopTrash::Problem;
    const CleanupKeep& group = *items[i].keep;
    const bool back = result.putBack == FreedesktopTrash::Result::PutBack::done;
    log.warning(QStringLiteral("Kopie war die zu behaltende Datei unter anderem Namen"), kCleanupEngineComponent,
                {{QStringLiteral("zurückgelegt"), back ? QStringLiteral("ja") : QStringLiteral("nein")}});
    if (back)
        return keptCopies->whyTakenBack(group, taken, items[i].url);
    const QString cause = result.putBackProblem == Problem::moveFailed ? causeText(Problem::moveFailed, result.error)
        : result.putBackProblem == Problem::noPutBackHere
        ? noPutBackHereText()
        : text(QStringLiteral("An ihrem Platz liegt inzwischen etwas anderes."));
    const qsizetype slash = result.strayInTrash.lastIndexOf('/');
    return keptCopies->whyNotBack(group, taken, items[i].url, cause, QFile::decodeName(result.strayInTrash.left(slash)),
                                  QFile::decodeName(result.strayInTrash.mid(slash + 1)));
}

CleanupOutcome CleanupRequest::outcome() const
{
    CleanupOutcome out;
    for (size_t i = 0; i < items.size(); ++i) {
        const size_t first = firstOf[i];
        // The very same name given again is listed once; another name of it is listed too.
        if (first != i && items[i].url == items[first].url)
            continue;
        if (fate[first] == Fate::failed || fate[first] == Fate::refused) {
            out.failed.push_back({items[i].url, reason[first]});
            continue;
        }
        out.trashed.push_back(items[i].url);
        // What went along with a folder is in that folder's size already, and an item named
        // twice counts once.
        if (fate[i] == Fate::moved)
            out.bytesFreed = saturatingAdd(out.bytesFreed, freed[i]);
    }
    return out;
}

} // namespace

QString CleanupEngine::refusalText(PathGuard::DenyReason reason)
{
    return text(rawValue(reason));
}

QString CleanupEngine::refusalText(const PathGuard::Verdict& verdict)
{
    const auto reason = verdict.denyReason();
    if (!reason)
        return {};
    if (*reason == PathGuard::DenyReason::homeInSystemArea && !verdict.systemArea().isEmpty())
        return text(QStringLiteral("Dein Persönlicher Ordner liegt im Systembereich %@; darin wird nichts verschoben."),
                    {verdict.systemArea()});
    return refusalText(*reason);
}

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
    if (items.empty())
        return {};
    // What a clean-up cut short left in the Trash is taken back first.
    m_env.trash.recoverClaims(&log());

    CleanupRequest request(items, m_env, log());
    request.precheck();
    request.shareRepeatedNames();
    request.checkKeptCopies();
    request.climbRefusals();
    request.logRefusals();

    ProtocolLine protocol(m_saveRecord, m_env, log(), sourceID, categoryID, displayName);
    request.moveAll(protocol);

    Outcome outcome = request.outcome();
    if (outcome.trashed.empty()) {
        protocol.drop();
        return outcome;
    }
    outcome.record = protocol.finish(outcome.bytesFreed, static_cast<qint64>(outcome.trashed.size()), &outcome.recordSaved);
    log().info(QStringLiteral("Aufräumen abgeschlossen"), kCleanupEngineComponent,
               {{QStringLiteral("category"), categoryID},
                {QStringLiteral("items"), QString::number(outcome.trashed.size())},
                {QStringLiteral("bytes"), QString::number(outcome.bytesFreed)}});
    return outcome;
}

} // namespace drovenkel
