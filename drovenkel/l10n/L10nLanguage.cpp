/*
 * Reduces a locale to a language code and finds the table files built in for that code.
 * shownLanguage asks languageCode and then tableFiles, so a code without files ends at the
 * development language. shownLocale builds on that answer to give a locale for figures and dates.
 */
#include "l10n/L10nLanguage.h"

#include <QDir>

namespace drovenkel::L10n {

QString developmentLanguage()
{
    return QStringLiteral("en");
}

QString languageCode(const QLocale& locale)
{
    const QLocale::Language language = locale.language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return developmentLanguage();
    // The two-letter code comes first; the general lookup serves languages that have none.
    QString code = QLocale::languageToCode(language, QLocale::ISO639Part1);
    if (code.isEmpty())
        code = QLocale::languageToCode(language);
    return code.isEmpty() ? developmentLanguage() : code;
}

QStringList tableFiles(const QString& language)
{
    const QString folder = QStringLiteral(":/l10n/%1").arg(language);
    QStringList files;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.strings")}, QDir::Files, QDir::Name))
        files << folder + QLatin1Char('/') + name;
    return files;
}

QString shownLanguage(const QLocale& locale)
{
    const QString code = languageCode(locale);
    return tableFiles(code).isEmpty() ? developmentLanguage() : code;
}

QLocale shownLocale(const QLocale& locale)
{
    const QString shown = shownLanguage(locale);
    // The C locale also resolves to the development language, so without the first test it would
    // be rebuilt as C, not English.
    if (locale.language() != QLocale::C && languageCode(locale) == shown)
        return QLocale(locale.language(), locale.script(), locale.territory());
    return QLocale(shown);
}

} // namespace drovenkel::L10n
