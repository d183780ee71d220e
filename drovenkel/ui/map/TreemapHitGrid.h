#pragma once

#include "ui/map/TreemapLayout.h"

#include <cstdint>
#include <span>
#include <vector>

namespace drovenkel {

// A grid over the drawing area with one cell per pixel, holding the tile whose rectangle
// contains the cell's centre: a hit test is one lookup, whatever the number of tiles. Tiles
// too small to be drawn are left out, so the pointer never lands on what cannot be seen.
class TreemapHitGrid {
public:
    TreemapHitGrid() = default;
    TreemapHitGrid(std::span<const TreemapLayout::Placement> placements, int width, int height);

    // The position in `placements` of the tile under the point, or -1.
    int at(double x, double y) const;
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<int32_t> m_cells;
};

} // namespace drovenkel
