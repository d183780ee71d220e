/*
 * Fits a straight line to the total bytes of the comparable snapshots and extends it past the
 * newest one. A chain of checks comes first, covering count, disk capacity, time span, distinct
 * days and regular spacing, and the first that fails decides the reason returned. Later steps lean
 * on earlier ones: the minimum count makes the first and last snapshot, the gaps and the error
 * estimate well defined. The quality of the fit then decides between refusal, a range alone, and a
 * range with a predicted value.
 */
#include "history/StorageForecastEngine.h"

#include "core/SaturatingMath.h"
#include "history/SnapshotTimeSeries.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace drovenkel::StorageForecastEngine {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kIrregularityFactor = 3.0;
constexpr double kMinimumRSquared = 0.5;
constexpr double kHighConfidenceRSquared = 0.8;
constexpr double kBandStandardErrors = 2.0;

} // namespace

StorageForecastResult forecast(const std::vector<StorageSnapshot2>& snapshots)
{
    const auto comparable = SnapshotTimeSeries::comparablePositions(snapshots);
    if (comparable.unavailable) {
        if (*comparable.unavailable == SnapshotSeriesUnavailableReason::missingCoverage)
            return ForecastUnavailableReason::missingCoverage();
        return ForecastUnavailableReason::incompatibleScope();
    }
    // The series is only read: a view of the input, not a copy of every aggregate.
    std::vector<const StorageSnapshot2*> s;
    s.reserve(comparable.series.size());
    for (size_t position : comparable.series)
        s.push_back(&snapshots[position]);
    const auto n = static_cast<qint64>(s.size());
    if (n < minimumSnapshots)
        return ForecastUnavailableReason::tooFewSnapshots(n, minimumSnapshots);

    const Date first = s.front()->timestamp;
    const double span = s.back()->timestamp.secondsSince(first);

    // Snapshots without a capacity are ignored; only two different known values stop the forecast.
    QSet<qint64> capacities;
    for (const StorageSnapshot2* snapshot : s)
        if (snapshot->diskCapacity)
            capacities.insert(*snapshot->diskCapacity);
    if (capacities.size() >= 2)
        return ForecastUnavailableReason::inconsistentCapacity();

    const double spanDays = span / kSecondsPerDay;
    // Written as a negated comparison so that a span that is not a number is refused too.
    if (!(spanDays >= minimumPeriodDays))
        return ForecastUnavailableReason::periodTooShort(spanDays, minimumPeriodDays);

    // UTC day numbers counted from the reference date.
    QSet<qint64> days;
    for (const StorageSnapshot2* snapshot : s)
        days.insert(clampedInt64(snapshot->timestamp.secondsSinceReferenceDate() / kSecondsPerDay));
    // Several snapshots on one day count once, so five scans need not be enough even when they
    // span the minimum period.
    if (days.size() < minimumDistinctDays)
        return ForecastUnavailableReason::tooFewDistinctDays(days.size(), minimumDistinctDays);

    std::vector<double> gaps;
    gaps.reserve(s.size() - 1);
    for (size_t i = 0; i + 1 < s.size(); ++i)
        gaps.push_back(s[i + 1]->timestamp.secondsSince(s[i]->timestamp) / kSecondsPerDay);
    std::sort(gaps.begin(), gaps.end());
    const double median = gaps[gaps.size() / 2]; // upper middle for an even count
    const double largest = gaps.back();
    // A single gap over three times the median is too irregular. Gaps of 2, 2, 3 and 10 days have
    // the upper middle 3, and 9 < 10 refuses them; with 9 as the largest gap they would pass.
    if (median > 0 && kIrregularityFactor * median < largest)
        return ForecastUnavailableReason::irregularSampling();

    std::vector<double> x, y;
    x.reserve(s.size());
    y.reserve(s.size());
    for (const StorageSnapshot2* snapshot : s) {
        // Time is counted in days from the first snapshot, which makes the slope bytes per day and
        // the intercept the fitted total at the first snapshot.
        x.push_back(snapshot->timestamp.secondsSince(first) / kSecondsPerDay);
        y.push_back(static_cast<double>(snapshot->totalBytes));
    }
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    // The slope divides by sxx, which is 0 when all times coincide.
    if (!(sxx > 0))
        return ForecastUnavailableReason::periodTooShort(0, minimumPeriodDays);
    const double slope = sxy / sxx;
    const double intercept = my - slope * mx;

    double ssTot = 0, ssRes = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        ssTot += (y[i] - my) * (y[i] - my);
        const double residual = y[i] - (intercept + slope * x[i]);
        ssRes += residual * residual;
    }

    // These values stand for a flat history: when no total differs from the mean, ssTot is 0 and
    // cannot be divided by, and the line fits exactly.
    double r2 = 1.0;
    ForecastConfidence confidence = ForecastConfidence::high;
    if (ssTot > 0) {
        r2 = 1.0 - ssRes / ssTot;
        if (std::isnan(r2) || r2 < 0)
            return ForecastUnavailableReason::lowQuality(0);
        if (r2 < kMinimumRSquared)
            return ForecastUnavailableReason::lowQuality(r2);
        // The upper threshold is exclusive: 0.8 is still medium, and so is 0.5, the lowest value
        // that gets this far.
        confidence = r2 > kHighConfidenceRSquared ? ForecastConfidence::high : ForecastConfidence::medium;
    }

    // Looks no further ahead than the history reaches back, and at most 30 days. A span of 20 days
    // is forecast at day 40, one of 45 days at day 75.
    const double horizonDays = std::min(spanDays, maximumHorizonDays);
    const double predicted = slope * (spanDays + horizonDays) + intercept;
    // Two standard errors of the residuals. The divisor is n - 2 because slope and intercept are
    // both estimated from the data; the minimum count keeps it at 3 or more. With ssRes 12 and n 5
    // the band is 2 * sqrt(4) = 4.
    const double band = kBandStandardErrors * std::sqrt(ssRes / static_cast<double>(n - 2));

    StorageForecast f;
    f.horizon = horizonDays * kSecondsPerDay;
    // At medium confidence the predicted value stays unset and only the bounds are given.
    if (confidence == ForecastConfidence::high)
        f.predictedBytes = clampedInt64(std::max(predicted, 0.0));
    f.lowerBound = clampedInt64(std::max(predicted - band, 0.0));
    f.upperBound = clampedInt64(predicted + band);
    f.dailyChangeBytes = clampedInt64(slope);
    f.rSquared = r2;
    f.confidence = confidence;
    f.basedOnSnapshots = static_cast<int>(n);
    f.fromDate = first;
    f.toDate = s.back()->timestamp;
    if (const auto& root = s.back()->scanRoot)
        f.scanRoot = root->toLocalFile().isEmpty() ? root->path() : root->toLocalFile();
    return f;
}

} // namespace drovenkel::StorageForecastEngine
