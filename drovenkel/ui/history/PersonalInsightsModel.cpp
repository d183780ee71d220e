/*
 * Maps each personal insight to a row holding a title key, symbol, colour role, optional name,
 * optional figures and a line of evidence. rows() calls row() for each insight in the order given
 * and then settles the dividers, which depend on the neighbours. The kind decides which of the
 * insight's numbers is shown; when that number is missing, the row stays but has no figures.
 */
#include "ui/history/PersonalInsightsModel.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "ui/design/UiText.h"
#include "ui/shared/HistoryText.h"

#include <cmath>

namespace drovenkel::PersonalInsightsModel {

using R = DKColorRole;
using Kind = PersonalInsight::Kind;

qint64 evidenceDays(double evidencePeriod)
{
    // Rounds where the forecast card truncates: 129600 s is 1.5 days and becomes 2, while 43199 s
    // lies just under half a day and becomes 0.
    return clampedInt64(std::round(evidencePeriod / 86400.0));
}

QString evidenceText(qint64 snapshots, double evidencePeriod)
{
    const qint64 days = evidenceDays(evidencePeriod);
    // Both conditions must hold for the full sentence. Five snapshots within 11 hours round to 0
    // days and so still get the single-measurement text.
    if (snapshots < 2 || days < 1)
        return UiText::t("personalinsights.evidence.single");
    return L10n::personalInsightsEvidence(snapshots, days, UiText::locale());
}

Row row(const PersonalInsight& insight)
{
    const QLocale locale = UiText::locale();
    Row r;
    // An empty name leaves the optional unset, so the view leaves the line out instead of showing
    // a blank one.
    if (!insight.objectDisplayName.isEmpty())
        r.name = insight.objectDisplayName;
    r.evidence = evidenceText(insight.evidenceSnapshots, insight.evidencePeriod);
    const auto rate = [&](qint64 bytes) { return L10n::personalInsightsDailyRate(bytes, locale); };
    switch (insight.kind) {
    case Kind::consistentGrowth:
        // Each case replaces the whole row, so the name and evidence set above must be handed
        // through or they would be lost. The new row is complete before the assignment, which is
        // why reading r on the right-hand side works.
        r = {QStringLiteral("personalinsights.kind.consistentgrowth"), QStringLiteral("chart.line.uptrend.xyaxis"), R::warning,
             r.name, std::nullopt, r.evidence};
        if (insight.deltaBytes) {
            Figures f{QStringLiteral("arrow.up"), L10n::personalInsightsDelta(*insight.deltaBytes, locale), R::warning, {}, false};
            // The rate only accompanies the total change: without deltaBytes the row shows no
            // figures, even if a rate is known. The dot is set along with the rate, so it never
            // stands alone.
            if (insight.dailyRateBytes) {
                f.trailing = rate(*insight.dailyRateBytes);
                f.middleDot = true;
            }
            r.figures = f;
        }
        break;
    case Kind::largestReduction:
        r = {QStringLiteral("personalinsights.kind.largestreduction"), QStringLiteral("arrow.down.circle"), R::success,
             r.name, std::nullopt, r.evidence};
        // The down arrow and the context text already tell the direction, so the figure is given
        // without a sign. A plain negation would overflow for the smallest qint64, which has no
        // positive counterpart.
        if (insight.deltaBytes)
            r.figures = Figures{QStringLiteral("arrow.down"),
                                L10n::personalInsightsDelta(HistoryText::saturatingMagnitude(*insight.deltaBytes), locale),
                                R::success, UiText::t("personalinsights.reduction.context"), false};
        break;
    case Kind::currentDominant:
        // The size is not optional here, so this kind always has figures, even for 0 bytes.
        r = {QStringLiteral("personalinsights.kind.currentdominant"), QStringLiteral("circle.inset.filled"), R::signal,
             r.name, Figures{std::nullopt, UiText::bytes(insight.bytes), R::muted, {}, false}, r.evidence};
        break;
    case Kind::growthAccelerating:
        r = {QStringLiteral("personalinsights.kind.accelerating"), QStringLiteral("bolt.fill"), R::danger, r.name,
             std::nullopt, r.evidence};
        // Here the rate itself is the main figure, not a text trailing a total as for consistent
        // growth; deltaBytes is ignored.
        if (insight.dailyRateBytes)
            r.figures = Figures{QStringLiteral("arrow.up.right"), rate(*insight.dailyRateBytes), R::danger, {}, false};
        break;
    case Kind::growthDecelerating:
        r = {QStringLiteral("personalinsights.kind.decelerating"), QStringLiteral("tortoise.fill"), R::success, r.name,
             std::nullopt, r.evidence};
        if (insight.dailyRateBytes)
            r.figures = Figures{QStringLiteral("arrow.down.right"), rate(*insight.dailyRateBytes), R::success, {}, false};
        break;
    }
    return r;
}

std::vector<Row> rows(const std::vector<PersonalInsight>& insights)
{
    std::vector<Row> out;
    for (const auto& i : insights) {
        out.push_back(row(i));
        out.back().dividerBelow = true;
    }
    // Needs the finished list, since row() cannot know whether another row follows. A single
    // insight ends up without a divider.
    if (!out.empty())
        out.back().dividerBelow = false;
    return out;
}

} // namespace drovenkel::PersonalInsightsModel
