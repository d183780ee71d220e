/*
 * Produces the German texts for errors and scan phases, and the file name that error texts quote.
 * An error's message is built on demand from its kind, URL and underlying error, and info() packs
 * that message with a domain and a numeric code. A failed phase keeps such an info and appends its
 * description to the status line.
 */
#include "core/DrovenkelError.h"

namespace drovenkel {

// Trailing slashes go first, so "/home/docs/" becomes "/home/docs" and yields "docs". The size
// check keeps a lone "/" whole, and a path without a slash is returned unchanged.
QString lastPathComponent(const QUrl& url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 && path.size() > 1 ? path.mid(slash + 1) : path;
}

QString DrovenkelError::errorDescription() const
{
    const QString quoted = QLatin1Char('"') + lastPathComponent(m_url) + QLatin1Char('"');
    // There is no default branch, which lets the compiler warn when a new kind has no text here.
    switch (m_kind) {
    case Kind::accessDenied:
        return QStringLiteral("Kein Zugriff auf ") + quoted
            // This system has no settings app for file access: what can be checked is the
            // folder's permissions and those of the folders above it.
            + QStringLiteral(". Bitte überprüfe die Berechtigungen des Ordners und der Ordner darüber.");
    case Kind::pathNotFound:
        return QStringLiteral("Der Pfad ") + quoted + QStringLiteral(" existiert nicht (mehr).");
    case Kind::trashFailed:
        return QStringLiteral("Konnte ") + quoted + QStringLiteral(" nicht in den Papierkorb verschieben.");
    case Kind::unknown:
        return QStringLiteral("Unbekannter Fehler: ") + (m_underlying ? m_underlying->description : QString());
    case Kind::scanCancelled: return QStringLiteral("Analyse wurde abgebrochen.");
    case Kind::insufficientStorage: return QStringLiteral("Nicht genug freier Speicher für temporäre Dateien.");
    }
    return {};
}

ErrorInfo DrovenkelError::info() const
{
    // The code is the enumerator's position, from 0 for accessDenied to 5 for insufficientStorage,
    // so reordering the kinds changes the codes reported.
    return {QString::fromLatin1(kDomain), static_cast<qint64>(m_kind), errorDescription()};
}

// Cancelling still counts, because the run has not ended yet; idle, complete and failed do not.
bool ScanPhase::isInProgress() const
{
    return m_kind == Kind::scanning || m_kind == Kind::mapping || m_kind == Kind::analyzing
        || m_kind == Kind::cancelling;
}

QString ScanPhase::description() const
{
    switch (m_kind) {
    case Kind::idle: return QStringLiteral("Bereit");
    case Kind::scanning: return QStringLiteral("Dateisystem wird analysiert …");
    case Kind::mapping: return QStringLiteral("Speicherquellen werden zugeordnet …");
    case Kind::analyzing: return QStringLiteral("Duplikate und Reste werden gesucht …");
    case Kind::cancelling: return QStringLiteral("Abbruch wird ausgeführt …");
    case Kind::complete: return QStringLiteral("Analyse abgeschlossen");
    // A phase built straight from the failed kind carries no error, and then only the prefix is
    // shown.
    case Kind::failed: return QStringLiteral("Fehler: ") + (m_error ? m_error->description : QString());
    }
    return {};
}

} // namespace drovenkel
