#pragma once

#include "core/DKColorRole.h"
#include "history/StorageForecastResult.h"

#include <QString>
#include <optional>

namespace drovenkel {

// What the forecast card shows of a forecast, or why there is none.
namespace ForecastCardModel {

// The sentence of an unavailable forecast.
QString reasonText(const ForecastUnavailableReason& reason);

// Whole days from `from` to `to`, truncated; never below 0 (dates in the wrong order).
qint64 periodDays(Date from, Date to);

struct Figure {
    QString text;
    DKColorRole role = DKColorRole::text;
};
// "+1.2 GB / Tag": a shrinking size is good news (success), growth or no change a warning.
Figure dailyChange(qint64 bytesPerDay);
// The confidence badge: its word and colour.
Figure confidence(ForecastConfidence confidence);
// R² with two decimals and a decimal point in every language; "—" when the fit has no number.
QString rSquaredText(double rSquared);

struct Card {
    // The predicted size, or the range-only word (in the warning colour) when none is given.
    Figure value;
    QString valueCaption;
    QString lowerBound;
    QString upperBound;
    std::optional<QString> scanRoot;
    QString dataPoints;
    QString fit;
    QString period;
    Figure dailyChange;
    Figure confidence;
    bool showsLowConfidenceHint = false;
};
Card card(const StorageForecast& forecast);

} // namespace ForecastCardModel
} // namespace drovenkel
