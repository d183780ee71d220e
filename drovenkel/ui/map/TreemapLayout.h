#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace drovenkel {

// One thing to lay out: its size and what the caller needs back.
struct TreemapItem {
    QString id;
    double value = 0;
    QString sourceID;
    QString label;
};

// One placed rectangle; x, y is the corner with the smallest coordinates.
struct TreemapRect {
    QString id;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double value = 0;
    QString sourceID;
    QString label;

    double area() const { return width * height; }
    // The longer side over the shorter; +infinity when a side is not positive.
    double aspectRatio() const;
};

// The row-by-row squarified treemap with its own ratio test (not the textbook aspect ratio:
// values are compared against the area without being converted to areas first). Pure; any
// thread. Iterative and linear after the sort, so a million items lay out in one pass.
namespace TreemapLayout {

// A rectangle given to the layout.
struct Frame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Where one item went: its position in the input and its rectangle.
struct Placement {
    uint32_t index = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The rectangles of the values that got one, largest value first, equal values in input
// order. Values that are not positive numbers (zero, negative, NaN, infinite) take no part:
// they are neither summed nor sorted and get no rectangle. When the free rectangle or the
// remaining total becomes 1e-10 or less, the rest get none either.
std::vector<Placement> place(std::span<const double> values, const Frame& frame);

// The same for items, as rectangles that carry the items' texts. At most one per item.
std::vector<TreemapRect> layout(const std::vector<TreemapItem>& items, const Frame& frame);

// The ratio test of a row against the shorter side and the remaining total; +infinity for an
// empty row, a side or a row sum that is not positive.
double worstRatio(std::span<const double> row, double side, double total);
// The same from the row's sum, largest and smallest value.
double worstRatio(double sum, double largest, double smallest, double side, double total);

} // namespace TreemapLayout
} // namespace drovenkel
