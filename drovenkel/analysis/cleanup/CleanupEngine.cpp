#include "analysis/cleanup/CleanupEngine.h"

#include "core/DrovenkelError.h"
#include "core/JsonCoding.h"
#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "platform/PathNormalization.h"
#include "platform/SystemError.h"
#include "platform/UuidText.h"
#include "scan/ExclusionList.h"

#include <QFile>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <numeric>
#include <sys/stat.h>

namespace drovenkel {

namespace {

const QString kComponent = QStringLiteral("CleanupEngine");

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

QString notSameFileText(const QUrl& url)
{
    return text(QStringLiteral("\"%@\" ist nicht mehr die Datei, die die Analyse gefunden hat."), {lastPathComponent(url)});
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

// A path with empty and "." components and trailing slashes removed, for comparing items.
QByteArray comparable(const QByteArray& path)
{
    QByteArray out;
    for (const QByteArray& c : path.split('/'))
        if (!c.isEmpty() && c != ".")
            out += '/' + c;
    return out.isEmpty() ? QByteArray("/") : out;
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
    std::lock_guard busy(m_busy);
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
    std::vector<QByteArray> paths(items.size());
    std::vector<ExpectedFile> checked(items.size());
    // An item refused here fails alone: the others are each checked and safe to move.
    enum class Fate { pending, moved, covered, failed, refused, repeated };
    std::vector<Fate> fate(items.size(), Fate::pending);
    const auto refuse = [&](size_t i, QString why) {
        outcome.failed.push_back({items[i].url, std::move(why)});
        fate[i] = Fate::refused;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const auto verdict = PathGuard::check(item.url, item.purpose, guard);
        if (const auto reason = verdict.denyReason()) {
            log().warning(QStringLiteral("Löschen durch PathGuard verhindert"), kComponent,
                          {{QStringLiteral("reason"), rawValue(*reason)}});
            refuse(i, refusalText(*reason));
            continue;
        }
        paths[i] = nativePathFromFileUrl(item.url);
        struct stat st;
        if (paths[i].isEmpty() || ::lstat(paths[i].constData(), &st) != 0) {
            refuse(i, notFoundText(item.url));
            continue;
        }
        if (item.expected && !(st.st_dev == item.expected->identity.device && st.st_ino == item.expected->identity.inode
                               && (S_ISDIR(st.st_mode) || !item.expected->allocatedSize
                                   || *item.expected->allocatedSize == static_cast<qint64>(st.st_blocks) * 512))) {
            refuse(i, notSameFileText(item.url));
            continue;
        }
        if (item.scanned && !(st.st_ino == item.scanned->inode
                              && (S_ISDIR(st.st_mode) || !item.scanned->allocatedSize
                                  || *item.scanned->allocatedSize == static_cast<qint64>(st.st_blocks) * 512))) {
            refuse(i, notSameFileText(item.url));
            continue;
        }
        // The move takes exactly the file checked here, or nothing.
        checked[i] = item.expected.value_or(ExpectedFile{{st.st_dev, st.st_ino}, std::nullopt});
    }
    if (!outcome.failed.empty())
        log().warning(QStringLiteral("Einträge bei der Vorprüfung abgelehnt"), kComponent,
                      {{QStringLiteral("abgelehnt"), QString::number(outcome.failed.size())},
                       {QStringLiteral("gesamt"), QString::number(items.size())}});

    // An item inside another one of the request goes with that one; parents are handled first,
    // so such an item is moved itself only when its parent could not be. An item named twice
    // is one item.
    std::vector<QByteArray> keys(items.size());
    QSet<QByteArray> named;
    for (size_t i = 0; i < items.size(); ++i) {
        keys[i] = comparable(paths[i]);
        if (fate[i] == Fate::pending && named.contains(keys[i]))
            fate[i] = Fate::repeated;
        else if (fate[i] == Fate::pending)
            named.insert(keys[i]);
    }
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a].count('/') < keys[b].count('/'); });

