/*
 * Turns a scan comparison into the texts, colours and rows of the change summary card, without
 * touching a widget. The functions share no state and can be called in any order. The main work is
 * in sections, which picks a different byte figure for each kind of change and drops the kinds
 * without records.
 */
#include "ui/history/ChangeSummaryModel.h"

#include "l10n/RelativeDate.h"
#include "ui/design/UiText.h"
#include "ui/shared/HistoryText.h"

#include <cmath>

namespace drovenkel::ChangeSummaryModel {

using R = DKColorRole;

// A summary wins even if a reason is given as well.
State state(const std::optional<ScanChangeSummary>& summary,
            const std::optional<ScanChangeSummary::Unavailability>& reason)
{
    if (summary)
        return State::summary;
    return reason ? State::unavailable : State::noSnapshot;
}

namespace {

template <typename Figure>
Section section(const char* key, R role, const std::vector<GrowthRecord>& records, const QString& sign, Figure figure)
{
    Section s{QString::fromLatin1(key), role, {}};
    s.rows.reserve(records.size());
    for (const auto& r : records)
        s.rows.push_back({r, sign + HistoryText::magnitudeBytes(figure(r))});
    return s;
}

} // namespace

std::vector<Section> sections(const ScanChangeSummary& summary)
{
    // An appeared object shows its whole end size and a disappeared one its whole start size; only
    // the two kinds in between show the difference.
    std::vector<Section> all{
        section("changes.since.section.appeared", R::signal, summary.appearedRecords(), HistoryText::kPlus,
                [](const GrowthRecord& r) { return r.bytesEnd; }),
        section("changes.since.section.grew", R::warning, summary.grewRecords(), HistoryText::kPlus,
                [](const GrowthRecord& r) { return r.deltaBytes; }),
        // The heading and the colour say it shrank; the amount carries no sign.
        section("changes.since.section.shrunk", R::success, summary.shrunkRecords(), QString(),
                [](const GrowthRecord& r) { return r.deltaBytes; }),
        section("changes.since.section.disappeared", R::muted, summary.disappearedRecords(), HistoryText::kMinus,
                [](const GrowthRecord& r) { return r.bytesStart; }),
    };
    std::vector<Section> out;
    for (auto& s : all)
        if (!s.rows.empty())
            out.push_back(std::move(s));
    return out;
}

QString periodText(double period, Date now)
{
    // Stops NaN and infinity before the date arithmetic. A period of 259200 seconds becomes a date
    // three days before `now`.
    if (!std::isfinite(period))
        return HistoryText::kNoValue;
    return L10n::relativeDateTime(now.addingSeconds(-period), now, UiText::locale());
}

Coverage coverage(CoverageConfidence confidence)
{
    switch (confidence) {
    case CoverageConfidence::high: return {UiText::t("coverage.confidence.high"), R::success};
    case CoverageConfidence::moderate: return {UiText::t("coverage.confidence.moderate"), R::warning};
    case CoverageConfidence::limited: break;
    }
    // Placed after the switch so that a value outside the enumerators also gets the lowest grade.
    return {UiText::t("coverage.confidence.limited"), R::danger};
}

std::optional<QString> stableLine(const ScanChangeSummary& summary)
{
    const qsizetype n = summary.stableCount();
    if (n < 1)
        return std::nullopt;
    return HistoryText::plural(QStringLiteral("changes.since.stable"), n);
}

} // namespace drovenkel::ChangeSummaryModel
