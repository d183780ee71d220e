/*
 * Looks up texts by language, fills their placeholders, and formats byte counts, dates and whole
 * sentences. A call resolves its locale to a language, gets that language's parsed table from the
 * cache in loadTable, picks an entry and hands it to format together with the arguments. The
 * sentence formatters in the second half are thin layers over text, string and plural. Some of
 * their keys are the German sentence itself, others are dotted names. The table cache is shared by
 * all callers and guarded by a mutex.
 */
#include "l10n/L10n.h"

#include "core/FSNode.h"
#include "platform/DiagnosticLog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <mutex>

namespace drovenkel::L10n {

namespace {

// The compiled-in tables never change while the program runs, so each is parsed once.
// Nothing else is kept: the language is resolved on every call.
std::shared_ptr<const StringsTable> loadTable(const QString& language)
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const StringsTable>> tables;

    // Held while parsing as well, so that two threads asking for a new language do not both read
    // its files. The mutex is not recursive: nothing called below may ask for a table again.
    std::lock_guard lock(mutex);
    // A hit can be a null pointer, which means the language was asked for before and has no table
    // files.
    if (const auto it = tables.constFind(language); it != tables.constEnd())
        return *it;

    std::shared_ptr<const StringsTable> table;
    const QStringList files = tableFiles(language);
    if (!files.isEmpty()) {
        auto parsed = std::make_shared<StringsTable>();
        for (const QString& path : files) {
            QFile file(path);
            // A file that cannot be opened is left out and the others still count. The result is
            // cached, so the file is not tried again while the program runs.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            parsed->merge(StringsTable::parse(file.readAll()), QFileInfo(path).fileName());
        }
        if (!parsed->problems().isEmpty())
            DiagnosticLog::shared().warning(QStringLiteral("Fehlerhafte Einträge der Sprachtabelle übersprungen"),
                                               QStringLiteral("L10n"),
                                               {{QStringLiteral("language"), language},
                                                {QStringLiteral("count"), QString::number(parsed->problems().size())}});
        // Set as soon as the language has files, even if none could be opened. Null is left for a
        // language without files, and bundle() tells the two apart.
        table = std::move(parsed);
    }
    tables.insert(language, table); // a missing table is remembered as missing
    return table;
}

// The pattern is translated first and filled afterwards, so the arguments themselves are not
// looked up.
QString text(const QString& key, const QString& fallback, const QLocale& locale, const std::vector<L10nArg>& args)
{
    return format(bundle(locale).localizedString(key, fallback), args);
}

// Plain digits without group separators, whatever the locale: 12345 gives "12345".
QString digits(qint64 v)
{
    return QString::number(v);
}

QString argumentText(const L10nArg& a)
{
    if (const auto* i = std::get_if<qint64>(&a))
        return digits(*i);
    // Holds while a number and a text are the only alternatives of L10nArg; std::get would throw
    // for a third one.
    return std::get<QString>(a);
}

// Cuts toward zero, so 6.9 gives 6 and -6.9 gives -6; infinities and NaN give 0.
qint64 truncatedDays(double days)
{
    if (!std::isfinite(days))
        return 0;
    // Converting a double outside the range of qint64 is undefined, so values near the limit of
    // about 9.22e18 are clamped before the cast.
    if (days >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (days <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(days));
}

QDateTime dateTime(Date date, const QTimeZone& zone)
{
    const double seconds = date.secondsSince1970();
    // Beyond about ±290 million years QDateTime cannot hold the value.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15)
        return {};
    // The bound of 9.0e15 seconds becomes 9.0e18 milliseconds, which still fits in qint64. floor
    // goes to the earlier millisecond before 1970 as well, where a plain cast would go to the
    // later one.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(seconds * 1000.0)), zone);
}

// The locale's long date without weekday and with the month abbreviated:
// "MMM d, yyyy" (en_US), "d MMM yyyy" (en_GB), "d. MMM yyyy" (de).
QString abbreviatedDatePattern(const QLocale& locale)
{
    // Three or four d's stand for a weekday name, one or two for the day of the month, so only the
    // weekday goes, along with the commas and spaces after it: "dddd, MMMM d, yyyy" becomes "MMMM
    // d, yyyy".
    static const QRegularExpression weekday(QStringLiteral("d{3,4}[,\\s]*"));
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    pattern.remove(weekday);
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return pattern.trimmed();
}

} // namespace

L10nBundle bundle(const QLocale& locale)
{
    const QString code = shownLanguage(locale);
    if (auto table = loadTable(code))
        return L10nBundle(code, std::move(table));
    // Without a table the caller gets a default-constructed bundle, not an error, so lookups go on
    // with their fallbacks.
    return L10nBundle();
}

QString text(const QString& key, const L10nBundle& bundle, const std::vector<L10nArg>& args)
{
    return format(bundle.localizedString(key), args);
}

// Returns the entry unformatted: placeholders and "%%" are still in it until the caller passes it
// to format.
QString string(const QString& key, const L10nBundle& bundle)
{
    return bundle.localizedString(key);
}

// The default is used only when the table has no entry for the key, and it is not translated.
QString string(const QString& key, const QString& defaultText, const L10nBundle& bundle)
{
    if (auto t = bundle.text(key))
        return *t;
    return defaultText;
}

// Minus one counts as singular, zero as plural. Two forms are enough for German and English; a
// language with more would need further suffixes in pluralKey.
PluralForm pluralForm(qint64 count)
{
    return count == 1 || count == -1 ? PluralForm::one : PluralForm::other;
}

QString pluralKey(const QString& key, qint64 count)
{
    return key + (pluralForm(count) == PluralForm::one ? QStringLiteral("#one") : QStringLiteral("#other"));
}

QString plural(const QString& key, qint64 count, const L10nBundle& bundle, const std::vector<L10nArg>& args)
{
    // Without arguments the count itself fills the placeholder. A caller that passes arguments has
    // to include the count among them, as it is not added.
    const std::vector<L10nArg> values = args.empty() ? std::vector<L10nArg>{count} : args;
    // The counted entry is tried first, then the plain key. For a count of 1, "%lld Pakete" is
    // looked up as "%lld Pakete#one" and, if that is missing, as "%lld Pakete".
    if (auto form = bundle.text(pluralKey(key, count)))
        return format(*form, values);
    return format(bundle.localizedString(key), values);
}

QString plural(const QString& key, qint64 count, const QLocale& locale, const std::vector<L10nArg>& args)
{
    return plural(key, count, bundle(locale), args);
}

// Fills printf-like placeholders in a single pass. Inserted text is not scanned again, so a "%"
// inside a file name stays as it is. Translations may reorder arguments by position: "%2$@:
// %1$lld" with 5 and "x" gives "x: 5".
QString format(const QString& pattern, const std::vector<L10nArg>& args)
{
    QString out;
    out.reserve(pattern.size() + 16);
    // Positional placeholders do not advance it: in "%2$@ %@" the second placeholder takes the
    // first argument.
    size_t next = 0; // the argument a non-positional placeholder takes
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern[i];
        if (c != QLatin1Char('%')) {
            out.append(c);
            continue;
        }
        qsizetype j = i + 1;
        if (j < n && pattern[j] == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            // Stops on the second "%"; the loop's own increment then steps past it.
            i = j;
            continue;
        }
        // Optional position "N$".
        std::optional<size_t> position;
        // Looks ahead with k and moves j only if a "$" follows the digits. Positions count from 1,
        // so "%0$@" is not accepted. At most four digits are read, which keeps the number small.
        qsizetype k = j;
        size_t number = 0;
        while (k < n && pattern[k].isDigit() && k - j < 4)
            number = number * 10 + static_cast<size_t>(pattern[k++].digitValue());
        if (k > j && k < n && pattern[k] == QLatin1Char('$') && number > 0) {
            position = number - 1;
            j = k + 1;
        }
        // Optional length: l, ll, h, hh, q, z, j, t.
        while (j < n && QStringLiteral("lhqzjt").contains(pattern[j]))
            ++j;
        // A null character when the pattern ends after the "%", which then matches no conversion.
        const QChar conversion = j < n ? pattern[j] : QChar();
        const bool known = conversion == QLatin1Char('@') || conversion == QLatin1Char('d')
                           || conversion == QLatin1Char('i') || conversion == QLatin1Char('u');
        // This also catches widths: in "%5d" the digit is not followed by "$", so the text comes
        // out unchanged. The same goes for a lone percent sign, as in "50 % frei".
        if (!known) {
            out.append(c); // copied literally, the rest follows as plain text
            continue;
        }
        // The conversion letter plays no part in the choice or the output; the argument's own type
        // decides how it is written.
        const size_t index = position ? *position : next++;
        // A placeholder without an argument is copied whole, so a mismatch between pattern and
        // arguments stays visible and nothing is read past the end.
        if (index < args.size())
            out.append(argumentText(args[index]));
        else
            out.append(QStringView(pattern).mid(i, j - i + 1));
        i = j;
    }
    return out;
}

