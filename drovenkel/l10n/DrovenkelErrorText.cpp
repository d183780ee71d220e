/*
 * Words errors and scan phases in the language of a locale. An error's kind selects a German
 * pattern that serves as the table key, and the translated pattern is then filled with the item's
 * name or the underlying description. A failed scan phase reuses the error text as the reason
 * inside its own sentence.
 */
#include "l10n/DrovenkelErrorText.h"

#include "core/VisibleText.h"
#include "l10n/L10n.h"

namespace drovenkel {

namespace {

// The German messages are their own keys (the clean-up engine's failure list uses two of them).
QString errorKey(DrovenkelError::Kind kind)
{
    using K = DrovenkelError::Kind;
    switch (kind) {
    case K::accessDenied:
        return QStringLiteral("Kein Zugriff auf \"%@\". Bitte überprüfe die Berechtigungen des Ordners und der Ordner darüber.");
    case K::pathNotFound: return QStringLiteral("Der Pfad \"%@\" existiert nicht (mehr).");
    case K::trashFailed: return QStringLiteral("Konnte \"%@\" nicht in den Papierkorb verschieben.");
    // Leaves the switch for the return below, which also serves a value outside the enumeration.
    case K::unknown: break;
    case K::scanCancelled: return QStringLiteral("Analyse wurde abgebrochen.");
    case K::insufficientStorage: return QStringLiteral("Nicht genug freier Speicher für temporäre Dateien.");
    }
    return QStringLiteral("Unbekannter Fehler: %@");
}

} // namespace

QString drovenkelErrorText(const DrovenkelError& error, const QLocale& locale)
{
    using K = DrovenkelError::Kind;
    const L10nBundle table = L10n::bundle(locale);
    const QString pattern = L10n::string(errorKey(error.kind()), table);
    switch (error.kind()) {
    case K::accessDenied:
    case K::pathNotFound:
    case K::trashFailed:
        // The underlying error of a failed move travels along but is not told.
        return L10n::format(pattern, {visibleControlCharacters(lastPathComponent(error.url()))});
    case K::unknown:
        // Without an underlying error the placeholder is filled with an empty text, so it does not
        // show up as "%@".
        return L10n::format(pattern, {error.underlying() ? error.underlying()->description : QString()});
    case K::scanCancelled:
    case K::insufficientStorage:
        break;
    }
    // These two patterns have no placeholders and skip format.
    return pattern;
}

QString scanPhaseText(const ScanPhase& phase, const QLocale& locale)
{
    const L10nBundle table = L10n::bundle(locale);
    if (phase.kind() != ScanPhase::Kind::failed)
        // The German status lines are their own keys.
        return L10n::string(phase.description(), table);
    // The typed failure comes first, then the description of another error, then an empty reason.
    // It goes in as an argument, so a percent sign in a file name is not read as a placeholder.
    const QString reason = phase.failure() ? drovenkelErrorText(*phase.failure(), locale)
                                           : (phase.error() ? phase.error()->description : QString());
    return L10n::format(L10n::string(QStringLiteral("Fehler: %@"), table), {reason});
}

} // namespace drovenkel
