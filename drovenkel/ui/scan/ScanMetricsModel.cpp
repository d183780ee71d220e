/*
 * Turns the numbers of one scan run into the texts and shares that a view can show as they are.
 * The functions are free of widgets and keep no state; the locale and the current time come from
 * the caller. phaseRows() combines phaseTitle(), phaseShare() and formatDuration() for each phase,
 * and startedText() puts the suffix after elapsedSince().
 */
#include "ui/scan/ScanMetricsModel.h"

#include "l10n/L10n.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace drovenkel::ScanMetricsModel {

QString formatDuration(qint64 ms)
{
    // Fixed patterns, formatted without a locale: a decimal point whatever the language.
    if (ms < 1000)
        return QString::number(ms) + QStringLiteral(" ms");
    // The unit is chosen before rounding: 59999 ms is still below the limit and gives "60.00 s",
    // while 60000 ms gives "1.0 min".
    if (ms < 60000)
        return QString::asprintf("%.2f s", static_cast<double>(ms) / 1000.0);
    return QString::asprintf("%.1f min", static_cast<double>(ms) / 1000.0 / 60.0);
}

double phaseShare(qint64 durationMs, qint64 totalDurationMs)
{
    // Also keeps the division below from a zero total.
    if (totalDurationMs < 1 || durationMs <= 0)
        return 0;
    // A phase longer than the total, say 1200 ms of 1000 ms, fills the bar and no more.
    return std::min(static_cast<double>(durationMs) / static_cast<double>(totalDurationMs), 1.0);
}

std::vector<Tile> tiles(const ScanRunMetrics& m, const QLocale& locale)
{
    return {{QStringLiteral("metrics.total.duration"), formatDuration(m.totalDurationMs)},
            {QStringLiteral("metrics.files.scanned"), locale.toString(m.filesScanned)},
            {QStringLiteral("metrics.bytes.scanned"), L10n::byteCount(m.bytesScanned, locale)},
            {QStringLiteral("metrics.skipped"), locale.toString(m.skippedCount)}};
}

QString phaseTitle(const QString& stored, const QLocale& locale)
{
    // Phase labels are stored as the scan wrote them (runs are compared by them); the table
    // names them in the window's language. An unknown label is shown as stored.
    static const std::pair<const char*, const char*> kKeys[] = {
        {"Projekte", "metrics.phase.projects"},
        {"Kategorien", "metrics.phase.categories"},
        {"Große Dateien", "metrics.phase.largeFiles"},
        {"Vergessene Dateien", "metrics.phase.forgottenFiles"},
        {"VMs", "metrics.phase.virtualMachines"},
        {"App-Reste", "metrics.phase.appRemnants"},
        {"Datenmüll", "metrics.phase.junk"},
        {"Apps", "metrics.phase.apps"},
        {"Homebrew", "metrics.phase.homebrew"},
        {"Browser", "metrics.phase.browser"},
        {"Downloads", "metrics.phase.downloads"},
        {"Software-Updates", "metrics.phase.softwareUpdates"},
        {"Kernprojektionen", "metrics.phase.coreProjections"},
        {"Traversal", "metrics.phase.traversal"},
        {"Mapping", "metrics.phase.mapping"},
        {"Empfehlungen", "metrics.phase.recommendations"},
        {"Duplikate", "metrics.phase.duplicates"},
    };
    // An umlaut can be stored as one character or as a letter with a combining mark; composing it
    // first lets "Datenmüll" match in either form.
    const QString canonical = stored.normalized(QString::NormalizationForm_C);
    for (const auto& [label, key] : kKeys)
        if (canonical == QString::fromUtf8(label))
            return L10n::string(QString::fromLatin1(key), stored, L10n::bundle(locale));
    return stored;
}

std::vector<PhaseRow> phaseRows(const ScanRunMetrics& m, const QLocale& locale)
{
    std::vector<PhaseRow> rows;
    rows.reserve(m.phases.size());
    for (size_t i = 0; i < m.phases.size(); ++i) {
        const ScanPhaseMetric& p = m.phases[i];
        // A missing count gives the dash, whereas a count of zero is shown as a number. Counting
        // from 0, the rows with an odd index are striped.
        rows.push_back({phaseTitle(p.label, locale), phaseShare(p.durationMs, m.totalDurationMs), formatDuration(p.durationMs),
                        p.itemCount ? locale.toString(*p.itemCount) : QStringLiteral("–"), i % 2 == 1});
    }
    return rows;
}

QString elapsedSince(Date startedAt, Date now, const QLocale& locale)
{
    double seconds = now.secondsSince(startedAt);
    // A start in the future or a difference that is not finite counts as zero seconds.
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // Keeps the conversion below within the range of qint64, as converting a larger double would
    // be undefined.
    seconds = std::min(seconds, 9.0e15);
    const auto total = static_cast<qint64>(seconds);
    struct Unit {
        const char* key;
        qint64 seconds;
    };
    // Must run from the largest unit to the smallest, each entry followed by the next finer one,
    // since the loop relies on both.
    static constexpr Unit units[] = {{"metrics.elapsed.days", 86400}, {"metrics.elapsed.hours", 3600},
                                     {"metrics.elapsed.minutes", 60}, {"metrics.elapsed.seconds", 1}};
    QStringList parts;
    const size_t count = std::size(units);
    for (size_t i = 0; i < count; ++i) {
        const qint64 n = total / units[i].seconds;
        // Skips units that are zero, except the last, so a run started just now still gives zero
        // seconds and not an empty text.
        if (n == 0 && i + 1 < count)
            continue;
        parts << L10n::plural(QString::fromLatin1(units[i].key), n, locale);
        if (i + 1 < count) {
            // Only the directly following unit may join: 3605 seconds are 1 hour and 0 minutes, so
            // the text is the hour alone and the 5 seconds are dropped.
            const qint64 next = (total % units[i].seconds) / units[i + 1].seconds;
            if (next > 0)
                parts << L10n::plural(QString::fromLatin1(units[i + 1].key), next, locale);
        }
        break;
    }
    return parts.join(QStringLiteral(", "));
}

QString startedText(Date startedAt, Date now, const QLocale& locale)
{
    return elapsedSince(startedAt, now, locale) + QLatin1Char(' ')
           + L10n::string(QStringLiteral("metrics.ago.suffix"), L10n::bundle(locale));
}

} // namespace drovenkel::ScanMetricsModel
