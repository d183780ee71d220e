/*
 * Checks the German and English wording that drovenkelErrorText gives an error and scanPhaseText
 * gives a scan phase. The locale is passed in with each call, so one error object serves both
 * languages. An error's own errorDescription takes no locale and must equal the German text. Where
 * a message names a path, only its last part is shown, and a line break in that name comes out as
 * a backslash followed by an n.
 */
#include "l10n/DrovenkelErrorText.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// fromLocalFile takes its argument as a path and not as URL text, so a # or % in a name would stay
// part of the name.
QUrl fileUrlForErrorText(const char* path)
{
    return QUrl::fromLocalFile(QString::fromUtf8(path));
}

// Language names without a region are enough here, as the messages hold no dates or formatted
// figures.
const QLocale kErrorTextGerman(QStringLiteral("de"));
const QLocale kErrorTextEnglish(QStringLiteral("en"));

} // namespace

// Each message in both languages; the German one is also the error's own, so the two cannot
// drift apart. Access denied names what can be checked on this system, not a settings app.
TEST(DrovenkelErrorText, EveryMessageInBothLanguages)
{
    struct Case {
        const char* what;
        DrovenkelError error;
        QString german;
        QString english;
    };
    // The two errors that carry a cause differ on purpose: "disk on fire" must not appear in the
    // trash message, while "E/A" must end the unknown one.
    const Case cases[] = {
        {"access denied, by the folder's name", DrovenkelError::accessDenied(fileUrlForErrorText("/home/anna/Library/Mail")),
         QStringLiteral("Kein Zugriff auf \"Mail\". Bitte überprüfe die Berechtigungen des Ordners und der Ordner darüber."),
         QStringLiteral("No access to \"Mail\". Please check the permissions of the folder and the folders above it.")},
        {"a folder URL ending in a slash", DrovenkelError::pathNotFound(QUrl(QStringLiteral("file:///srv/archiv/"))),
         QStringLiteral("Der Pfad \"archiv\" existiert nicht (mehr)."), QStringLiteral("The path \"archiv\" no longer exists.")},
        {"trash failed, whatever its cause", DrovenkelError::trashFailed(fileUrlForErrorText("/tmp/a.txt"), {QStringLiteral("x"), 5, QStringLiteral("disk on fire")}),
         QStringLiteral("Konnte \"a.txt\" nicht in den Papierkorb verschieben."), QStringLiteral("Could not move \"a.txt\" to the Trash.")},
        {"unknown, with its cause's words", DrovenkelError::unknown({QStringLiteral("x"), 5, QStringLiteral("E/A")}),
         QStringLiteral("Unbekannter Fehler: E/A"), QStringLiteral("Unknown error: E/A")},
        {"cancelled", DrovenkelError::scanCancelled(), QStringLiteral("Analyse wurde abgebrochen."),
         QStringLiteral("The analysis was cancelled.")},
        {"insufficient storage", DrovenkelError::insufficientStorage(),
         QStringLiteral("Nicht genug freier Speicher für temporäre Dateien."), QStringLiteral("Not enough free space for temporary files.")},
    };
    for (const Case& c : cases) {
        // Both languages run through the same three checks, so the trace names the case that
        // failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drovenkelErrorText(c.error, kErrorTextGerman), c.german);
        EXPECT_EQ(drovenkelErrorText(c.error, kErrorTextEnglish), c.english);
        EXPECT_EQ(c.error.errorDescription(), c.german);
    }
    // A name with a line break stays on one line.
    EXPECT_EQ(drovenkelErrorText(DrovenkelError::pathNotFound(fileUrlForErrorText("/tmp/a\nb")), kErrorTextEnglish),
              QStringLiteral("The path \"a\\nb\" no longer exists."));
}

// A failed phase puts "Fehler: " or "Error: " before the message of the error it holds, and both
// parts must follow the locale asked for.
TEST(DrovenkelErrorText, AFailedPhaseReadsErrorAndTheMessageInTheLanguage)
{
    const ScanPhase denied = ScanPhase::failed(DrovenkelError::accessDenied(fileUrlForErrorText("/home/anna/Privat")));
    EXPECT_EQ(scanPhaseText(denied, kErrorTextGerman),
              QStringLiteral("Fehler: Kein Zugriff auf \"Privat\". Bitte überprüfe die Berechtigungen des Ordners und der Ordner darüber."));
    EXPECT_EQ(scanPhaseText(denied, kErrorTextEnglish),
              QStringLiteral("Error: No access to \"Privat\". Please check the permissions of the folder and the folders above it."));
    // An error of another type is told by its own description.
    const ScanPhase other = ScanPhase::failed(ErrorInfo{QStringLiteral("x"), 1, QStringLiteral("X")});
    // The description "X" has no translation, so only the prefix changes with the language.
    EXPECT_EQ(scanPhaseText(other, kErrorTextGerman), QStringLiteral("Fehler: X"));
    EXPECT_EQ(scanPhaseText(other, kErrorTextEnglish), QStringLiteral("Error: X"));
    // Phases that carry no error can be given by their Kind alone, and their text has no prefix.
    EXPECT_EQ(scanPhaseText(ScanPhase::Kind::complete, kErrorTextEnglish), QStringLiteral("Analysis complete"));
    EXPECT_EQ(scanPhaseText(ScanPhase::Kind::scanning, kErrorTextGerman), QStringLiteral("Dateisystem wird analysiert …"));
}
