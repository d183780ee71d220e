#pragma once

#include "core/StorageSource.h"
#include "ui/map/StorageSizes.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// One arc of the sunburst. Angles in radians from the positive x axis towards positive y
// (with y growing downward, -π/2 is 12 o'clock and angles run clockwise); end > start.
struct SunburstSlice {
    QString id;       // the source's id (inner ring) or the category's id (outer ring)
    QString sourceID; // the source's id; on the outer ring the drilled id as passed in
    QString label;    // the name in the window's language (the default locale)
    double value = 0;
    double startAngle = 0;
    double endAngle = 0;
    double innerFraction = 0; // radii as fractions of the chart radius
    double outerFraction = 0;
    int depth = 0;            // 0 inner (sources), 1 outer (categories)
    bool isDimmed = false;
    int categoryIndex = 0;    // outer ring: position, largest first

    double sweepAngle() const { return endAngle - startAngle; }
    double midAngle() const { return (startAngle + endAngle) * 0.5; }
};

// The two rings of the sunburst: the storage sources around the hub, and the categories of
// the drilled source outside them. Pure; any thread.
namespace SunburstLayout {

inline constexpr double hubFraction = 0.27;
inline constexpr double innerRingInner = 0.30;
inline constexpr double innerRingOuter = 0.55;
inline constexpr double outerRingInner = 0.58;
inline constexpr double outerRingOuter = 0.86;
inline constexpr double firstAngle = -1.5707963267948966;
inline constexpr double fullTurn = 6.283185307179586;
inline constexpr double largestGap = 0.01;

// The gap after each of `count` slices: 0.01 radians, less when the ring holds so many slices
// that the gaps would take more than a twentieth of the turn (629 gaps of 0.01 take all of it).
double gap(size_t count);

// The inner ring first (sources of more than 0 bytes, largest first), then, when a source is
// drilled and has categories of more than 0 bytes, the outer ring of those.
std::vector<SunburstSlice> slices(const std::vector<StorageSource>& sources, const StorageSizes& sizes,
                                  const std::optional<QString>& drilledSourceID);
std::vector<SunburstSlice> slices(const std::vector<StorageSource>& sources,
                                  const std::optional<QString>& drilledSourceID);

} // namespace SunburstLayout
} // namespace drovenkel
