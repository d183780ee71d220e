/*
 * Checks the path from a strings table to a finished text on screen. StringsTable turns the bytes
 * of a table into entries and a list of problems, L10n::bundle picks the table for a locale, and
 * the lookups fill their arguments into the text found there. On top of that sit the formatters
 * for sizes, dates, counts and whole sentences. Most calls name their locale, and many date checks
 * name their zone, so that the results don't hang on the machine's settings; the node description
 * reads the default locale, which its test sets and puts back.
 */
#include "core/FSNode.h"
#include "l10n/L10n.h"
#include "l10n/L10nLanguage.h"
#include "l10n/StringsTable.h"

#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;

namespace {
// The regions matter as well as the languages: en_US writes "Jan 5, 2026" where en_GB has "5 Jan
// 2026" for the same day.
const QLocale de(QStringLiteral("de_DE"));
const QLocale en(QStringLiteral("en_US"));
}

// One input holds every form the parser must accept, so an empty problem list shows that none of
// them is taken for an error.
TEST(StringsTable, ParsesEntriesEscapesAndComments)
{
    const QByteArray data =
        "\xEF\xBB\xBF/* header\n spanning lines */\n"
        "\"a\" = \"Alpha\";\n"
        "// a line comment\n"
        "\"quote \\\"q\\\"\" = \"say \\\"hi\\\" \\\\ done\\nnext\";\n"
        "  \"spaced\"   =   \"x\" ;  /* trailing */\n"
        "\"ümlaut\" = \"Größe\";\n";
    const StringsTable t = StringsTable::parse(data);
    EXPECT_TRUE(t.problems().isEmpty()) << t.problems().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(t.entries().size(), 4);
    EXPECT_EQ(t.text(QStringLiteral("a")), QStringLiteral("Alpha"));
    EXPECT_EQ(t.text(QStringLiteral("quote \"q\"")), QStringLiteral("say \"hi\" \\ done\nnext"));
    EXPECT_EQ(t.text(QStringLiteral("spaced")), QStringLiteral("x"));
    EXPECT_EQ(t.text(QStringLiteral("ümlaut")), QStringLiteral("Größe"));
    // A missing key gives no value at all, which lets callers tell it from an entry and fall back
    // to a default or the key.
    EXPECT_FALSE(t.text(QStringLiteral("missing")));
}

// A damaged table must still yield its good entries, since one typing error would otherwise cost a
// whole language.
TEST(StringsTable, BadEntriesAreSkippedAndReported)
{
    struct Case { const char* name; const char* data; int entries; int problems; };
    // In the first four cases the first of two entries is damaged, and the damage costs one entry
    // and one problem, no more. An unterminated comment swallows all that follows it, so "b"
    // before it is kept and "c" is lost. Empty input is no problem.
    const Case cases[] = {
        {"missing semicolon", "\"a\" = \"A\"\n\"b\" = \"B\";\n", 1, 1},
        {"missing equals", "\"a\" \"A\";\n\"b\" = \"B\";\n", 1, 1},
        {"unquoted key", "a = \"A\";\n\"b\" = \"B\";\n", 1, 1},
        {"unterminated text", "\"a\" = \"A;\n\"b\" = \"B\";\n", 1, 1},
        {"unterminated comment", "\"b\" = \"B\";\n/* never closed\n\"c\" = \"C\";\n", 1, 1},
        {"duplicate keeps the first", "\"a\" = \"first\";\n\"a\" = \"second\";\n", 1, 1},
        {"empty", "", 0, 0},
        {"garbage bytes", "\xff\xfe\x00\x01", 0, 1},
    };
    for (const auto& c : cases) {
        const StringsTable t = StringsTable::parse(QByteArray(c.data, static_cast<int>(qstrlen(c.data))));
        EXPECT_EQ(t.entries().size(), c.entries) << c.name;
        EXPECT_EQ(t.problems().size(), c.problems) << c.name;
    }
    // The counts above can't tell which of two equal keys was kept, so the text itself is checked
    // here, along with the separate list of duplicate keys.
    const StringsTable dup = StringsTable::parse("\"a\" = \"first\";\n\"a\" = \"second\";\n");
    EXPECT_EQ(dup.text(QStringLiteral("a")), QStringLiteral("first"));
    EXPECT_EQ(dup.duplicateKeys(), QStringList{QStringLiteral("a")});
}