// Uses decimal units, with 1000 bytes to the KB. Zero and amounts below 1000 bytes take their
// wording from the table; larger ones are built from digits, the locale's decimal point and a
// fixed unit symbol.
QString byteCount(qint64 bytes, const QLocale& locale)
{
    const L10nBundle table = bundle(locale);
    if (bytes == 0)
        return table.localizedString(QStringLiteral("bytecount.zero"), QStringLiteral("0 KB"));

    const bool negative = bytes < 0;
    // The magnitude of the smallest value does not fit in qint64.
    const quint64 magnitude = negative ? quint64(0) - static_cast<quint64>(bytes) : static_cast<quint64>(bytes);
    const QString sign = negative ? QStringLiteral("-") : QString();

    // Singular or plural goes by the magnitude and the sign is put in front afterwards, so -1 uses
    // the singular entry.
    if (magnitude < 1000) {
        const QString key = magnitude == 1 ? QStringLiteral("bytecount.byte") : QStringLiteral("bytecount.bytes");
        const QString fallback = magnitude == 1 ? QStringLiteral("%lld byte") : QStringLiteral("%lld bytes");
        return sign + format(table.localizedString(key, fallback), {static_cast<qint64>(magnitude)});
    }

    // Three significant digits in every unit, so that figures side by side read alike:
    // "7.49 GB", "74.9 GB", "749 GB"; trailing zeros stay ("1.50 MB").
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    int unit = 0;
    // Kept in step with unit: 1000 for KB, 1000000 for MB, and so on. Any change to one has to
    // change the other.
    unsigned __int128 divisor = 1000;
    while (unit < 5 && magnitude >= divisor * 1000) {
        divisor *= 1000;
        ++unit;
    }
    // Gives the amount as a whole number of the smallest shown decimal, without floating point.
    // For 7489000000 bytes in GB with two decimals it gives 749, later written as 7.49. The
    // product can exceed 64 bits, hence the wide type.
    const auto rounded = [&](int decimals) {
        unsigned __int128 scale = 1;
        for (int d = 0; d < decimals; ++d)
            scale *= 10;
        return (static_cast<unsigned __int128>(magnitude) * scale + divisor / 2) / divisor; // halves round up
    };
    const quint64 whole = static_cast<quint64>(magnitude / divisor);
    // One digit before the point leaves room for two decimals, two digits for one, three for none.
    int decimals = whole < 10 ? 2 : whole < 100 ? 1 : 0;
    unsigned __int128 scaled = rounded(decimals);
    // Rounding may add a digit: 9.995 reads "10.0", 999.5 KB reads "1.00 MB".
    while (scaled >= 1000) {
        // 9.995 GB scales to 1000 with two decimals; with one decimal it becomes 100, which reads
        // "10.0".
        if (decimals > 0) {
            --decimals;
        } else if (unit < 5) {
            // 999500 bytes round to 1000 KB, with no decimal left to give up. The next unit with
            // two decimals gives 100, which reads "1.00".
            divisor *= 1000;
            ++unit;
            decimals = 2;
        } else {
            break;
        }
        // Rounds again from the exact amount, not from the rounded one, so errors do not add up.
        scaled = rounded(decimals);
    }
    unsigned __int128 scale = 1;
    for (int d = 0; d < decimals; ++d)
        scale *= 10;
    QString number = QString::number(static_cast<quint64>(scaled / scale));
    // The remainder is padded with zeros to the number of decimals: 105 with two decimals is 1 and
    // 5, written "1.05" and not "1.5".
    if (decimals > 0)
        number += locale.decimalPoint()
                  + QStringLiteral("%1").arg(static_cast<quint64>(scaled % scale), decimals, 10, QLatin1Char('0'));
    return sign + number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString mediumDate(Date date, const QLocale& locale, const QTimeZone& zone)
{
    // The zone decides which calendar day an instant falls on, so the same date can read one day
    // apart in two zones.
    const QDateTime dt = dateTime(date, zone);
    if (!dt.isValid())
        return QStringLiteral("—");
    // German medium dates are numeric; elsewhere the medium form is the abbreviated one.
    if (languageCode(locale) == QLatin1String("de"))
        return locale.toString(dt.date(), QStringLiteral("dd.MM.yyyy"));
    return locale.toString(dt.date(), abbreviatedDatePattern(locale));
}

QString abbreviatedDate(Date date, const QLocale& locale, const QTimeZone& zone)
{
    const QDateTime dt = dateTime(date, zone);
    if (!dt.isValid())
        return QStringLiteral("—");
    return locale.toString(dt.date(), abbreviatedDatePattern(locale));
}

QString dayAndMonth(Date date, const QLocale& locale, const QTimeZone& zone)
{
    const QDateTime dt = dateTime(date, zone);
    if (!dt.isValid())
        return QStringLiteral("—");
    // Follows the text table, not the region: an English window says "Oct 3" wherever it runs,
    // and a language without a table of its own shows English texts.
    if (languageCode(locale) == QLatin1String("de"))
        return QLocale(QLocale::German).toString(dt.date(), QStringLiteral("d. MMM"));
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(dt.date(), QStringLiteral("MMM d"));
}

// Date and time are both taken in the same zone, so they belong to one instant. The early return
// keeps an invalid date from reading as a dash followed by a comma.
QString formatAbbreviatedDateTime(Date date, const QLocale& locale, const QTimeZone& zone)
{
    const QDateTime dt = dateTime(date, zone);
    if (!dt.isValid())
        return QStringLiteral("—");
    return abbreviatedDate(date, locale, zone) + QStringLiteral(", ") + locale.toString(dt.time(), QLocale::ShortFormat);
}

// ---------------------------------------------------------------- sentence formatters

QString menuBarInsights(qint64 count, const QLocale& locale)
{
    // No arguments are passed, so plural puts in the count itself.
    return plural(QStringLiteral("menubar.insights"), count, locale);
}

QString nodeDescription(const FSNode& node)
{
    return node.name() + QStringLiteral(" (") + byteCount(node.size()) + QLatin1Char(')');
}

QString vmSize(qint64 bytes, const QLocale& locale)
{
    // Zero has a wording of its own here and does not reach the zero text of byteCount.
    if (bytes == 0)
        return bundle(locale).localizedString(QStringLiteral("vm.size.zero"), QStringLiteral("vm.size.zero"));
    return byteCount(bytes);
}

QString vmDisksAndSnapshots(qint64 disks, qint64 snapshots, const QLocale& locale)
{
    return text(QStringLiteral("%lld Festplatten · %lld Snapshots"), {}, locale, {disks, snapshots});
}

QString lastStarted(Date date, const QLocale& locale)
{
    // The date is written in the sentence's locale before it goes in as finished text.
    return text(QStringLiteral("Zuletzt gestartet: %@"), {}, locale, {mediumDate(date, locale)});
}

QString parentSnapshot(const QString& parentName, const QLocale& locale)
{
    return text(QStringLiteral("Übergeordnet: %@"), {}, locale, {parentName});
}

QString skippedSummary(qint64 skipped, qint64 permissionDenied, const QLocale& locale)
{
    // The number of skipped items alone selects the plural form; the denied ones are only
    // inserted.
    return plural(QStringLiteral("scan.skipped.summary"), skipped, locale, {skipped, permissionDenied});
}

QString skippedReason(SkipReason reason, qint64 count, const QLocale& locale)
{
    // The starting value covers a reason outside the enumeration. The switch has no default, so
    // compilers can warn when a new reason is not handled.
    const char* key = "scan.skipped.reason.unknown";
    switch (reason) {
    case SkipReason::systemProtected: key = "scan.skipped.reason.system"; break;
    case SkipReason::permissionDenied: key = "scan.skipped.reason.permission"; break;
    case SkipReason::cloudProvider: key = "scan.skipped.reason.cloud"; break;
    case SkipReason::fileUnavailable: key = "scan.skipped.reason.unavailable"; break;
    case SkipReason::missing: key = "scan.skipped.reason.missing"; break;
    case SkipReason::unknown: key = "scan.skipped.reason.unknown"; break;
    }
    return text(QString::fromLatin1(key), {}, locale, {count});
}

QString lastAnalyzed(const QString& dateText, const QLocale& locale)
{
    return text(QStringLiteral("Zuletzt analysiert: %@"), {}, locale, {dateText});
}

QString storageUsedPercent(qint64 percent, const QLocale& locale)
{
    // The doubled percent sign in the default ends up as one: 42 gives "42 % belegt".
    return format(string(QStringLiteral("overview.storage.pct"), QStringLiteral("%lld %% belegt"), bundle(locale)), {percent});
}

QString topRecommendationsSubtitle(const QString& sizeText, const QLocale& locale)
{
    return format(string(QStringLiteral("overview.top_recs.subtitle"),
                         QStringLiteral("Bis zu %@ freizugeben · niedrigstes Risiko"), bundle(locale)),
                  {sizeText});
}

QString objectNoun(qint64 count, const QLocale& locale)
{
    // Only exactly 1 takes the singular, unlike pluralForm, which also counts -1.
    return text(count == 1 ? QStringLiteral("Objekt") : QStringLiteral("Objekte"), {}, locale, {});
}

QString trashConfirmationMessage(qint64 count, const QString& sizeText, const QLocale& locale)
{
    // One form a count: German says "1 Objekt … wird", "3 Objekte … werden".
    return plural(QStringLiteral("cleanup.trash.confirm"), count, locale, {count, sizeText});
}

QString trashActionLabel(qint64 count, const QString& sizeText, const QLocale& locale)
{
    // The noun is chosen by the count and inserted as the second argument. With the German
    // wording, 3 and "1,50 MB" give "3 Objekte, 1,50 MB – in Papierkorb verschieben".
    return text(QStringLiteral("%lld %@, %@ – in Papierkorb verschieben"), {}, locale,
                {count, objectNoun(count, locale), sizeText});
}

QString filesOfTotal(qint64 shown, qint64 total, const QLocale& locale)
{
    return text(QStringLiteral("%lld von %lld Dateien"), {}, locale, {shown, total});
}

QString wastedSize(const QString& sizeText, const QLocale& locale)
{
    return text(QStringLiteral("%@ verschwendet"), {}, locale, {sizeText});
}

QString topFilesSubtitle(qint64 count, const QString& sizeText, const QLocale& locale)
{
    // The count is passed twice: once to choose the form, once as the first argument, followed by
    // the size.
    return plural(QStringLiteral("top.files.subtitle"), count, locale, {count, sizeText});
}

QString developerSelectionSummary(qint64 count, const QString& sizeText, const QLocale& locale)
{
    return plural(QStringLiteral("dev.selection.summary"), count, locale, {count, sizeText});
}

QString developerNodeSelectionSummary(qint64 count, const QString& sizeText, const QLocale& locale)
{
    return plural(QStringLiteral("dev.node.selection.summary"), count, locale, {count, sizeText});
}

QString appsFootprintTotal(const QString& sizeText, const QLocale& locale)
{
    return text(QStringLiteral("apps.footprint.total"), {}, locale, {sizeText});
}

// One package, one dependency: the singular has a key of its own ("#one"), the plain key
// stays the plural and the fallback.
QString packageCount(qint64 count, const QLocale& locale)
{
    return plural(QStringLiteral("%lld Pakete"), count, locale);
}

QString dependencyCount(qint64 count, const QLocale& locale)
{
    return plural(QStringLiteral("%lld Abhängigkeiten"), count, locale);
}

QString updatesUpToDate(const QString& installedVersion, const QLocale& locale)
{
    return text(QStringLiteral("updates.up.to.date"), {}, locale, {installedVersion});
}

QString updateAvailable(const QString& installedVersion, const QString& availableVersion, const QLocale& locale)
{
    return text(QStringLiteral("updates.update.available"), {}, locale, {installedVersion, availableVersion});
}

QString browserDataSize(const QString& sizeText, const QLocale& locale)
{
    return text(QStringLiteral("browser.data.size"), {}, locale, {sizeText});
}

QString cacheAgeSpan(qint64 minutes, const QLocale& locale)
{
    // Integer division drops the started hour or day: 119 minutes count as 1 hour, 1440 as 1 day
    // and 2879 still as 1 day. The bounds keep hours and days at 1 or more. Negative ages stay in
    // the minutes branch.
    if (minutes <= 59)
        return plural(QStringLiteral("cache.age.minutes"), minutes, locale);
    if (minutes <= 1439)
        return plural(QStringLiteral("cache.age.hours"), minutes / 60, locale);
    return plural(QStringLiteral("cache.age.days"), minutes / 1440, locale);
}

QString cacheAge(qint64 minutes, const QLocale& locale)
{
    // The span is a finished, inflected phrase, so the banner sentence needs no plural forms.
    return text(QStringLiteral("cache.banner.age"), {}, locale, {cacheAgeSpan(minutes, locale)});
}

QString cleanupHistoryTotalFreed(const QString& sizeText, const QLocale& locale)
{
    return text(QStringLiteral("cleanup.history.total.freed"), {}, locale, {sizeText});
}

QString cleanupHistoryTotalMoved(const QString& sizeText, const QLocale& locale)
{
    return text(QStringLiteral("cleanup.history.total.moved"), {}, locale, {sizeText});
}

QString duplicateGroupWasted(const QString& sizeText, const QLocale& locale)
{
    return text(QStringLiteral("duplicate.group.wasted"), {}, locale, {sizeText});
}

QString searchInvalidRegex(const QString& message, const QLocale& locale)
{
    return text(QStringLiteral("search.error.invalidRegex"), {}, locale, {message});
}

QString apfsSnapshotMeta(qint64 count, const QString& dateSpan, const QLocale& locale)
{
    // The date span is put in as given; only the count affects the form.
    return plural(QStringLiteral("apfs.snapshot.meta"), count, locale, {count, dateSpan});
}

QString hotspotRate(qint64 bytes, const QLocale& locale)
{
    return text(QStringLiteral("hotspot.rate"), {}, locale, {byteCount(bytes)});
}

QString forecastTooFew(qint64 available, qint64 required, const QLocale& locale)
{
    return text(QStringLiteral("forecast.unavailable.toofew"), {}, locale, {available, required});
}

QString forecastPeriod(double coveredDays, double requiredDays, const QLocale& locale)
{
    // Cutting instead of rounding keeps a nearly complete period from looking complete: 6.9
    // covered days of 7 read as 6, not 7.
    return text(QStringLiteral("forecast.unavailable.period"), {}, locale,
                {truncatedDays(coveredDays), truncatedDays(requiredDays)});
}

QString personalInsightsDelta(qint64 bytes, const QLocale& locale)
{
    // A negative change keeps its minus sign from byteCount, while a positive one gets no plus
    // sign there.
    return text(QStringLiteral("personalinsights.delta"), {}, locale, {byteCount(bytes)});
}

QString personalInsightsDailyRate(qint64 bytesPerDay, const QLocale& locale)
{
    return text(QStringLiteral("personalinsights.dailyrate"), {}, locale, {byteCount(bytesPerDay)});
}

QString personalInsightsEvidence(qint64 snapshots, qint64 days, const QLocale& locale)
{
    // Each count inflects on its own: the sentence takes the two counted phrases.
    return text(QStringLiteral("personalinsights.evidence"), {}, locale,
                {plural(QStringLiteral("personalinsights.evidence.snapshots"), snapshots, locale),
                 plural(QStringLiteral("personalinsights.evidence.days"), days, locale)});
}

QString similarImagesAnalyzing(qint64 done, qint64 total, const QLocale& locale)
{
    return text(QStringLiteral("similarimages.progress.analyzing"), {}, locale, {done, total});
}

QString accessibilityInfoLabel(const QString& itemName, const QLocale& locale)
{
    return text(QStringLiteral("accessibility.info.label"), {}, locale, {itemName});
}

QString accessibilityInfoForLabel(const QString& itemName, const QLocale& locale)
{
    return text(QStringLiteral("accessibility.info.for.label"), {}, locale, {itemName});
}

QString developerAccountingSummary(qint64 firstBytes, qint64 secondBytes, const QLocale& locale)
{
    // The two amounts fill the placeholders in parameter order, so a translation that swaps them
    // needs positions such as "%2$@".
    return text(QStringLiteral("dev.accounting.summary"), {}, locale, {byteCount(firstBytes), byteCount(secondBytes)});
}

QString developerAccountingShared(qint64 bytes, const QLocale& locale)
{
    return text(QStringLiteral("dev.accounting.shared"), {}, locale, {byteCount(bytes)});
}

} // namespace drovenkel::L10n
