/*
 * Picks round axis marks for numbers, byte counts and dates, and writes the byte labels. The
 * functions keep no state and work on plain doubles; the tick functions answer input that is not
 * finite with an empty list. valueTicks hands its ranges on to niceTicks, and byteAxisLabels reads
 * its step from the first two marks, so it needs evenly spaced ones.
 */
#include "ui/design/ChartScale.h"

#include "l10n/L10n.h"
#include "platform/Date.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace drovenkel::ChartScale {

std::vector<double> niceTicks(double lo, double hi, int count)
{
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return {};
    if (lo > hi)
        std::swap(lo, hi);
    // A span of zero would make the logarithm below infinite. A value of 50 is widened to 45 to
    // 55, and 0 to -1 to 1.
    if (hi - lo < 1e-9) {
        const double pad = std::max(std::abs(lo) * 0.1, 1.0);
        lo -= pad;
        hi += pad;
    }
    count = std::max(count, 2);
    // For 3 to 97 with a count of 5, raw is 23.5 and magnitude 10. The first factor reaching raw
    // is 2.5, so the step is 25 and the marks run from 0 to 100.
    const double raw = (hi - lo) / (count - 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude * 10;
    for (double f : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (magnitude * f >= raw) {
            step = magnitude * f;
            break;
        }
    }
    const double first = std::floor(lo / step) * step;
    const double last = std::ceil(hi / step) * step;
    std::vector<double> ticks;
    // Half a step of tolerance keeps the last mark despite rounding errors that add up. A sum that
    // should be zero is stored as exactly 0, which byteAxisLabels compares against.
    for (double v = first; v <= last + step * 0.5 && ticks.size() < 64; v += step)
        ticks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return ticks;
}

std::vector<double> valueTicks(double lo, double hi, int count, double unit)
{
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(unit))
        return {};
    if (lo > hi)
        std::swap(lo, hi);
    if (hi - lo >= 1e-9)
        return niceTicks(lo, hi, count);
    const double value = lo;
    if (std::abs(value) < 1e-9)
        return {0.0, std::max(std::abs(unit), 1e-9)};
    // A tenth of the value on either side, at least one, but never across zero.
    const double pad = std::max(std::abs(value) * 0.1, 1.0);
    // A constant 0.5 has pad 1 and gives the range 0 to 1.5 instead of starting at -0.5.
    return value > 0 ? niceTicks(std::max(0.0, value - pad), value + pad, count)
                     : niceTicks(value - pad, std::min(0.0, value + pad), count);
}

QStringList byteAxisLabels(const std::vector<double>& ticks, const QLocale& locale)
{
    QStringList labels;
    double largest = 0;
    for (double v : ticks)
        largest = std::max(largest, std::abs(v));
    // Below 1000 the marks are labelled as whole bytes, with fractions cut off.
    if (largest < 1000) {
        for (double v : ticks)
            labels << (v == 0 ? QStringLiteral("0") : L10n::byteCount(qint64(std::trunc(v)), locale));
        return labels;
    }
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    int unit = 0;
    double divisor = 1000;
    // A largest mark of 1,500,000 moves the divisor from 1000 to 1,000,000 and the unit to MB. The
    // limit of 5 stops at the last entry of units.
    while (unit < 5 && largest >= divisor * 1000) {
        divisor *= 1000;
        ++unit;
    }
    // The fewest decimals that write the step exactly (a step of 0.025 GB needs three).
    const double step = ticks.size() > 1 ? std::abs(ticks[1] - ticks[0]) / divisor : 1;
    int decimals = 0;
    // A step of 2.5 becomes 25 after one round, so one decimal is enough. The tolerance absorbs
    // binary rounding, and six decimals is the limit.
    for (double scaled = step; decimals < 6 && std::abs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, scaled); scaled *= 10)
        ++decimals;
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    for (double v : ticks)
        labels << (v == 0 ? QStringLiteral("0")
                          : plain.toString(v / divisor, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[unit]));
    return labels;
}

std::vector<double> dateTicks(double lo, double hi, int count)
{
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo)
        return {};
    constexpr double kDay = 86400;
    count = std::max(count, 2);
    const double spanDays = (hi - lo) / kDay;
    int stepDays = 365;
    for (int d : {1, 2, 7, 14, 30, 91, 365}) {
        // A span of 20 days with a count of 5 gives 20, 10 and then about 2.9 steps, so 7 days is
        // chosen. Very long spans stay at 365 days and may exceed the count.
        if (spanDays / d <= count) {
            stepDays = d;
            break;
        }
    }
    const auto toLocal = [](double seconds) {
        return QDateTime::fromMSecsSinceEpoch(qint64(Date::fromSecondsSinceReference(seconds).secondsSince1970() * 1000));
    };
    QDateTime day = toLocal(lo);
    day.setTime(QTime(0, 0));
    // The midnight of the first day usually lies before lo, and then the next day starts the
    // series.
    if (double(day.toMSecsSinceEpoch()) / 1000.0 - Date::kSecondsFrom1970To2001 < lo)
        day = day.addDays(1);
    std::vector<double> ticks;
    for (int i = 0; i < 4000 && ticks.size() < 64; ++i) {
        const double s = double(day.toMSecsSinceEpoch()) / 1000.0 - Date::kSecondsFrom1970To2001;
        if (s > hi)
            break;
        if (s >= lo)
            ticks.push_back(s);
        // Calendar days are added rather than 86400 seconds, so marks stay at local midnight when
        // the clocks change.
        day = day.addDays(stepDays);
    }
    return ticks;
}

std::optional<size_t> nearestIndex(const std::vector<double>& values, double x)
{
    if (values.empty())
        return std::nullopt;
    size_t best = 0;
    double bestDistance = std::abs(values[0] - x);
    for (size_t i = 1; i < values.size(); ++i) {
        const double d = std::abs(values[i] - x);
        // The strict comparison lets the earlier value win a tie: for 0 and 10 with x at 5 the
        // result is index 0. The values need not be sorted.
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace drovenkel::ChartScale