    std::vector<QString> reason(items.size());
    QSet<QByteArray> gone; // paths now in the Trash, with what they held
    const auto isGone = [&gone](QByteArray key) {
        for (;;) {
            if (gone.contains(key))
                return true;
            const qsizetype slash = key.lastIndexOf('/');
            if (slash <= 0)
                return gone.contains("/");
            key.truncate(slash);
        }
    };
    for (const size_t i : order) {
        const Item& item = items[i];
        if (fate[i] != Fate::pending)
            continue;
        if (isGone(keys[i])) {
            fate[i] = Fate::covered;
            continue;
        }
        // Just before the move: the item must be the very file the guard allowed (so no link
        // or other file took its place), and not protected by the user in the meantime.
        const auto notExcluded = [this](const QByteArray& realPath) {
            return !m_env.guard.exclusions
                || !m_env.guard.exclusions->isExcludedOrInsideNormalizedPath(QFile::decodeName(realPath));
        };
        const auto result = m_env.trash.moveToTrash(paths[i], checked[i], notExcluded);
        if (result.moved()) {
            fate[i] = Fate::moved;
            gone.insert(keys[i]);
            continue;
        }
        fate[i] = Fate::failed;
        using Problem = FreedesktopTrash::Problem;
        if (result.problem == Problem::vetoed) {
            const auto label = PathGuard::DenyReason::userExcluded;
            log().warning(QStringLiteral("Löschen durch PathGuard verhindert"), kComponent,
                          {{QStringLiteral("reason"), rawValue(label)}});
            reason[i] = refusalText(label);
        } else if (result.problem == Problem::notFound) {
            reason[i] = notFoundText(item.url);
        } else if (result.problem == Problem::notSameFile) {
            reason[i] = notSameFileText(item.url);
        } else {
            const QString cause = result.unwritableTrash.isEmpty()
                ? causeText(result.problem, result.error)
                : text(QStringLiteral("Der Papierkorb (%@) lässt sich nicht beschreiben."),
                       {QFile::decodeName(result.unwritableTrash)});
            reason[i] = text(QStringLiteral("Konnte \"%@\" nicht in den Papierkorb verschieben."), {lastPathComponent(item.url)})
                + QLatin1Char(' ') + cause;
            log().error(errorOf(result, cause), kComponent);
        }
    }

    for (size_t i = 0; i < items.size(); ++i) {
        if (fate[i] == Fate::refused || fate[i] == Fate::repeated)
            continue;
        if (fate[i] == Fate::failed) {
            outcome.failed.push_back({items[i].url, reason[i]});
            continue;
        }
        outcome.trashed.push_back(items[i].url);
        // What went along with a folder is in that folder's size already.
        if (fate[i] == Fate::moved)
            outcome.bytesFreed = saturatingAdd(outcome.bytesFreed, std::max<qint64>(items[i].size, 0));
    }
    if (outcome.trashed.empty())
        return outcome;

    CleanupRecord record;
    record.id = newUuid();
    record.timestamp = m_env.now ? m_env.now() : Date::now();
    record.sourceID = sourceID;
    record.categoryID = categoryID;
    record.displayName = displayName;
    record.bytesFreed = outcome.bytesFreed;
    record.itemCount = static_cast<qint64>(outcome.trashed.size());
    record.movedToTrash = true;
    try {
        if (!m_saveRecord)
            throw std::runtime_error("no clean-up protocol");
        m_saveRecord(record);
        outcome.recordSaved = true;
    } catch (const Error& e) {
        log().warning(QStringLiteral("Bereinigungsprotokoll konnte nicht gespeichert werden"), kComponent,
                      {{QStringLiteral("category"), categoryID}, {QStringLiteral("error"), e.localizedDescription()}});
    } catch (const std::exception& e) {
        log().warning(QStringLiteral("Bereinigungsprotokoll konnte nicht gespeichert werden"), kComponent,
                      {{QStringLiteral("category"), categoryID}, {QStringLiteral("error"), QString::fromLocal8Bit(e.what())}});
    }
    outcome.record = record;
    log().info(QStringLiteral("Aufräumen abgeschlossen"), kComponent,
               {{QStringLiteral("category"), categoryID},
                {QStringLiteral("items"), QString::number(outcome.trashed.size())},
                {QStringLiteral("bytes"), QString::number(outcome.bytesFreed)}});
    return outcome;
}

} // namespace drovenkel
