/*
 * Turns insights into ready display lines and keeps nothing between calls. row() looks the rule id
 * up in a fixed table for symbol and title, then takes color role, badge and detail from the
 * insight's own fields. rows() applies it to the leading insights in the order given, without
 * sorting.
 */
#include "ui/history/StoryCardModel.h"

#include "ui/design/LabelHelpers.h"
#include "ui/design/UiText.h"
#include "ui/shared/HistoryText.h"

namespace drovenkel::StoryCardModel {

using R = DKColorRole;

namespace {

struct Rule {
    const char* id;
    const char* symbol;
    const char* titleKey;
    bool growthForm;
};

// The ids are matched exactly, case included. row() also compares "stableExpected" and
// "coverageChanged" as literals, so a renamed id has to change there too.
constexpr Rule kRules[] = {
    {"dominant", "chart.pie.fill", "insight.rule.dominant", false},
    {"grew", "chart.line.uptrend.xyaxis", "insight.rule.grew", true},
    {"needsAttention", "exclamationmark.triangle.fill", "insight.rule.needsAttention", true},
    {"stableExpected", "checkmark.circle.fill", "insight.rule.stableExpected", false},
    {"newlyObserved", "magnifyingglass", "insight.rule.newlyObserved", false},
    {"coverageChanged", "arrow.triangle.2.circlepath", "insight.rule.coverageChanged", false},
};

// The result points into the constant table and stays valid; null means an id that is not listed,
// which row() answers with the info symbol and the id as title.
const Rule* ruleOf(const QString& id)
{
    for (const Rule& r : kRules)
        if (id == QLatin1String(r.id))
            return &r;
    return nullptr;
}

QString nameAndSize(const Insight& i)
{
    return i.objectDisplayName + QStringLiteral(" \u00B7 ") + UiText::bytes(i.bytes);
}

} // namespace

Row row(const Insight& insight)
{
    Row r;
    const Rule* rule = ruleOf(insight.ruleID);
    r.symbol = QString::fromLatin1(rule ? rule->symbol : "info.circle");
    r.title = rule ? UiText::t(QString::fromLatin1(rule->titleKey)) : insight.ruleID;
    switch (insight.severity) {
    case InsightSeverity::notice: r.role = R::warning; break;
    case InsightSeverity::attention: r.role = R::danger; break;
    case InsightSeverity::info: r.role = insight.ruleID == QLatin1String("stableExpected") ? R::success : R::muted; break;
    }
    if (insight.confidence == KnowledgeConfidence::heuristic || insight.confidence == KnowledgeConfidence::unknown)
        r.badge = localizedLabel(insight.confidence);
    // A coverage change gets a fixed sentence without object or size. The "name +size" form needs
    // a growth rule and a positive delta; a growth rule with a missing, zero or negative delta
    // falls back to name and total size.
    if (insight.ruleID == QLatin1String("coverageChanged"))
        r.detail = UiText::t("insight.coverageChanged.detail");
    else if (rule && rule->growthForm && insight.deltaBytes && *insight.deltaBytes > 0)
        r.detail = insight.objectDisplayName + QStringLiteral(" +") + UiText::bytes(*insight.deltaBytes);
    else
        r.detail = nameAndSize(insight);
    r.accessibleLabel = r.title + QStringLiteral(": ") + r.detail;
    return r;
}

std::vector<Row> rows(const std::vector<Insight>& insights)
{
    std::vector<Row> out;
    for (size_t i = 0; i < insights.size() && i < kMaxRows; ++i)
        out.push_back(row(insights[i]));
    return out;
}

} // namespace drovenkel::StoryCardModel
