#pragma once

#include "history/ForecastConfidence.h"
#include "platform/Date.h"

#include <QString>
#include <optional>

namespace drovenkel {

// A straight-line forecast of the explained bytes some days past the newest snapshot.
struct StorageForecast {
    double horizon = 0;                   // seconds past the newest snapshot
    std::optional<qint64> predictedBytes; // only with high confidence
    qint64 lowerBound = 0;                // never below 0
    qint64 upperBound = 0;
    qint64 dailyChangeBytes = 0;          // negative when the total shrinks
    double rSquared = 0;
    ForecastConfidence confidence = ForecastConfidence::medium;
    int basedOnSnapshots = 0;
    Date fromDate;
    Date toDate;
    std::optional<QString> scanRoot;      // plain path; absent for snapshots this system writes
};

} // namespace drovenkel
