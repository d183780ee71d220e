#pragma once

#include <QLocale>
#include <QStringList>

#include <optional>
#include <vector>

namespace drovenkel {

// Axis arithmetic of the charts, without widgets.
namespace ChartScale {

// About `count` evenly spaced round values (steps of 1, 2, 2.5 or 5 times a power of ten)
// from at or below `lo` to at or above `hi`. A span of zero is widened around its value.
std::vector<double> niceTicks(double lo, double hi, int count);

// The marks of a value axis over values from `lo` to `hi`, as `niceTicks` gives them, except
// where all values are the same: a value that stays at zero gets zero at the bottom and `unit`
// (the smallest step its labels show) above it, any other value a span around itself that does
// not cross zero. Values that never fall below zero get no mark below zero.
std::vector<double> valueTicks(double lo, double hi, int count, double unit);

// The labels of byte-count axis marks (as from `niceTicks`): one unit for all, picked by the
// largest mark, and as many decimals as the step between marks needs, so that neighbouring
// marks never read alike ("75.21 GB", "75.22 GB"); zero reads "0".
QStringList byteAxisLabels(const std::vector<double>& ticks, const QLocale& locale);

// About `count` dates (seconds since 2001-01-01 UTC) at local midnights, whole days apart
// (1, 2, 7, 14, 30, 91 or 365 days), inside [lo, hi].
std::vector<double> dateTicks(double lo, double hi, int count);

// The index of the value nearest to `x`; on equal distance the earlier one. None when empty.
std::optional<size_t> nearestIndex(const std::vector<double>& values, double x);

} // namespace ChartScale
} // namespace drovenkel
