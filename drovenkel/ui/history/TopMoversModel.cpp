/*
 * Prepares the largest changes of a scan summary in two forms: sections() for the card and
 * copyText() for the clipboard. Both read topGrowers() and topShrinkers() and put gains before
 * losses, so they list the same records in the same order. The sign comes from the list a record
 * is in, not from its delta.
 */
#include "ui/history/TopMoversModel.h"

#include "ui/design/UiText.h"
#include "ui/shared/HistoryText.h"

#include <QStringList>

namespace drovenkel::TopMoversModel {

namespace {

// The caller passes the sign because the amount is formatted as a magnitude; records of both lists
// go through the same code.
std::vector<Row> rowsOf(const std::vector<GrowthRecord>& records, const QString& sign)
{
    std::vector<Row> rows;
    for (const auto& r : records)
        rows.push_back({r.id, r.objectDisplayName, sign + HistoryText::magnitudeBytes(r.deltaBytes)});
    return rows;
}

} // namespace

std::vector<Section> sections(const ScanChangeSummary& summary)
{
    std::vector<Section> out;
    if (auto gains = summary.topGrowers(); !gains.empty())
        out.push_back({QStringLiteral("topmovers.section.gains"), QStringLiteral("arrow.up.right"), DKColorRole::warning,
                       rowsOf(gains, HistoryText::kPlus)});
    if (auto losses = summary.topShrinkers(); !losses.empty())
        out.push_back({QStringLiteral("topmovers.section.losses"), QStringLiteral("arrow.down.left"), DKColorRole::success,
                       rowsOf(losses, HistoryText::kMinus)});
    return out;
}

QString copyText(const ScanChangeSummary& summary)
{
    // The title and a rule of 30 line characters are put in unconditionally, so a summary without
    // gains and losses gives just these two lines.
    QStringList lines{UiText::t("topmovers.title"), QString(30, QChar(0x2500))};
    const auto add = [&](const char* headingKey, const std::vector<GrowthRecord>& records, const QString& marker,
                         const QString& sign) {
        // Returning before the heading keeps an empty list from leaving a heading with nothing
        // under it.
        if (records.empty())
            return;
        lines << UiText::t(headingKey);
        for (const auto& r : records)
            lines << QStringLiteral("  ") + marker + QLatin1Char(' ') + r.objectDisplayName + QStringLiteral("  ") + sign
                         + HistoryText::magnitudeBytes(r.deltaBytes);
    };
    add("topmovers.section.gains", summary.topGrowers(), QStringLiteral("\u25B2"), HistoryText::kPlus);
    add("topmovers.section.losses", summary.topShrinkers(), QStringLiteral("\u25BC"), HistoryText::kMinus);
    return lines.join(QLatin1Char('\n'));
}

} // namespace drovenkel::TopMoversModel
