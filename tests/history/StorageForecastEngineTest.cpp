/*
 * Checks StorageForecastEngine::forecast, which fits a line through the totals of the comparable
 * snapshots and extends it into the future. The first test walks through the reasons for refusing
 * a forecast and the order in which they are reported. The others compare the predicted value,
 * band, daily change and horizon with figures worked out by hand, including totals near the end of
 * the integer range.
 */
#include "history/StorageForecastEngine.h"
#include "HistoryFixtures.h"

#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;
using drovenkel::testing::kMidnight;
using drovenkel::testing::snapshotOnDay;
using Reason = ForecastUnavailableReason;

namespace {

// Without totals each snapshot gets 1000, a flat line that fits perfectly, so that the tests on
// dates are not disturbed by the fit. If totals are given, there must be one for each day, as they
// are read by index.
std::vector<StorageSnapshot2> series(const std::vector<double>& days, const std::vector<qint64>& totals = {})
{
    std::vector<StorageSnapshot2> out;
    for (size_t i = 0; i < days.size(); ++i)
        out.push_back(snapshotOnDay(days[i], totals.empty() ? 1000 : totals[i]));
    return out;
}

Reason reasonOf(const std::vector<StorageSnapshot2>& snapshots)
{
    const auto r = StorageForecastEngine::forecast(snapshots);
    EXPECT_FALSE(r.isForecast());
    // If there was a forecast after all, the failure is already recorded above. The fallback keeps
    // the helper from dereferencing nothing, and no test here expects that value.
    return r.unavailableReason() ? *r.unavailableReason() : Reason::incompatibleScope();
}

StorageForecast forecastOf(const std::vector<StorageSnapshot2>& snapshots)
{
    const auto r = StorageForecastEngine::forecast(snapshots);
    EXPECT_TRUE(r.isForecast());
    return r.forecast() ? *r.forecast() : StorageForecast{};
}

} // namespace