// Merging keeps the text already in the table when both sides have the key, so the order in which
// files are merged decides which one wins.
TEST(StringsTable, FilesOfOneLanguageMergeAndReportKeysTheyShare)
{
    StringsTable t = StringsTable::parse("\"a\" = \"A\";\n");
    t.merge(StringsTable::parse("\"b\" = \"B\";\n\"a\" = \"other\";\nbroken\n"), QStringLiteral("Junk.strings"));
    EXPECT_EQ(t.text(QStringLiteral("a")), QStringLiteral("A"));
    EXPECT_EQ(t.text(QStringLiteral("b")), QStringLiteral("B"));
    EXPECT_EQ(t.duplicateKeys(), QStringList{QStringLiteral("a")});
    // ASSERT stops the test here if the count is wrong, because at(0) below must not be read from
    // an empty list.
    ASSERT_EQ(t.problems().size(), 2);
    EXPECT_TRUE(t.problems().at(0).startsWith(QStringLiteral("Junk.strings, line 3"))) << t.problems().at(0).toStdString();
}

// In printf an argument that doesn't fit its conversion is undefined behaviour. Here each argument
// carries its own type, so a translated pattern that disagrees with the call still gives a
// readable text.
TEST(L10n, FormatFillsPlaceholdersWithoutPrintf)
{
    // Plain placeholders take the arguments in turn, while a number before the $ picks one by
    // position, counted from 1. So "%2$@ then %1$lld" with 7 and "x" gives "x then 7", "%1$@" may
    // be used twice, and position 0 names nothing and stays as it is.
    struct Case { const char* pattern; std::vector<L10nArg> args; const char* expected; };
    const Case cases[] = {
        {"%lld von %lld Dateien", {3, 12345}, "3 von 12345 Dateien"},
        {"%lld %% belegt", {42}, "42 % belegt"},
        {"%@ verschwendet", {QStringLiteral("1,2 MB")}, "1,2 MB verschwendet"},
        {"%2$@ then %1$lld", {7, QStringLiteral("x")}, "x then 7"},
        {"%1$@ %1$@", {QStringLiteral("a")}, "a a"},
        {"%d and %ld and %i and %u", {1, 2, 3, 4}, "1 and 2 and 3 and 4"},
        {"neg %lld", {std::numeric_limits<qint64>::min()}, "neg -9223372036854775808"},
        // mismatched types: each argument is written by its own type
        {"%lld items", {QStringLiteral("many")}, "many items"},
        {"%@ items", {5}, "5 items"},
        // too few arguments leave the placeholder visible; surplus ones are ignored
        {"%lld of %lld", {1}, "1 of %lld"},
        {"%3$@", {QStringLiteral("a")}, "%3$@"},
        {"plain", {1, 2}, "plain"},
        // conversions this system does not use are copied literally and take no argument
        {"%s %@", {QStringLiteral("a")}, "%s a"},
        {"%.1f %@", {QStringLiteral("a")}, "%.1f a"},
        {"%10lld|%@", {QStringLiteral("a")}, "%10lld|a"},
        {"100%", {}, "100%"},
        {"%", {1}, "%"},
        {"%0$@", {QStringLiteral("a")}, "%0$@"},
        {"%l", {1}, "%l"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(L10n::format(QString::fromUtf8(c.pattern), c.args), QString::fromUtf8(c.expected)) << c.pattern;
}

// Two answers are checked for each locale: which table its texts come from, and which locale its
// figures and dates are written in. They have to agree, or English sentences would carry French
// numbers.
TEST(L10n, BundleResolution)
{
    // The locale figures and dates are written in goes with the texts: the locale's own region
    // where its language is shown, else the shown language's plain locale.
    struct Case { QLocale locale; const char* language; const char* shownLocale; };
    // Swiss German shows the German table and so keeps de_CH. French has no table, so both its
    // language and its region are dropped for en_US.
    const Case cases[] = {
        {QLocale(QStringLiteral("de_CH")), "de", "de_CH"},
        {QLocale(QStringLiteral("de_AT")), "de", "de_AT"},
        {QLocale(QStringLiteral("en_GB")), "en", "en_GB"},
        {QLocale::c(), "en", "en_US"},                     // no language code
        {QLocale(QStringLiteral("fr_FR")), "en", "en_US"}, // no table: the development-language table
        {QLocale(QLocale::Japanese), "en", "en_US"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L10n::bundle(c.locale).language(), QLatin1String(c.language)) << c.locale.name().toStdString();
        EXPECT_EQ(L10n::shownLocale(c.locale).name(), QLatin1String(c.shownLocale)) << c.locale.name().toStdString();
    }
    // A French locale would write the figure with a comma; passed through shownLocale it gets the
    // point that belongs to the English texts around it.
    EXPECT_EQ(L10n::byteCount(19'000'000, L10n::shownLocale(QLocale(QStringLiteral("fr_FR")))), QStringLiteral("19.0 MB"));
    // languageCode reports the language of the locale itself, not the one shown in its place, so
    // it stays "fr" although the texts are English.
    EXPECT_EQ(L10n::languageCode(QLocale(QStringLiteral("fr_FR"))), QStringLiteral("fr"));
    EXPECT_EQ(L10n::string(QStringLiteral("explain.question.what"), L10n::bundle(QLocale(QStringLiteral("fr_FR")))),
              QStringLiteral("What is this?"));
}

// A lookup tries the table first, then the default if the caller gave one, and last the key
// itself. So a missing text shows up as its key and never as an empty string.
TEST(L10n, LookupForms)
{
    // With no table the key is the pattern, and its placeholders are still filled. That is why
    // German sentences can serve as keys.
    const L10nBundle none; // a bundle without table answers with keys and defaults
    const L10nBundle german = L10n::bundle(de);
    EXPECT_EQ(L10n::text(QStringLiteral("Noch %lld Minuten für %@"), none, {5, QStringLiteral("x")}),
              QStringLiteral("Noch 5 Minuten für x"));
    EXPECT_EQ(L10n::string(QStringLiteral("no.such.key"), german), QStringLiteral("no.such.key"));
    EXPECT_EQ(L10n::string(QStringLiteral("no.such.key"), QStringLiteral("Vorgabe"), german), QStringLiteral("Vorgabe"));
    // The default is only for a missing entry; where the table has a text, that text wins.
    EXPECT_EQ(L10n::string(QStringLiteral("explain.question.what"), QStringLiteral("Vorgabe"), german),
              QStringLiteral("Was ist das?"));
    EXPECT_EQ(german.localizedString(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
    // The key is a German sentence, but the English table supplies the pattern, and the arguments
    // go into that one.
    EXPECT_EQ(L10n::text(QStringLiteral("%lld von %lld Dateien"), L10n::bundle(en), {2, 9}), QStringLiteral("2 of 9 files"));
}

// Units are decimal, so 1000 bytes make 1 KB. Amounts below 1000 are written as whole bytes,
// except zero, which reads "0 KB".
TEST(L10n, FileStyleByteCounts)
{
    struct Case { qint64 bytes; const char* german; const char* english; };
    // The number of decimals depends on the rounded value, not the raw one. 99950 bytes are 99.95
    // KB, which with one decimal would round to 100.0 and show four digits, so it becomes "100
    // KB". 999950000 bytes are 999.95 MB, which round to 1000 and move up to "1.00 GB". The
    // smallest qint64 has no positive counterpart, so its size can't be had by plain negation.
    const Case cases[] = {
        {0, "0 KB", "0 KB"},
        {1, "1 Byte", "1 byte"},
        {2, "2 Bytes", "2 bytes"},
        {999, "999 Bytes", "999 bytes"},
        // Three significant digits in every unit; trailing zeros stay.
        {1000, "1,00 KB", "1.00 KB"},
        {1499, "1,50 KB", "1.50 KB"},
        {9994, "9,99 KB", "9.99 KB"},
        {9995, "10,0 KB", "10.0 KB"}, // rounding adds a digit: one decimal fewer
        {99949, "99,9 KB", "99.9 KB"},
        {99950, "100 KB", "100 KB"},
        {999499, "999 KB", "999 KB"},
        {999500, "1,00 MB", "1.00 MB"}, // rounds to 1000 KB, which reads as the next unit
        {1000000, "1,00 MB", "1.00 MB"},
        {1200000, "1,20 MB", "1.20 MB"},
        {1245000, "1,25 MB", "1.25 MB"}, // halves round up
        {12345678, "12,3 MB", "12.3 MB"},
        {999950000, "1,00 GB", "1.00 GB"},
        {1234567890, "1,23 GB", "1.23 GB"},
        {74860000000, "74,9 GB", "74.9 GB"},
        {195700000000, "196 GB", "196 GB"},
        {2000000000000, "2,00 TB", "2.00 TB"},
        {-1200000, "-1,20 MB", "-1.20 MB"},
        {-1, "-1 Byte", "-1 byte"},
        {std::numeric_limits<qint64>::max(), "9,22 EB", "9.22 EB"},
        {std::numeric_limits<qint64>::min(), "-9,22 EB", "-9.22 EB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L10n::byteCount(c.bytes, de), QString::fromUtf8(c.german)) << c.bytes;
        EXPECT_EQ(L10n::byteCount(c.bytes, en), QString::fromUtf8(c.english)) << c.bytes;
    }
}

// The chart label has no year, and its order of day and month comes from the language shown, not
// the region of the locale.
TEST(L10n, ChartDayAndMonthFollowTheWindowLanguage)
{
    const QTimeZone utc = QTimeZone::utc();
    const Date october = *Date::fromIso8601(QStringLiteral("2026-10-03T12:00:00Z"));
    // Half an hour before midnight in UTC is already 08:30 on May 6 in Tokyo, nine hours ahead.
    // The check with that zone below relies on this.
    const Date may = *Date::fromIso8601(QStringLiteral("2026-05-05T23:30:00Z"));
    struct Case {
        const char* locale;
        const char* october;
        const char* may;
    };
    // German shortens October to "Okt." with a point, but "Mai" is the full name and takes none.
    const Case cases[] = {
        {"de", "3. Okt.", "5. Mai"},
        {"de_AT", "3. Okt.", "5. Mai"},
        {"en", "Oct 3", "May 5"},
        {"en_GB", "Oct 3", "May 5"}, // the window is English, whatever the region
        {"C", "Oct 3", "May 5"},
        {"fr_FR", "Oct 3", "May 5"}, // no French texts: the window is English
    };
    for (const auto& c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(L10n::dayAndMonth(october, locale, utc), QString::fromUtf8(c.october)) << c.locale;
        EXPECT_EQ(L10n::dayAndMonth(may, locale, utc), QString::fromUtf8(c.may)) << c.locale;
    }
    // The calendar day of the zone.
    EXPECT_EQ(L10n::dayAndMonth(may, QLocale(QStringLiteral("de")), QTimeZone(QByteArray("Asia/Tokyo"))), QStringLiteral("6. Mai"));
    // A date that is not a number has no day, so the label is a dash.
    EXPECT_EQ(L10n::dayAndMonth(Date(std::numeric_limits<double>::quiet_NaN()), QLocale(QStringLiteral("en")), utc),
              QStringLiteral("—"));
}

// Three layouts are covered: the medium date, the abbreviated date, and the abbreviated date with
// its time.
TEST(L10n, DateFormatters)
{
    const QTimeZone utc = QTimeZone::utc();
    // 15:04 in UTC is 00:04 on January 6 in Tokyo, so a formatter that ignored its zone would show
    // the wrong day in the Tokyo checks. The nine seconds must not appear in the times.
    const Date d = *Date::fromIso8601(QStringLiteral("2026-01-05T15:04:09Z"));
    EXPECT_EQ(L10n::mediumDate(d, de, utc), QStringLiteral("05.01.2026"));
    EXPECT_EQ(L10n::mediumDate(d, en, utc), QStringLiteral("Jan 5, 2026"));
    EXPECT_EQ(L10n::formatAbbreviatedDateTime(d, de, utc), QStringLiteral("5. Jan. 2026, 15:04"));
    // Only the start is compared, which fixes the 12-hour clock but leaves open what follows the
    // minutes.
    EXPECT_TRUE(L10n::formatAbbreviatedDateTime(d, en, utc).startsWith(QStringLiteral("Jan 5, 2026, 3:04")));
    EXPECT_EQ(L10n::mediumDate(d, de, QTimeZone(QByteArray("Asia/Tokyo"))), QStringLiteral("06.01.2026"));
    // The date alone, as the reports print it, on the calendar day of the zone.
    EXPECT_EQ(L10n::abbreviatedDate(d, de, utc), QStringLiteral("5. Jan. 2026"));
    EXPECT_EQ(L10n::abbreviatedDate(d, en, utc), QStringLiteral("Jan 5, 2026"));
    EXPECT_EQ(L10n::abbreviatedDate(d, de, QTimeZone(QByteArray("Asia/Tokyo"))), QStringLiteral("6. Jan. 2026"));
    EXPECT_EQ(L10n::abbreviatedDate(Date(std::numeric_limits<double>::quiet_NaN()), en, utc), QStringLiteral("—"));
    // The medium date keeps the British order with the day first, unlike the chart label, which
    // reads "Oct 3" for the same locale.
    EXPECT_EQ(L10n::mediumDate(d, QLocale(QStringLiteral("en_GB")), utc), QStringLiteral("5 Jan 2026"));
    // The day is a Monday, so a French long date would contain "lundi".
    EXPECT_FALSE(L10n::mediumDate(d, QLocale(QStringLiteral("fr_FR")), utc).contains(QStringLiteral("lundi")));
    // Values no calendar can show give the em dash instead of garbage.
    EXPECT_EQ(L10n::mediumDate(Date(std::numeric_limits<double>::quiet_NaN()), de, utc), QStringLiteral("—"));
    // 1e300 is an ordinary finite number and passes a test for NaN, so the range has to be checked
    // as well.
    EXPECT_EQ(L10n::formatAbbreviatedDateTime(Date(1e300), en, utc), QStringLiteral("—"));
}

// These helpers put together whole sentences, so the checks cover the wording, the agreement with
// the count and the order of the parts.
TEST(L10n, SentenceFormatters)
{
    // German sentence keys keep their placeholders filled; a single percent sign is shown.
    EXPECT_EQ(L10n::storageUsedPercent(42, de), QStringLiteral("42 % belegt"));
    EXPECT_EQ(L10n::storageUsedPercent(42, en), QStringLiteral("42 % used"));
    EXPECT_EQ(L10n::objectNoun(1, de), QStringLiteral("Objekt"));
    EXPECT_EQ(L10n::objectNoun(0, de), QStringLiteral("Objekte"));
    EXPECT_EQ(L10n::objectNoun(2, de), QStringLiteral("Objekte"));
    // The noun is singular for exactly 1, so -1 gives "items". The count texts differ here:
    // menuBarInsights writes "-1 insight".
    EXPECT_EQ(L10n::objectNoun(-1, en), QStringLiteral("items"));
    // The confirmation's verb and noun agree with its count, in both languages.
    EXPECT_EQ(L10n::trashConfirmationMessage(1, QStringLiteral("50,0 MB"), de),
              QStringLiteral("1 Objekt (50,0 MB) wird in den Papierkorb verschoben."));
    EXPECT_EQ(L10n::trashConfirmationMessage(3, QStringLiteral("1,2 MB"), de),
              QStringLiteral("3 Objekte (1,2 MB) werden in den Papierkorb verschoben."));
    EXPECT_EQ(L10n::trashConfirmationMessage(0, QStringLiteral("0 KB"), de),
              QStringLiteral("0 Objekte (0 KB) werden in den Papierkorb verschoben."));
    EXPECT_EQ(L10n::trashConfirmationMessage(1, QStringLiteral("1 KB"), en),
              QStringLiteral("1 item (1 KB) will be moved to the Trash."));
    EXPECT_EQ(L10n::trashConfirmationMessage(3, QStringLiteral("1.2 MB"), en),
              QStringLiteral("3 items (1.2 MB) will be moved to the Trash."));
    EXPECT_EQ(L10n::trashActionLabel(2, QStringLiteral("5 MB"), de),
              QStringLiteral("2 Objekte, 5 MB – in Papierkorb verschieben"));
    // Counts are written without a thousands separator, in German as in English.
    EXPECT_EQ(L10n::filesOfTotal(12345, 99999, de), QStringLiteral("12345 von 99999 Dateien"));
    EXPECT_EQ(L10n::updateAvailable(QStringLiteral("1.0"), QStringLiteral("2.0"), en), QStringLiteral("1.0 → 2.0 available"));
    EXPECT_EQ(L10n::packageCount(12345, en), QStringLiteral("12345 packages"));
    EXPECT_EQ(L10n::menuBarInsights(3, de), QStringLiteral("3 Erkenntnisse"));

    EXPECT_EQ(L10n::skippedReason(SkipReason::permissionDenied, 3, en), QStringLiteral("No permission (3)"));
    EXPECT_EQ(L10n::skippedReason(SkipReason::missing, 1, de), QStringLiteral("Nicht mehr vorhanden (1)"));
    // A reason without a text would answer with its key, which starts with "scan.skipped". Going
    // through allCases brings in a newly added reason without a change here.
    for (const SkipReason r : allCases<SkipReason>())
        EXPECT_FALSE(L10n::skippedReason(r, 2, de).startsWith(QStringLiteral("scan.skipped"))) << rawValue(r).toStdString();

    // Zero stands for a size that is not known, so it must not read "0 KB".
    EXPECT_EQ(L10n::vmSize(0, de), QStringLiteral("Größe unbekannt"));
    // The expected sizes come from byteCount called without a locale, so the figure is compared in
    // the form its default gives, while the words around it follow the locale passed.
    EXPECT_EQ(L10n::vmSize(1200000, de), L10n::byteCount(1200000));
    EXPECT_EQ(L10n::hotspotRate(2000, en), L10n::byteCount(2000) + QStringLiteral(" per day"));

    const Date d = *Date::fromIso8601(QStringLiteral("2026-01-05T12:00:00Z"));
    // The expected date is built with mediumDate and no zone, so no fixed calendar day is written
    // into the test.
    EXPECT_EQ(L10n::lastStarted(d, en), QStringLiteral("Last started: ") + L10n::mediumDate(d, en));
}

// Below 60 minutes the age is given in minutes, below 1440 in hours, and from there on in days.
// Division drops the rest: 1439 minutes are 23 hours, not 24. Negative ages stay in minutes. "3
// Tagen" is the dative that "vor" asks for.
TEST(L10n, CacheAgeBoundaries)
{
    struct Case { qint64 minutes; const char* german; };
    const Case cases[] = {
        {59, "59 Minuten"}, {60, "1 Stunde"}, {1439, "23 Stunden"}, {1440, "1 Tag"},
        {0, "0 Minuten"}, {-5, "-5 Minuten"}, {4320, "3 Tagen"}, {1, "1 Minute"}, {-1, "-1 Minute"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(L10n::cacheAge(c.minutes, de), QStringLiteral("Gespeicherte Ergebnisse von vor ") + QString::fromUtf8(c.german))
            << c.minutes;
}

// Days are cut and not rounded, so 6.9 of 14 days can't read as 7, and -0.5 becomes a plain 0.
TEST(L10n, ForecastPeriodTruncatesAndSurvivesOddDayCounts)
{
    EXPECT_EQ(L10n::forecastPeriod(6.9, 14.0, en), QStringLiteral("Period too short: 6 of 14 days"));
    EXPECT_EQ(L10n::forecastPeriod(-0.5, 14.0, en), QStringLiteral("Period too short: 0 of 14 days"));
    // Converting NaN, infinity or a number beyond the qint64 range straight to an integer is
    // undefined in C++. The first two must give 0, and the pair below must stop at the largest and
    // smallest qint64.
    EXPECT_EQ(L10n::forecastPeriod(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), en),
              QStringLiteral("Period too short: 0 of 0 days"));
    EXPECT_EQ(L10n::forecastPeriod(1e300, -1e300, en),
              QStringLiteral("Period too short: 9223372036854775807 of -9223372036854775808 days"));
}

// A count picks between two forms of the text, one for singular and one for everything else.
TEST(L10n, CountTextsInflectInBothLanguages)
{
    struct Case { qint64 count; const char* german; const char* english; };
    // The whole number decides and not its last digit, so 21 is plural. -1 takes the singular, and
    // 0 the plural.
    const Case cases[] = {
        {1, "1 Erkenntnis", "1 insight"},
        {0, "0 Erkenntnisse", "0 insights"},
        {2, "2 Erkenntnisse", "2 insights"},
        {-1, "-1 Erkenntnis", "-1 insight"},
        {21, "21 Erkenntnisse", "21 insights"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L10n::menuBarInsights(c.count, de), QString::fromUtf8(c.german)) << c.count;
        EXPECT_EQ(L10n::menuBarInsights(c.count, en), QString::fromUtf8(c.english)) << c.count;
    }
    // Only the folder count inflects here; "of them" fits every second number.
    EXPECT_EQ(L10n::skippedSummary(1, 0, en), QStringLiteral("1 folder skipped, 0 of them without permission"));
    EXPECT_EQ(L10n::skippedSummary(4, 1, en), QStringLiteral("4 folders skipped, 1 of them without permission"));
    // This sentence holds two counts, and each noun has to follow its own.
    EXPECT_EQ(L10n::personalInsightsEvidence(1, 1, de), QStringLiteral("Grundlage: 1 Messung über 1 Tag"));
    EXPECT_EQ(L10n::personalInsightsEvidence(5, 30, en), QStringLiteral("Based on 5 measurements over 30 days"));
    EXPECT_EQ(L10n::topFilesSubtitle(1, QStringLiteral("2 KB"), en), QStringLiteral("1 file · 2 KB"));
}

// Both nouns are checked side by side with the same counts; 11 ends in 1 and is still plural.
TEST(L10n, PackageAndDependencyCountsInflect)
{
    struct Case { qint64 count; const char* packagesDe; const char* packagesEn; const char* depsDe; const char* depsEn; };
    const Case cases[] = {
        {1, "1 Paket", "1 package", "1 Abhängigkeit", "1 dependency"},
        {2, "2 Pakete", "2 packages", "2 Abhängigkeiten", "2 dependencies"},
        {0, "0 Pakete", "0 packages", "0 Abhängigkeiten", "0 dependencies"},
        {11, "11 Pakete", "11 packages", "11 Abhängigkeiten", "11 dependencies"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L10n::packageCount(c.count, de), QString::fromUtf8(c.packagesDe)) << c.count;
        EXPECT_EQ(L10n::packageCount(c.count, en), QString::fromUtf8(c.packagesEn)) << c.count;
        EXPECT_EQ(L10n::dependencyCount(c.count, de), QString::fromUtf8(c.depsDe)) << c.count;
        EXPECT_EQ(L10n::dependencyCount(c.count, en), QString::fromUtf8(c.depsEn)) << c.count;
    }
}

// The form for the count is looked up first, then the key without a form. The argument list passed
// with "apfs.snapshot.meta" includes the count itself, as it fills the first placeholder.
TEST(L10n, CountTextsFallBackToThePlainKeyAndThenToTheKey)
{
    // A key without forms answers with its plain text; one without any text with the key.
    EXPECT_EQ(L10n::plural(QStringLiteral("vm.size.zero"), 1, en), QStringLiteral("Size unknown"));
    EXPECT_EQ(L10n::plural(QStringLiteral("no.such.count"), 3, en), QStringLiteral("no.such.count"));
    // The count is filled in even when the text has no separate forms.
    EXPECT_EQ(L10n::plural(QStringLiteral("%lld×"), 1, de), QStringLiteral("1×"));
    // Arguments other than the count are filled in order.
    EXPECT_EQ(L10n::plural(QStringLiteral("apfs.snapshot.meta"), 1, en, {qint64(1), QStringLiteral("Mai")}),
              QStringLiteral("1 snapshot · Mai"));
    // The suffixes #one and #other are what the table files must use, so changing them here means
    // renaming those entries too.
    EXPECT_EQ(L10n::pluralKey(QStringLiteral("k"), 1), QStringLiteral("k#one"));
    EXPECT_EQ(L10n::pluralKey(QStringLiteral("k"), 0), QStringLiteral("k#other"));
}

// nodeDescription takes no locale and formats the size in the default one, so the test has to set
// that default to get a comma.
TEST(L10n, NodeDescriptionNamesTheNodeWithItsSize)
{
    // A QLocale made without arguments copies the current default. It must be taken before
    // setDefault, or the German locale would be restored at the end.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto photos = FSNode::createChild(nullptr, "Photos", true, 1'200'000, std::nullopt, std::nullopt);
    EXPECT_EQ(L10n::nodeDescription(*photos), QStringLiteral("Photos (1,20 MB)"));
    // The default is shared by the whole process, so later tests would run in German without this.
    // An ASSERT above could leave the test before reaching it.
    QLocale::setDefault(previous);
}
