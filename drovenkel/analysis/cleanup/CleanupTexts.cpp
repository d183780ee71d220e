/*
 * Turns what a clean-up step ran into, an errno value or a mismatch with the expected file, into a
 * sentence for the user. Each sentence goes through text(), where the German wording is itself the
 * lookup key, so a changed wording needs its key changed in the translations too. driveError() and
 * difference() signal with an empty result that they have nothing to say, and withDifference()
 * relies on that to leave its head as it was.
 */
#include "analysis/cleanup/CleanupTexts.h"

#include "platform/PathNormalization.h"

#include <QFile>
#include <QLocale>
#include <cerrno>

namespace drovenkel::CleanupTexts {

// The bundle is picked on each call from Qt's default locale, so a default changed while the
// program runs shows from the next call on.
QString text(const QString& key, const std::vector<L10nArg>& args)
{
    return L10n::text(key, L10n::bundle(QLocale()), args);
}

std::optional<QString> driveError(int error)
{
    switch (error) {
    case EIO:
        return text(QStringLiteral("Der Datenträger meldete einen Lese- oder Schreibfehler."));
    case EINVAL:
    case ENOSYS:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    // Where both names share one value, as on Linux, a second label would be a duplicate case and
    // would not compile.
    case EOPNOTSUPP:
#endif
        return text(QStringLiteral("Der Datenträger beherrscht diesen Schritt nicht."));
    case ENOTCONN:
    case ECONNABORTED:
    case ECONNRESET:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
        return text(QStringLiteral("Die Verbindung zum Datenträger ist unterbrochen."));
    case ESTALE:
        return text(QStringLiteral("Der Datenträger kennt das Objekt nicht mehr; es wurde wohl anderswo verschoben oder "
                                   "gelöscht."));
    case ENAMETOOLONG:
        return text(QStringLiteral("Der Name ist für diesen Datenträger zu lang."));
    case ELOOP:
        return text(QStringLiteral("Auf dem Weg dorthin liegen zu viele symbolische Links."));
    case EAGAIN:
    case EINTR:
    case EDEADLK:
        return text(QStringLiteral("Der Datenträger war gerade beschäftigt; ein neuer Versuch kann gelingen."));
    case ENOMEM:
        return text(QStringLiteral("Dem System fehlte gerade der Speicher dafür."));
    case EMLINK:
        return text(QStringLiteral("Der Ordner fasst keine weiteren Einträge."));
    case EXDEV:
        // The Trash was found on the item's own drive: the drive cannot rename across its parts.
        return text(QStringLiteral("Der Datenträger kann es nicht an einen anderen Ort auf sich selbst umbenennen, wie etwa "
                                   "ein Overlay einen Ordner seiner unteren Schicht oder ein Verbund von Datenträgern einen "
                                   "Eintrag eines anderen Zweigs."));
    default:
        // Errors not listed, such as EACCES or ENOSPC, give no text, so a caller needs words of
        // its own for them.
        return std::nullopt;
    }
}

QString difference(ExpectedFile::Difference difference, ExpectedFile::Type expected)
{
    using Difference = ExpectedFile::Difference;
    switch (difference) {
    case Difference::type:
        // The type found now is not passed in, so it is inferred from the expected one: a file
        // expected means a folder is there.
        return expected == ExpectedFile::Type::file ? text(QStringLiteral("An seiner Stelle liegt jetzt ein Ordner."))
                                                    : text(QStringLiteral("An seiner Stelle liegt jetzt eine Datei."));
    case Difference::replaced:
        return text(QStringLiteral("Unter dem Namen liegt jetzt etwas anderes."));
    case Difference::otherVolume:
        return text(QStringLiteral("Der Datenträger wurde seitdem gewechselt oder neu eingehängt."));
    case Difference::edited:
        return text(QStringLiteral("Die Datei wurde seitdem bearbeitet."));
    case Difference::place:
        return text(QStringLiteral("Ein Ordner auf dem Weg dorthin führt jetzt an einen anderen Ort."));
    case Difference::none:
        break;
    }
    return {};
}

QString withDifference(const QString& head, ExpectedFile::Difference difference, ExpectedFile::Type expected)
{
    // The qualified name is needed because the parameter `difference` hides the function.
    const QString detail = CleanupTexts::difference(difference, expected);
    return detail.isEmpty() ? head : head + QLatin1Char(' ') + detail;
}

QString path(const QUrl& url)
{
    const QByteArray native = nativePathFromFileUrl(url);
    return native.isEmpty() ? url.toString() : QFile::decodeName(native);
}

} // namespace drovenkel::CleanupTexts
