/*
 * Rasterises the placed rectangles once, in their given order, into an array of placement
 * positions; the lookup then only checks the bounds and reads one cell.
 */
#include "ui/map/TreemapHitGrid.h"

#include "ui/map/AnalyzeModel.h"

#include <algorithm>
#include <cmath>

namespace drovenkel {

namespace {

// The first pixel whose centre lies at or after `edge`, within [0, limit].
int firstCentreAtOrAfter(double edge, int limit)
{
    // Edge 2.5 gives 2, whose centre is 2.5 itself; edge 2.6 gives 3.
    const double c = std::ceil(edge - 0.5);
    // Negated, so that a NaN edge gives 0 as well instead of reaching the cast.
    if (!(c > 0))
        return 0;
    return c >= limit ? limit : static_cast<int>(c);
}

} // namespace

TreemapHitGrid::TreemapHitGrid(std::span<const TreemapLayout::Placement> placements, int width, int height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_cells(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), -1)
{
    for (size_t k = 0; k < placements.size(); ++k) {
        const auto& p = placements[k];
        if (!(p.width * p.height >= AnalyzeModel::kSmallestDrawnArea))
            continue;
        // Pixels whose centres lie in [x, x + width) × [y, y + height).
        const int x0 = firstCentreAtOrAfter(p.x, m_width);
        // Half-open: x 1.25 with width 2.25 fills pixels 1 and 2 and leaves 3 to the neighbour.
        const int x1 = firstCentreAtOrAfter(p.x + p.width, m_width);
        const int y0 = firstCentreAtOrAfter(p.y, m_height);
        const int y1 = firstCentreAtOrAfter(p.y + p.height, m_height);
        for (int y = y0; y < y1; ++y) {
            int32_t* row = m_cells.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width);
            std::fill(row + x0, row + std::max(x0, x1), static_cast<int32_t>(k));
        }
    }
}

int TreemapHitGrid::at(double x, double y) const
{
    // The negated tests also turn NaN away, and a default-built grid answers -1 here, before its
    // empty array is read.
    if (!(x >= 0) || !(y >= 0) || x >= m_width || y >= m_height)
        return -1;
    return m_cells[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
}

} // namespace drovenkel
