/*
 * Turns a forecast into finished texts and colour roles, so that a view only has to place them.
 * card() fills every field from one StorageForecast through the small formatters above it, while
 * reasonText() serves the case where no forecast exists. Nothing is kept between calls; language
 * and locale are asked for each time.
 */
#include "ui/history/ForecastCardModel.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "ui/design/UiText.h"
#include "ui/shared/HistoryText.h"

#include <cmath>

namespace drovenkel::ForecastCardModel {

using R = DKColorRole;
using K = ForecastUnavailableReason::Kind;

QString reasonText(const ForecastUnavailableReason& reason)
{
    const QLocale locale = UiText::locale();
    switch (reason.kind()) {
    case K::tooFewSnapshots:
    case K::tooFewDistinctDays: return L10n::forecastTooFew(reason.available(), reason.required(), locale);
    case K::periodTooShort: return L10n::forecastPeriod(reason.days(), reason.requiredDays(), locale);
    case K::lowQuality: return UiText::t("forecast.unavailable.quality");
    case K::incompatibleScope: return UiText::t("forecast.unavailable.scope");
    case K::missingCoverage: return UiText::t("forecast.unavailable.coverage");
    case K::irregularSampling: return UiText::t("forecast.unavailable.sampling");
    // Leaves the switch for the capacity sentence below, which thus also answers for a value
    // outside the enumerators. Having no default label lets the compiler warn when a new kind is
    // not handled.
    case K::inconsistentCapacity: break;
    }
    return UiText::t("forecast.unavailable.capacity");
}

qint64 periodDays(Date from, Date to)
{
    // The quotient is fractional: 216000 s / 86400 = 2.5, which counts as 2 days. A start later
    // than the end gives a negative quotient, which the lower limit turns into 0.
    return std::max<qint64>(0, clampedInt64(to.secondsSince(from) / 86400.0));
}

Figure dailyChange(qint64 bytesPerDay)
{
    return {HistoryText::signedBytes(bytesPerDay) + QStringLiteral(" / ") + UiText::t("forecast.day.suffix"),
            bytesPerDay < 0 ? R::success : R::warning};
}

Figure confidence(ForecastConfidence confidence)
{
    switch (confidence) {
    case ForecastConfidence::high: return {UiText::t("forecast.confidence.high"), R::success};
    case ForecastConfidence::medium: return {UiText::t("forecast.confidence.medium"), R::warning};
    // Low confidence shares the return below with any value the switch does not list, so an
    // unexpected one gets the most cautious badge.
    case ForecastConfidence::low: break;
    }
    return {UiText::t("forecast.confidence.low"), R::muted};
}

QString rSquaredText(double rSquared)
{
    // NaN and infinity would otherwise be printed as words such as "nan" or "inf". A finite 0.876
    // becomes "0.88".
    if (!std::isfinite(rSquared))
        return HistoryText::kNoValue;
    return QString::asprintf("%.2f", rSquared); // no locale: a decimal point in every language
}

Card card(const StorageForecast& f)
{
    Card c;
    // The test is for presence, not for size: a prediction of 0 bytes still takes this branch and
    // is shown as a figure. The bounds are filled in either way.
    if (f.predictedBytes) {
        c.value = {UiText::bytes(*f.predictedBytes), R::text};
        c.valueCaption = UiText::t("forecast.predicted.label");
    } else {
        c.value = {UiText::t("forecast.range.only"), R::warning};
        c.valueCaption = UiText::t("forecast.range.label");
    }
    c.lowerBound = UiText::bytes(f.lowerBound);
    c.upperBound = UiText::bytes(f.upperBound);
    c.scanRoot = f.scanRoot;
    c.dataPoints = QString::number(f.basedOnSnapshots);
    c.fit = rSquaredText(f.rSquared);
    c.period = HistoryText::plural(QStringLiteral("forecast.period.days"), periodDays(f.fromDate, f.toDate));
    c.dailyChange = dailyChange(f.dailyChangeBytes);
    c.confidence = confidence(f.confidence);
    c.showsLowConfidenceHint = f.confidence == ForecastConfidence::low;
    return c;
}

} // namespace drovenkel::ForecastCardModel
