/*
 * Puts the comparison with earlier scans and the current insights into lines, reading both from
 * AppState. Rule identifiers become part of the localization keys, so the wording of a change
 * depends on its rule, and a new rule needs its own table entries.
 */
#include "app/HeadlessHistory.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "state/AppState.h"

namespace drovenkel {

namespace {

// Only growth gets a sign added here; zero stays bare and a negative number is left to
// byteCount().
QString signedBytes(qint64 bytes, const QLocale& locale)
{
    return bytes > 0 ? QStringLiteral("+") + L10n::byteCount(bytes, locale) : L10n::byteCount(bytes, locale);
}

// For texts whose rule already tells the direction: -2048 is shown as 2048 bytes. The saturating
// negation matters for the smallest qint64, which has no positive counterpart.
QString magnitude(qint64 bytes, const QLocale& locale)
{
    return L10n::byteCount(bytes < 0 ? saturatingNegate(bytes) : bytes, locale);
}

} // namespace

QStringList headlessHistoryLines(const AppState& state, const QLocale& locale)
{
    const L10nBundle table = L10n::bundle(locale);
    const auto text = [&](const QString& key, const std::vector<L10nArg>& args = {}) {
        return L10n::format(L10n::string(key, table), args);
    };
    QStringList lines;
    // A summary wins over a reason. When the state offers neither, this part adds no line.
    if (const auto& summary = state.currentChangeSummary()) {
        if (!summary->hasChanges()) {
            lines << text(QStringLiteral("headless.changes.none"));
        } else {
            lines << text(QStringLiteral("headless.changes.title"), {signedBytes(summary->netDeltaBytes(), locale)});
            for (const GrowthRecord& r : summary->topChanges())
                lines << text(QStringLiteral("headless.change.") + r.ruleID,
                              {r.objectDisplayName, magnitude(r.deltaBytes, locale)});
        }
    } else if (const auto reason = state.changeSummaryUnavailableReason()) {
        lines << text(QStringLiteral("changes.since.unavailable.title")) + QStringLiteral(": ")
                + text(localizationKey(*reason));
    }

    const auto& insights = state.currentInsights();
    lines << text(insights.empty() ? QStringLiteral("headless.insights.none") : QStringLiteral("headless.insights"));
    for (const Insight& i : insights) {
        // The delta is shown only for these two rules and only when positive. A "grew" insight
        // with a delta of 500 shows +500 bytes; with a delta of -500, or under another rule, the
        // insight's own byte count is shown.
        const bool growth = i.deltaBytes && *i.deltaBytes > 0
            && (i.ruleID == QLatin1String("grew") || i.ruleID == QLatin1String("needsAttention"));
        lines << text(QStringLiteral("headless.insight.") + i.ruleID,
                      {i.objectDisplayName, growth ? signedBytes(*i.deltaBytes, locale) : L10n::byteCount(i.bytes, locale)});
    }
    return lines;
}

} // namespace drovenkel
