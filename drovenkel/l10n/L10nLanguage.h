#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace drovenkel::L10n {

// English: the language of a locale without one, and of languages without a table of their own.
QString developmentLanguage();
// The language code a locale resolves by: "de" for de_CH, "en" for the C locale.
QString languageCode(const QLocale& locale);
// The resource paths of a language's table files, in the order they are read; none when the
// program has no table for it.
QStringList tableFiles(const QString& language);
// The language whose table the program shows for the locale: its own where it has one, else
// the development language. The window's texts and the knowledge texts both resolve by this,
// so they never come out in two languages.
QString shownLanguage(const QLocale& locale);
// A plain locale of the shown language, with the locale's region where that language is the
// locale's own (de_AT, en_GB; English for fr_FR and C): figures and dates written with it match
// the texts, whatever separate number or time settings the locale carries.
QLocale shownLocale(const QLocale& locale);

} // namespace drovenkel::L10n