TEST(StorageForecastEngine, ReasonsInTheirOrder)
{
    EXPECT_EQ(reasonOf({}), Reason::tooFewSnapshots(0, 5));
    EXPECT_EQ(reasonOf(series({0, 5, 10, 15})), Reason::tooFewSnapshots(4, 5));

    // Days 0 to 20, so 21 snapshots: enough in number and time, which leaves the missing coverage
    // as the reason.
    auto twenty = series({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    twenty.back().coverage.reset();
    EXPECT_EQ(reasonOf(twenty), Reason::missingCoverage());

    // 13 days are one too few; the fit test below gets a forecast from exactly 14.
    EXPECT_EQ(reasonOf(series({0, 3, 6, 9, 13})), Reason::periodTooShort(13, 14));

    // Two capacities are reported before the too-short period.
    auto capacities = series({0, 1, 2, 3, 4});
    capacities[0].diskCapacity = 500'000'000'000;
    capacities[3].diskCapacity = 1'000'000'000'000;
    EXPECT_EQ(reasonOf(capacities), Reason::inconsistentCapacity());

    // Day 5 at 00:30 and at 23:30 UTC are one day; 23:30 of day 9 and 00:30 of day 10 are two.
    auto shared = series({0, 5, 10, 15, 20});
    shared[1].timestamp = Date(kMidnight + 5 * 86400.0 + 1800);
    shared[2].timestamp = Date(kMidnight + 5 * 86400.0 + 84600);
    // Five snapshots over 20 days pass the checks on number and period, but they cover just the
    // days 0, 5, 15 and 20.
    EXPECT_EQ(reasonOf(shared), Reason::tooFewDistinctDays(4, 5));
    shared[1].timestamp = Date(kMidnight + 9 * 86400.0 + 84600);
    shared[2].timestamp = Date(kMidnight + 10 * 86400.0 + 1800);
    EXPECT_TRUE(StorageForecastEngine::forecast(shared).isForecast());

    // The longest gap is measured against the median gap. Here the gaps are four of 1 day and one
    // of 16, which is too uneven; in the next line they are four of 2 and one of 6, three times
    // the median, which still passes.
    EXPECT_EQ(reasonOf(series({0, 1, 2, 3, 4, 20})), Reason::irregularSampling());
    EXPECT_TRUE(StorageForecastEngine::forecast(series({0, 2, 4, 6, 8, 14})).isForecast());
    // Gaps 2, 2, 7, 7: with an even count the upper middle gap is the median.
    EXPECT_TRUE(StorageForecastEngine::forecast(series({0, 2, 4, 11, 18})).isForecast());

    const auto noisy = series({0, 5, 10, 15, 20}, {0, 300, 100, 400, 300});
    const auto low = reasonOf(noisy);
    EXPECT_EQ(low.kind(), Reason::Kind::lowQuality);
    // The slope is 14 bytes a day. The line explains 49'000 of a total squared deviation of
    // 108'000, about 0.45. The medium case in the next test reaches 0.53 and does get a forecast.
    EXPECT_NEAR(low.rSquared(), 0.4537037, 1e-6);
}

TEST(StorageForecastEngine, FitAndBand)
{
    struct Case {
        std::vector<double> days;
        std::vector<qint64> totals;
        ForecastConfidence confidence;
        // Absent at medium confidence, where only the band is given.
        std::optional<qint64> predicted;
        qint64 lower, upper, daily;
        double horizonDays;
    };
    // The third case: the mean is 200 at day 10 and the slope 18, so day 40 gives 200 + 18 * 30 =
    // 740. The squared residuals sum to 19'000; divided by 3 degrees of freedom, the root is 79.6,
    // and twice that is 159.2. The band from 580.8 to 899.2 is cut to 580 and 899. In the first
    // case the totals do not vary, so a plain r2 would divide zero by zero; high confidence is
    // expected all the same.
    const std::vector<Case> cases = {
        // all totals equal: a flat line with no band
        {{0, 3.5, 7, 10.5, 14}, {800, 800, 800, 800, 800}, ForecastConfidence::high, 800, 800, 800, 0, 14},
        // a perfect line over 60 days: the horizon stops at 30 days
        {{0, 15, 30, 45, 60}, {1000, 2500, 4000, 5500, 7000}, ForecastConfidence::high, 10000, 10000, 10000, 100, 30},
        // r2 0.81: high, band of 2 standard errors
        {{0, 5, 10, 15, 20}, {0, 200, 100, 300, 400}, ForecastConfidence::high, 740, 580, 899, 18, 20},
        // r2 0.53: medium, no predicted value but a band
        {{0, 5, 10, 15, 20}, {0, 100, 0, 300, 200}, ForecastConfidence::medium, std::nullopt, 273, 686, 12, 20},
        // shrinking below zero: floors at 0 except the upper end
        {{0, 5, 10, 15, 20}, {400, 300, 200, 100, 0}, ForecastConfidence::high, 0, 0, -400, -20, 20},
    };
    for (const auto& c : cases) {
        const auto f = forecastOf(series(c.days, c.totals));
        EXPECT_EQ(f.confidence, c.confidence);
        EXPECT_EQ(f.predictedBytes, c.predicted);
        EXPECT_EQ(f.lowerBound, c.lower);
        EXPECT_EQ(f.upperBound, c.upper);
        EXPECT_EQ(f.dailyChangeBytes, c.daily);
        // The horizon is in seconds and as long as the observed period, up to 30 days.
        EXPECT_DOUBLE_EQ(f.horizon, c.horizonDays * 86400);
        EXPECT_EQ(f.basedOnSnapshots, 5);
        EXPECT_FALSE(f.scanRoot);
    }
}

TEST(StorageForecastEngine, ExtremeTotalsAreClampedNotWrapped)
{
    const qint64 max = std::numeric_limits<qint64>::max();
    // The totals rise by about an eighth of the range every five days, so the line would reach one
    // and a half times the maximum at day 40. A double that large cannot be converted to qint64
    // with a defined result, so it has to be limited first.
    const auto f = forecastOf(series({0, 5, 10, 15, 20}, {max / 2, max / 2 + max / 8, max / 2 + max / 4,
                                                          max / 2 + 3 * (max / 8), max - 7}));
    EXPECT_EQ(f.predictedBytes, max);
    EXPECT_EQ(f.upperBound, max);
    EXPECT_EQ(f.lowerBound, max);
    // The daily change itself is within range and is not clamped, so it must still show the
    // growth.
    EXPECT_GT(f.dailyChangeBytes, 0);
}

TEST(StorageForecastEngine, ForecastUsesOnlyTheComparableSeries)
{
    auto snapshots = series({0, 5, 10, 15, 20}, {100, 200, 300, 400, 500});
    // In the fit, a value of 99'999 on day 12 would raise the line far above the real totals,
    // which grow by 20 a day.
    auto stranger = snapshotOnDay(12, 99'999);
    stranger.scopeID = QStringLiteral("2a0c975e");
    snapshots.push_back(stranger);
    const auto f = forecastOf(snapshots);
    EXPECT_EQ(f.basedOnSnapshots, 5);
    EXPECT_EQ(f.dailyChangeBytes, 20);
    EXPECT_EQ(f.fromDate, snapshots[0].timestamp);
    // Index 4 is still day 20, because the foreign snapshot was appended after it.
    EXPECT_EQ(f.toDate, snapshots[4].timestamp);
}
