/*
 * Creates records of observed folders and runs work on them, noting in the record how the attempt
 * went. All contact with the platform's grants goes through the functions in Environment, so the
 * same flow serves builds with and without bookmarks. A record with a bookmark is reached through
 * it alone; the last known path serves only records without one.
 */
#include "state/ObservedFolderAccess.h"

#include "core/Capabilities.h"
#include "core/DrovenkelError.h"
#include "l10n/L10n.h"

#include <QFileInfo>
#include <exception>

namespace drovenkel {

QString errorDescription(ObservedFolderError error, const QLocale& locale)
{
    QString german;
    switch (error) {
    case ObservedFolderError::notFound: german = QStringLiteral("Beobachteter Ordner nicht gefunden."); break;
    case ObservedFolderError::bookmarkInvalid: german = QStringLiteral("Bookmark ungültig – Ordner erneut wählen."); break;
    case ObservedFolderError::accessDenied: german = QStringLiteral("Zugriff verweigert."); break;
    case ObservedFolderError::noPath: german = QStringLiteral("Kein Pfad bekannt."); break;
    }
    // The German sentence is itself the key of the lookup, so changing its wording here also
    // changes the key.
    return L10n::string(german, L10n::bundle(locale));
}

namespace ObservedFolderAccess {

Environment standardEnvironment()
{
    Environment env;
    env.isDirectBuild = Capabilities::isDirectBuild();
    env.createBookmark = [](const QUrl& url) -> std::optional<QByteArray> {
        if (!url.isLocalFile())
            return std::nullopt;
        return url.toLocalFile().toUtf8();
    };
    env.resolveBookmark = [](const QByteArray& data) -> std::optional<std::pair<QUrl, bool>> {
        const QString path = QString::fromUtf8(data);
        // A path that is gone or is now a file does not resolve, which withAccess() records as
        // `stale`. The flag is always false here, so this environment never leads to a renewal.
        if (path.isEmpty() || !QFileInfo(path).isDir())
            return std::nullopt;
        return std::pair{QUrl::fromLocalFile(path), false};
    };
    env.startAccess = [](const QUrl&) { return true; };
    env.stopAccess = [](const QUrl&) {};
    env.volumeIdentity = [](const QUrl& url) { return VolumeIdentity(url); };
    return env;
}

ObservedFolder makeFolder(const QUrl& folder, FolderScanInterval interval, const Environment& env)
{
    ObservedFolder f;
    f.id = QUuid::createUuid();
    if (!env.isDirectBuild) {
        // Access is held while the bookmark is made. A refusal does not stop the attempt, but
        // access is given back only if it was granted.
        const bool started = env.startAccess && env.startAccess(folder);
        if (env.createBookmark)
            f.bookmarkData = env.createBookmark(folder);
        if (started && env.stopAccess)
            env.stopAccess(folder);
    }
    if (env.volumeIdentity) {
        const VolumeIdentity volume = env.volumeIdentity(folder);
        if (volume.isMounted)
            f.volumeIdentity = volume;
    }
    f.lastKnownPath = folder.toLocalFile();
    f.displayName = lastPathComponent(folder);
    f.scanInterval = interval;
    f.lastScanDate = std::nullopt;
    // Set without trying the folder; the first withAccess() replaces it with a real outcome.
    f.accessState = FolderAccessState::valid;
    return f;
}

namespace {

bool runWork(const Work& work, const QUrl& folder)
{
    try {
        work(folder);
        return true;
    } catch (...) {
        // Catching everything lets the caller go on to stopAccess and record the failure; the
        // reason itself is lost.
        return false;
    }
}

FolderAccessState record(ObservedFolder& folder, FolderAccessState state)
{
    folder.accessState = state;
    return state;
}

} // namespace

FolderAccessState withAccess(ObservedFolder& folder, const Work& work, const Environment& env)
{
    if (folder.bookmarkData) {
        const auto resolved = env.resolveBookmark ? env.resolveBookmark(*folder.bookmarkData) : std::nullopt;
        // There is no fallback to the last known path, even when one is set. A missing resolve
        // function ends here too.
        if (!resolved)
            return record(folder, FolderAccessState::stale);
        const auto& [url, isStale] = *resolved;
        if (isStale) {
            const auto renewed = env.createBookmark ? env.createBookmark(url) : std::nullopt;
            if (!renewed)
                return record(folder, FolderAccessState::stale);
            // Stored before access is tried, so the renewed bookmark stays even if access is then
            // refused.
            folder.bookmarkData = renewed;
        }
        // Nothing was started, so nothing is given back. Without a start function, access counts
        // as granted.
        if (env.startAccess && !env.startAccess(url))
            return record(folder, FolderAccessState::denied);
        // Follows a folder whose bookmark now leads elsewhere, and does so even if the work fails.
        folder.lastKnownPath = url.toLocalFile();
        const bool ok = runWork(work, url);
        const FolderAccessState state = record(folder, ok ? FolderAccessState::valid : FolderAccessState::denied);
        if (env.stopAccess)
            env.stopAccess(url);
        return state;
    }
    if (folder.lastKnownPath) {
        // No grant is asked for on this way, so there is none to give back.
        const bool ok = runWork(work, QUrl::fromLocalFile(*folder.lastKnownPath));
        return record(folder, ok ? FolderAccessState::valid : FolderAccessState::denied);
    }
    return record(folder, FolderAccessState::unknown);
}

} // namespace ObservedFolderAccess
} // namespace drovenkel
