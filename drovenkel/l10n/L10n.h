#pragma once

#include "core/SkippedDirectory.h"
#include "l10n/L10nBundle.h"
#include "l10n/L10nLanguage.h"
#include "platform/Date.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <variant>
#include <vector>

namespace drovenkel {

class FSNode;

// An argument of a localised pattern: a 64-bit integer for "%lld", a text for "%@".
using L10nArg = std::variant<qint64, QString>;

// Localised lookup and the shared sentence formatters. Every operation resolves the bundle of
// the given locale afresh, so a change of the language choice shows at the next call.
namespace L10n {

// The table of the locale's language: every "*.strings" file in ":/l10n/<code>/", one per area
// of the program, read in name order as one table; a locale without
// a language code counts as English. A language without a table of its own gets the
// development-language table, which is English; German sentences that serve as keys then
// still show as written.
L10nBundle bundle(const QLocale& locale);


// --- the lookup forms
// View text: the key holds the placeholders; a missing entry shows the key, values filled in.
QString text(const QString& key, const L10nBundle& bundle, const std::vector<L10nArg>& args = {});
// String: a missing entry gives the key.
QString string(const QString& key, const L10nBundle& bundle);
// String with default: a missing entry gives the default text.
QString string(const QString& key, const QString& defaultText, const L10nBundle& bundle);

// --- count texts
// A dotted key whose text holds a count has two forms in each table:
//     "cache.age.minutes#one"   = "%lld Minute";     (a count of 1 or -1)
//     "cache.age.minutes#other" = "%lld Minuten";    (every other count, 0 included)
// German and English both inflect this way. `plural` picks the form for `count`, falls back
// to the plain key and then to the key itself, and fills the placeholders with `args`, or
// with the count alone when `args` is empty. Use it wherever a count is shown in a text of our
// own ("1 folder skipped", "2 Ordner übersprungen"); the German sentences that serve as their
// own keys keep their single form.
enum class PluralForm { one, other };
PluralForm pluralForm(qint64 count);
// "key#one" or "key#other".
QString pluralKey(const QString& key, qint64 count);
QString plural(const QString& key, qint64 count, const L10nBundle& bundle, const std::vector<L10nArg>& args = {});
QString plural(const QString& key, qint64 count, const QLocale& locale, const std::vector<L10nArg>& args = {});

// Fills "%lld" (also %ld, %d, %i, %u), "%@" and "%%" and their positional forms ("%2$@") in
// order, without locale: integers as plain ASCII digits with a leading minus, texts as they
// are. Never hands the pattern to printf: an argument whose type differs from its placeholder
// is written by its own type, a placeholder without argument stays as written, surplus
// arguments are ignored, and an unknown conversion is copied literally.
QString format(const QString& pattern, const std::vector<L10nArg>& args);

// --- values
// File-style byte count in decimal units, every figure with three significant digits:
// "0 KB", "1 byte", "999 bytes", "1.00 KB", "1.20 MB", "74.9 GB", "196 GB"; halves round up,
// a rounded value of 1000 moves to the next unit. The unit words come from the locale's table
// and the decimal separator from the locale ("1,20 MB" in German). The sentence formatters use
// the process default locale for it.
QString byteCount(qint64 bytes, const QLocale& locale = QLocale());
// "name (size)" with the node's size as `byteCount` in the process default locale.
QString nodeDescription(const FSNode& node);
// Medium date without time in the locale ("Jan 5, 2026", "05.01.2026").
QString mediumDate(Date date, const QLocale& locale, const QTimeZone& zone = QTimeZone::systemTimeZone());
// Abbreviated date without time ("Jan 5, 2026", "5. Jan. 2026").
QString abbreviatedDate(Date date, const QLocale& locale, const QTimeZone& zone = QTimeZone::systemTimeZone());
// Day and month, as a chart's date axis labels them, in the language the window's texts are
// in ("3. Okt.", "Oct 3").
QString dayAndMonth(Date date, const QLocale& locale, const QTimeZone& zone = QTimeZone::systemTimeZone());
// Abbreviated date with shortened time ("Jan 5, 2026, 3:04 PM", "5. Jan. 2026, 15:04").
QString formatAbbreviatedDateTime(Date date, const QLocale& locale,
                                  const QTimeZone& zone = QTimeZone::systemTimeZone());

// --- sentence formatters; the locale selects the table
QString menuBarInsights(qint64 count, const QLocale& locale);
QString vmSize(qint64 bytes, const QLocale& locale);
QString vmDisksAndSnapshots(qint64 disks, qint64 snapshots, const QLocale& locale);
QString lastStarted(Date date, const QLocale& locale);
QString parentSnapshot(const QString& parentName, const QLocale& locale);
QString skippedSummary(qint64 skipped, qint64 permissionDenied, const QLocale& locale);
// The label of a skip reason with its count, e.g. "No permission (3)".
QString skippedReason(SkipReason reason, qint64 count, const QLocale& locale);
QString lastAnalyzed(const QString& dateText, const QLocale& locale);
QString storageUsedPercent(qint64 percent, const QLocale& locale);
QString topRecommendationsSubtitle(const QString& sizeText, const QLocale& locale);
QString objectNoun(qint64 count, const QLocale& locale);
QString trashConfirmationMessage(qint64 count, const QString& sizeText, const QLocale& locale);
QString trashActionLabel(qint64 count, const QString& sizeText, const QLocale& locale);
QString filesOfTotal(qint64 shown, qint64 total, const QLocale& locale);
QString wastedSize(const QString& sizeText, const QLocale& locale);
QString topFilesSubtitle(qint64 count, const QString& sizeText, const QLocale& locale);
QString developerSelectionSummary(qint64 count, const QString& sizeText, const QLocale& locale);
QString developerNodeSelectionSummary(qint64 count, const QString& sizeText, const QLocale& locale);
QString appsFootprintTotal(const QString& sizeText, const QLocale& locale);
QString packageCount(qint64 count, const QLocale& locale);
QString dependencyCount(qint64 count, const QLocale& locale);
QString updatesUpToDate(const QString& installedVersion, const QLocale& locale);
QString updateAvailable(const QString& installedVersion, const QString& availableVersion, const QLocale& locale);
QString browserDataSize(const QString& sizeText, const QLocale& locale);
QString cacheAge(qint64 minutes, const QLocale& locale);
// The age alone ("5 minutes", "2 days") that the saved-results sentences use.
QString cacheAgeSpan(qint64 minutes, const QLocale& locale);
QString cleanupHistoryTotalFreed(const QString& sizeText, const QLocale& locale);
// What went into the Trash: it frees nothing until the Trash is emptied.
QString cleanupHistoryTotalMoved(const QString& sizeText, const QLocale& locale);
QString duplicateGroupWasted(const QString& sizeText, const QLocale& locale);
QString searchInvalidRegex(const QString& message, const QLocale& locale);
QString apfsSnapshotMeta(qint64 count, const QString& dateSpan, const QLocale& locale);
QString hotspotRate(qint64 bytes, const QLocale& locale);
QString forecastTooFew(qint64 available, qint64 required, const QLocale& locale);
// Day spans are truncated toward zero; a value that is not finite counts as 0 and one beyond
// the 64-bit range is held at its end.
QString forecastPeriod(double coveredDays, double requiredDays, const QLocale& locale);
QString personalInsightsDelta(qint64 bytes, const QLocale& locale);
QString personalInsightsDailyRate(qint64 bytesPerDay, const QLocale& locale);
QString personalInsightsEvidence(qint64 snapshots, qint64 days, const QLocale& locale);
QString similarImagesAnalyzing(qint64 done, qint64 total, const QLocale& locale);
QString accessibilityInfoLabel(const QString& itemName, const QLocale& locale);
QString accessibilityInfoForLabel(const QString& itemName, const QLocale& locale);
QString developerAccountingSummary(qint64 firstBytes, qint64 secondBytes, const QLocale& locale);
QString developerAccountingShared(qint64 bytes, const QLocale& locale);

} // namespace L10n
} // namespace drovenkel
