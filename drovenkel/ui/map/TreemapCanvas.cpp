/*
 * Draws a treemap and turns pointer and keyboard input into hover, tap and menu signals. Layout is
 * lazy: setScene() only raises a generation, and ensureLayout() places the tiles and builds the
 * hit grid once the scene or size differs, so paint and input handlers call it first.
 * renderCache() paints the resting tiles into an image, the tiny ones summed per pixel and the
 * rest with the painter, and paintEvent() repaints only the hovered and fading tiles over it.
 * Hover, press and hit grid count placements; a placement's index leads on to its item in the
 * scene.
 */
#include "ui/map/TreemapCanvas.h"

#include "ui/design/Design.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/map/MapStyle.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <cmath>

namespace drovenkel {

using R = DKColorRole;

namespace {

// Corner radius of the whole area; single tiles are rounded by 5 at most.
constexpr double kCorner = 14;
// Tiles narrower or lower than this are filled plainly; lower than kSmallestSheen, without sheen.
constexpr double kSmallestShaped = 4;
constexpr double kSmallestSheen = 12;

// Decides which of two painters draws a tile: paintTile() for shaped ones, CoverageSum for the
// others. It expects the rectangle from tileRect(), so a placement 6 wide is just shaped (6 - 2 =
// 4) and one 5.9 wide is not.
bool isShaped(const QRectF& r)
{
    return r.width() >= kSmallestShaped && r.height() >= kSmallestShaped;
}

// The result is at least 1 by 1: a placement 2.4 wide would keep 0.4 after the gap and gets 1.
// Tiny tiles can therefore overlap their neighbours, which CoverageSum::image() allows for.
QRectF tileRect(const TreemapLayout::Placement& placement)
{
    // A gap of 1 on each side inside the tile's rectangle.
    return {placement.x + 1, placement.y + 1, std::max(placement.width - 2, 1.0), std::max(placement.height - 2, 1.0)};
}

// Used both for cutting the cached image and for clipping the hover, so that the two end at the
// same rounded edge.
QPainterPath areaOutline(const QSizeF& size)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), kCorner, kCorner);
    return path;
}

} // namespace

TreemapCanvas::TreemapCanvas(QWidget* parent) : QWidget(parent), m_hover(this)
{
    // Without tracking, Qt sends move events only while a button is held, and nothing would hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("dkDrawsOwnFocusRing", true); // around the current tile
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_palette = MapStyle::palette();
}

// Until the next ensureLayout() the placements still belong to the previous scene, so their
// indexes must not be used on the new items. Clearing the hover and the press here keeps either
// from carrying an old index over.
void TreemapCanvas::setScene(Scene scene)
{
    m_scene = std::move(scene);
    ++m_sceneGeneration;
    m_palette = MapStyle::palette();
    // One palette position per item, worked out once here so that painting many tiles need not
    // derive it from the id again. It is stored in a byte and has to fit 0 to 255.
    m_colorIndex.resize(m_scene.items.size());
    for (size_t i = 0; i < m_scene.items.size(); ++i)
        m_colorIndex[i] = static_cast<uint8_t>(AnalyzeModel::paletteIndex(m_scene.items[i].sourceID));
    m_hover.clear();
    m_pressed = -1;
    update();
}

void TreemapCanvas::ensureLayout()
{
    if (m_layoutScene == m_sceneGeneration && m_layoutSize == size())
        return;
    // Both stamps are set before the work. setHovered() below emits a signal, and a handler that
    // asks for placements() then finds the layout current instead of starting it again.
    m_layoutScene = m_sceneGeneration;
    m_layoutSize = size();
    m_placements.clear();
    if (!m_scene.items.empty() && width() > 0 && height() > 0) {
        std::vector<double> values;
        values.reserve(m_scene.items.size());
        for (const auto& item : m_scene.items)
            values.push_back(item.value);
        m_placements = TreemapLayout::place(values, {0, 0, double(width()), double(height())});
    }
    // Rebuilt even when there are no placements, so that it cannot answer with a tile of the last
    // layout.
    m_grid = TreemapHitGrid(m_placements, width(), height());
    // The tiles moved: the pointer's tile is gone, but the keyboard keeps one to act on (a level
    // opened with Enter is laid out only once it has its size).
    m_hover.clear();
    if (hasFocus() && !m_placements.empty())
        setHovered(0);
}

const std::vector<TreemapLayout::Placement>& TreemapCanvas::placements()
{
    ensureLayout();
    return m_placements;
}

// Null where no tile lies under the point. The pointer leads into m_scene.items and is good until
// the next setScene().
const TreemapItem* TreemapCanvas::itemAt(const QPointF& point)
{
    ensureLayout();
    const int k = m_grid.at(point.x(), point.y());
    return k < 0 ? nullptr : &m_scene.items[m_placements[static_cast<size_t>(k)].index];
}

// Being const it cannot bring the layout up to date, so it checks the index against the placements
// at hand.
std::optional<QString> TreemapCanvas::hoveredID() const
{
    if (m_hover.hovered() < 0 || static_cast<size_t>(m_hover.hovered()) >= m_placements.size())
        return std::nullopt;
    return m_scene.items[m_placements[static_cast<size_t>(m_hover.hovered())].index].id;
}

// Paints one tile for the cache (emphasis 0) and for the hover (up to 1). Emphasis 0 gives the
// base colour at opacity 0.88; 0.5 gives a brightening of 0.06 and opacity 0.94; 1 gives 0.12 and
// full opacity.
void TreemapCanvas::paintTile(QPainter& p, const TreemapLayout::Placement& placement, double emphasis) const
{
    const TreemapItem& item = m_scene.items[placement.index];
    const QColor base = m_palette[m_colorIndex[placement.index]];
    const QRectF r = tileRect(placement);
    QColor fill = emphasis > 0 ? MapStyle::brightened(base, 0.12 * emphasis) : base;
    fill.setAlphaF(static_cast<float>(0.88 + 0.12 * emphasis));
    if (!isShaped(r)) {
        // Too small for corners, a gradient or text to show.
        p.fillRect(r, fill);
        return;
    }
    // Half the shorter side limits the radius: a tile of 6 by 20 gets 3, one of 30 by 30 gets 5.
    const double radius = std::min({5.0, r.width() / 2, r.height() / 2});
    QPainterPath outline;
    outline.addRoundedRect(r, radius, radius);
    p.fillPath(outline, fill);
    if (r.height() < kSmallestSheen)
        return; // the sheen would not show, nor would a label
    QLinearGradient sheen(r.topLeft(), r.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, 36));
    sheen.setColorAt(0.45, QColor(255, 255, 255, 0));
    p.fillPath(outline, sheen);

    // Measured by the placement, not by the smaller rectangle r. event() asks tileText() with the
    // same sizes when it decides on a tooltip, so the two should change together.
    const AnalyzeModel::TileText text = AnalyzeModel::tileText(placement.width, placement.height);
    std::optional<AnalyzeModel::ChangeBadge> badge;
    if (!m_scene.badges.isEmpty() && AnalyzeModel::tileShowsBadge(placement.width, placement.height)) {
        const auto it = m_scene.badges.constFind(item.sourceID);
        if (it != m_scene.badges.constEnd())
            badge = AnalyzeModel::changeBadge(&*it, UiText::locale());
    }
    if (!text.label && !badge)
        return;
    p.save();
    // Intersecting keeps the clip paintEvent() has set for the rounded area; replacing it would
    // let a corner tile paint past that edge. The save and restore around it give the next tile
    // the old clip back.
    p.setClipPath(outline, Qt::IntersectClip);
    if (text.label) {
        const QFont labelFont = Typography::scaledSystemFont(text.labelPoints, QFont::DemiBold);
        const QFont bytesFont = Typography::scaledSystemFont(text.bytesPoints);
        const double room = r.width() - 12;
        const QString label = m_scene.translateLabels ? MapStyle::dataLabel(item.label) : item.label;
        const double labelLine = QFontMetrics(labelFont).height();
        const double bytesLine = QFontMetrics(bytesFont).height();
        // At a large text size a small tile keeps whole lines: fewer label lines, then no size
        // line, rather than lines cut by the tile's edge.
        const AnalyzeModel::TileLines fit = AnalyzeModel::tileLines(r.height(), labelLine, bytesLine, text.labelLines);
        const QStringList lines = MapStyle::wrapped(label, labelFont, room, fit.labelLines);
        // Checked again with the lines the label really took: one label line of 14 and a size line
        // of 12 need 14 + 2 + 12 = 28, so r must be at least 32 high.
        const bool withBytes = fit.withBytes && lines.size() * labelLine + 2 + bytesLine <= r.height() - 4;
        const QString bytes = withBytes ? QFontMetrics(bytesFont).elidedText(UiText::bytes(static_cast<qint64>(item.value)),
                                                                             Qt::ElideRight, static_cast<int>(room))
                                        : QString();
        const double block = lines.size() * labelLine + (withBytes ? 2 + bytesLine : 0);
        double y = r.center().y() - block / 2;
        // Each call draws a dark copy 1 lower and the white text over it, then moves y down to the
        // next line.
        const auto draw = [&](const QString& s, const QFont& font, double lineHeight, double opacity) {
            const QRectF line(r.left() + 6, y, room, lineHeight);
            p.setFont(font);
            p.setPen(QColor(0, 0, 0, 64));
            p.drawText(line.translated(0, 1), Qt::AlignCenter, s);
            p.setPen(QColor(255, 255, 255, static_cast<int>(255 * opacity)));
            p.drawText(line, Qt::AlignCenter, s);
            y += lineHeight;
        };
        for (const QString& line : lines)
            draw(line, labelFont, labelLine, 1.0);
        if (withBytes) {
            // The same 2 that was counted in block; if they differ, the text is no longer centred.
            y += 2;
            draw(bytes, bytesFont, bytesLine, 0.85);
        }
    }
    if (badge) {
        const QFont font = Typography::scaledSystemFont(9, QFont::DemiBold);
        const QFontMetrics fm(font);
        const double w = fm.horizontalAdvance(badge->text) + 10;
        const double h = fm.height() + 4;
        // Placed from the right edge: with r ending at 200 and text 30 wide, w is 40 and the
        // capsule runs from 155 to 195.
        const QRectF capsule(r.right() - 5 - w, r.top() + 5, w, h);
        QColor tint = Design::color(badge->attention ? R::warning : R::signalDeep);
        tint.setAlphaF(0.85f);
        MapStyle::paintBadge(p, capsule, badge->text, font, tint);
    }
    p.restore();
}

// Repaints the image only when the scene, size, pixel ratio or look has changed, so that a hover
// step costs one image draw and at most two tiles.
void TreemapCanvas::renderCache()
{
    ensureLayout();
    const qreal ratio = devicePixelRatioF();
    const CacheKey key{m_sceneGeneration, size(), ratio, MapStyle::lookKey()};
    if (!m_image.isNull() && key == m_imageKey)
        return;
    m_imageKey = key;
    ++m_cacheRenders;
    // A painter cannot work on an image without pixels; the null image tells paintEvent() to draw
    // none.
    if (size().isEmpty()) {
        m_image = QImage();
        return;
    }
    // Sized in device pixels: 400 wide at a ratio of 1.5 makes 600. With the ratio set on the
    // image, the painter goes on counting in widget units.
    m_image = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(ratio);
    // On the pane's colour, so that the hover can repaint one tile over it exactly.
    m_image.fill(Qt::transparent);
    QPainter p(&m_image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Design::color(R::content));
    // The loop after it takes the tiles this call leaves out, by the same area limit and the
    // opposite isShaped() answer, so no tile is painted twice.
    paintPlainTiles(p, ratio);
    for (const auto& placement : m_placements)
        if (placement.width * placement.height >= AnalyzeModel::kSmallestDrawnArea && isShaped(tileRect(placement)))
            paintTile(p, placement, 0);
    // The area's rounded corners, cut once at the end: a clip path would slow every tile down.
    QPainterPath corners;
    corners.addRect(QRectF(rect()));
    // Clear wipes the pixels to transparent. In the normal mode a transparent fill would change
    // nothing and the corners would stay square.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(corners.subtracted(areaOutline(size())), Qt::transparent);
}

namespace {

// Sums rectangles of colour per pixel by the share of each pixel they cover, in constant time per
// rectangle: the pixels covered whole go to a two-dimensional difference table, the edge columns
// and rows covered in part (and the corners) to one-dimensional ones.
class CoverageSum {
public:
    using Colour = std::array<float, 4>; // premultiplied red, green, blue, alpha

    // Each table has one column and one row more than the image, to take the closing entries of
    // rectangles that reach the right or bottom edge.
    CoverageSum(int width, int height)
        : m_w(width), m_h(height), m_area(zeroed(cells())), m_columns(zeroed(cells())), m_rows(zeroed(cells()))
    {
    }

    // Makes at most 20 entries, however large the rectangle. For x from 1.25 to 4 and y from 0 to
    // 2, pixels 2 and 3 are whole and pixel 1 has share 0.75: the area table gets +c at (2,0) and
    // (4,2) and -c at (4,0) and (2,2), the column table +0.75c at (1,0) and -0.75c at (1,2).
    void add(const QRectF& r, const Colour& colour)
    {
        const Span xs = span(r.left(), r.right(), m_w);
        const Span ys = span(r.top(), r.bottom(), m_h);
        const bool fullX = xs.fullBegin < xs.fullEnd;
        const bool fullY = ys.fullBegin < ys.fullEnd;
        if (fullX && fullY) {
            put(m_area, xs.fullBegin, ys.fullBegin, colour, 1);
            put(m_area, xs.fullEnd, ys.fullBegin, colour, -1);
            put(m_area, xs.fullBegin, ys.fullEnd, colour, -1);
            put(m_area, xs.fullEnd, ys.fullEnd, colour, 1);
        }
        // A row covered in part: the colour starts at the first whole pixel and is taken back
        // after the last, so summing along this one row fills it.
        for (int i = 0; i < ys.edgeCount; ++i) {
            const auto [y, wy] = ys.edges[i];
            if (fullX) {
                put(m_rows, xs.fullBegin, y, colour, wy);
                put(m_rows, xs.fullEnd, y, colour, -wy);
            }
            for (int j = 0; j < xs.edgeCount; ++j) { // a corner: one pixel of the row table
                // A corner's share is the product of both shares, so 0.75 across and 0.5 down
                // cover 0.375 of the pixel. The next entry takes it back one pixel on.
                put(m_rows, xs.edges[j].first, y, colour, xs.edges[j].second * wy);
                put(m_rows, xs.edges[j].first + 1, y, colour, -xs.edges[j].second * wy);
            }
        }
        if (fullY) {
            for (int j = 0; j < xs.edgeCount; ++j) {
                put(m_columns, xs.edges[j].first, ys.fullBegin, colour, xs.edges[j].second);
                put(m_columns, xs.edges[j].first, ys.fullEnd, colour, -xs.edges[j].second);
            }
        }
    }

    // The sums as premultiplied pixels; where rectangles overlap above opaque, scaled down to it.
    QImage image() const
    {
        QImage out(m_w, m_h, QImage::Format_ARGB32_Premultiplied);
        std::vector<float> above(static_cast<size_t>(m_w) * 4, 0.0f); // the area table summed up to the row above
        std::vector<float> down(static_cast<size_t>(m_w) * 4, 0.0f);  // the column table summed down to this row
        for (int y = 0; y < m_h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            // These two start from zero in each row, while above and down carry on from row to
            // row.
            Colour across{}, along{};
            for (int x = 0; x < m_w; ++x) {
                Colour v{};
                const float* area = at(m_area, x, y);
                const float* row = at(m_rows, x, y);
                const float* column = at(m_columns, x, y);
                for (size_t k = 0; k < 4; ++k) {
                    const size_t i = static_cast<size_t>(x) * 4 + k;
                    across[k] += area[k];
                    // Summing along the row and then down the rows turns the four corner entries
                    // back into a filled rectangle: in the example at add(), above holds c at x 2
                    // and 3 for rows 0 and 1, and row 2 brings it back to 0.
                    above[i] += across[k];
                    along[k] += row[k];
                    down[i] += column[k];
                    v[k] = above[i] + along[k] + down[i];
                }
                // Two tiles of alpha 0.88 over the same pixel sum to 1.76. Dividing all four
                // channels by that gives alpha 1, keeps the mix of colours and leaves no channel
                // above alpha, as the premultiplied format requires.
                const float scale = v[3] > 1.0f ? 1.0f / v[3] : 1.0f;
                // Adding and taking back floats can leave a remainder just below zero, which the
                // clamp removes; the added 0.5 rounds to the nearest step.
                const auto channel = [&](float c) { return static_cast<int>(std::clamp(c * scale, 0.0f, 1.0f) * 255.0f + 0.5f); };
                line[x] = qRgba(channel(v[0]), channel(v[1]), channel(v[2]), channel(v[3]));
            }
        }
        return out;
    }

private:
    // fullEnd is exclusive, and equal ends mean that no pixel is whole. Whole and partly covered
    // pixels never overlap.
    struct Span {
        int fullBegin = 0, fullEnd = 0;               // pixels covered whole
        std::array<std::pair<int, float>, 2> edges{}; // pixels covered in part, with the share
        int edgeCount = 0;
    };

    // Cuts an interval to the image and splits it into whole pixels and at most two partial ones.
    // From 2.25 to 5.5 gives shares 0.75 for pixel 2 and 0.5 for pixel 5, with 3 and 4 whole.
    static Span span(double from, double to, int limit)
    {
        Span s;
        from = std::clamp(from, 0.0, double(limit));
        to = std::clamp(to, 0.0, double(limit));
        // Put this way round, the test also turns away NaN, which would otherwise reach the
        // conversion to int.
        if (!(to > from))
            return s;
        const int first = static_cast<int>(std::floor(from));
        // An end exactly on a pixel border does not touch the next pixel: an end of 4.0 gives 3.
        const int last = std::min(static_cast<int>(std::ceil(to)) - 1, limit - 1);
        // An interval inside one pixel becomes a single edge, even when it fills it: 3.0 to 4.0 is
        // pixel 3 with share 1.
        if (first == last) {
            s.edges[s.edgeCount++] = {first, static_cast<float>(to - from)};
            return s;
        }
        const double head = first + 1.0 - from;
        const double tail = to - last;
        s.fullBegin = head >= 1.0 ? first : first + 1;
        s.fullEnd = tail >= 1.0 ? last + 1 : last;
        if (head < 1.0)
            s.edges[s.edgeCount++] = {first, static_cast<float>(head)};
        if (tail < 1.0)
            s.edges[s.edgeCount++] = {last, static_cast<float>(tail)};
        return s;
    }

    // Zeroed by the system: pages never written cost nothing, which most of a sparse table is.
    struct Free {
        // Memory from calloc has to go back through free; the default delete[] would be undefined
        // behaviour.
        void operator()(float* p) const { std::free(p); }
    };
    using Table = std::unique_ptr<float[], Free>;
    static Table zeroed(size_t count)
    {
        Table t(static_cast<float*>(std::calloc(count, sizeof(float))));
        if (!t)
            throw std::bad_alloc();
        return t;
    }

    size_t cells() const { return static_cast<size_t>(m_w + 1) * static_cast<size_t>(m_h + 1) * 4; }
    // Cells lie row by row, four floats each. The factors are widened before they are multiplied,
    // so a large image does not overflow int.
    size_t offset(int x, int y) const { return (static_cast<size_t>(y) * static_cast<size_t>(m_w + 1) + static_cast<size_t>(x)) * 4; }
    const float* at(const Table& table, int x, int y) const { return &table[offset(x, y)]; }
    void put(Table& table, int x, int y, const Colour& colour, float weight)
    {
        float* c = &table[offset(x, y)];
        for (size_t k = 0; k < 4; ++k)
            c[k] += colour[k] * weight;
    }

    // Declared before the tables on purpose: members are initialised in this order, and cells()
    // reads both sizes while the tables are being made.
    int m_w, m_h;
    Table m_area, m_columns, m_rows;
};

} // namespace

// Needs m_image at its final size, as the sums are made in its device pixels. The tables are
// allocated at the first plain tile, so a scene without one pays nothing.
void TreemapCanvas::paintPlainTiles(QPainter& p, double ratio)
{
    // The many tiles of a few pixels or less, summed per pixel in one pass: a painter call per
    // tile would take seconds at a million tiles.
    std::optional<CoverageSum> sum;
    for (const auto& placement : m_placements) {
        if (!(placement.width * placement.height >= AnalyzeModel::kSmallestDrawnArea))
            continue;
        const QRectF r = tileRect(placement);
        if (isShaped(r))
            continue;
        if (!sum)
            sum.emplace(m_image.width(), m_image.height());
        const QColor c = m_palette[m_colorIndex[placement.index]];
        // The opacity paintTile() uses at emphasis 0, so both kinds of tile look alike at rest.
        constexpr float alpha = 0.88f;
        sum->add(QRectF(r.topLeft() * ratio, r.size() * ratio),
                 {static_cast<float>(c.redF()) * alpha, static_cast<float>(c.greenF()) * alpha, static_cast<float>(c.blueF()) * alpha, alpha});
    }
    if (!sum)
        return;
    QImage layer = sum->image();
    layer.setDevicePixelRatio(ratio);
    p.drawImage(QPointF(0, 0), layer);
}

void TreemapCanvas::paintEvent(QPaintEvent*)
{
    renderCache();
    QPainter p(this);
    if (!m_image.isNull())
        p.drawImage(QPointF(0, 0), m_image);
    if (!m_hover.isActive())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(areaOutline(size()));
    const auto overlay = [&](int k, double emphasis) {
        if (k < 0 || static_cast<size_t>(k) >= m_placements.size())
            return;
        const auto& placement = m_placements[static_cast<size_t>(k)];
        // Back to the pane's colour, then the tile in its hover look.
        p.fillRect(tileRect(placement), Design::color(R::content));
        // The tile is translucent; without the fill before it, it would blend with its cached self
        // and its label would be drawn twice.
        paintTile(p, placement, emphasis);
    };
    // The two fades mirror each other: at progress 0.25 the tile left behind has emphasis 0.75 and
    // the new one 0.25.
    overlay(m_hover.fadingOut(), 1 - m_hover.progress());
    overlay(m_hover.hovered(), m_hover.progress());
    const int current = m_hover.hovered();
    if (hasFocus() && current >= 0 && static_cast<size_t>(current) < m_placements.size()) {
        // The keyboard's current tile: the focus ring of the design tokens, inside the tile.
        // A white line inside it keeps it visible on tiles of the accent's own hue.
        const QRectF tile = tileRect(m_placements[static_cast<size_t>(current)]);
        p.setBrush(Qt::NoBrush);
        // The accent line, 2.5 wide at 1.5 inside the tile, covers 0.25 to 2.75; the white one,
        // 1.5 wide at 3.5, covers 2.75 to 4.25, so they touch without overlapping.
        p.setPen(QPen(Design::color(R::accent), 2.5));
        p.drawRoundedRect(tile.adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        p.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
        p.drawRoundedRect(tile.adjusted(3.5, 3.5, -3.5, -3.5), 3, 3);
    }
}

// Does not check k; callers pass the index of an existing placement.
QString TreemapCanvas::tileDescription(int k) const
{
    const TreemapItem& item = m_scene.items[m_placements[static_cast<size_t>(k)].index];
    const QString label = m_scene.translateLabels ? MapStyle::dataLabel(item.label) : item.label;
    return label + QStringLiteral(" · ") + UiText::bytes(static_cast<qint64>(item.value));
}

// Compares the centres of all tiles and returns -1 when none lies that way. Going right from
// (100,100), a tile at (150,140) scores 50 + 2 * 40 = 130 and one at (200,100) scores 100, so the
// second wins. On a tie the earlier placement stays.
int TreemapCanvas::neighbour(int from, int dx, int dy) const
{
    const auto centre = [&](int k) {
        const auto& pl = m_placements[static_cast<size_t>(k)];
        return QPointF(pl.x + pl.width / 2, pl.y + pl.height / 2);
    };
    const QPointF start = centre(from);
    int best = -1;
    double bestScore = 0;
    for (int k = 0; k < static_cast<int>(m_placements.size()); ++k) {
        if (k == from)
            continue;
        const QPointF d = centre(k) - start;
        const double along = d.x() * dx + d.y() * dy;
        if (along <= 0.5)
            continue; // not in that direction
        const double across = std::abs(d.x() * dy) + std::abs(d.y() * dx);
        // Straight ahead wins over a nearer tile far to the side.
        const double score = along + 2 * across;
        if (best < 0 || score < bestScore) {
            best = k;
            bestScore = score;
        }
    }
    return best;
}

bool TreemapCanvas::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        // Tiles too small for their label name themselves on hover.
        auto* help = static_cast<QHelpEvent*>(e);
        ensureLayout();
        const int k = m_grid.at(help->pos().x(), help->pos().y());
        if (k >= 0) {
            const auto& pl = m_placements[static_cast<size_t>(k)];
            if (!AnalyzeModel::tileText(pl.width, pl.height).label) {
                QToolTip::showText(help->globalPos(), UiText::plainToolTip(tileDescription(k)), this);
                return true;
            }
        }
        // Takes down a tooltip still showing for another tile.
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}

void TreemapCanvas::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    ensureLayout();
    if (m_hover.hovered() < 0 && !m_placements.empty())
        setHovered(0); // the largest tile
    // Needed even if the hovered tile stays the same, since the focus ring has to appear.
    update();
}

void TreemapCanvas::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TreemapCanvas::keyPressEvent(QKeyEvent* event)
{
    ensureLayout();
    const int current = m_hover.hovered();
    const auto move = [&](int dx, int dy) {
        // With no current tile the first arrow key only picks tile 0; the next one moves.
        if (current < 0) {
            if (!m_placements.empty())
                setHovered(0);
            return;
        }
        const int next = neighbour(current, dx, dy);
        if (next >= 0) {
            setHovered(next);
            setAccessibleDescription(tileDescription(next));
        }
        update();
    };
    // Keypad keys carry this modifier, so it is let through for the keypad's arrows and Enter to
    // work.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event); // Alt+Left and other combinations are for the view
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        move(-1, 0);
        return;
    case Qt::Key_Right:
        move(1, 0);
        return;
    case Qt::Key_Up:
        move(0, -1);
        return;
    case Qt::Key_Down:
        move(0, 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (current >= 0 && static_cast<size_t>(current) < m_placements.size())
            Q_EMIT tapped(m_scene.items[m_placements[static_cast<size_t>(current)].index].sourceID);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TreemapCanvas::resizeEvent(QResizeEvent* event)
{
    // The repaint leads through renderCache() to ensureLayout(), which notices the new size.
    QWidget::resizeEvent(event);
    update();
}

void TreemapCanvas::setHovered(int placement)
{
    if (m_hover.set(placement))
        Q_EMIT hoverChanged(hoveredID());
}

void TreemapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    ensureLayout();
    setHovered(m_grid.at(event->position().x(), event->position().y()));
}

void TreemapCanvas::leaveEvent(QEvent* event)
{
    // Pointer and keyboard share one current tile, so this drops the keyboard's as well, and its
    // next arrow key starts at tile 0.
    setHovered(-1);
    QWidget::leaveEvent(event);
}

void TreemapCanvas::mousePressEvent(QMouseEvent* event)
{
    ensureLayout();
    // Pressing another button stores -1 and so calls off a left press under way.
    m_pressed = event->button() == Qt::LeftButton ? m_grid.at(event->position().x(), event->position().y()) : -1;
}

void TreemapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    ensureLayout();
    const int k = m_grid.at(event->position().x(), event->position().y());
    const int pressed = m_pressed;
    m_pressed = -1;
    // A tap needs press and release on the same tile: pressed on 3 and released on 4 does nothing,
    // and a release beside the tiles fails k >= 0.
    if (k >= 0 && k == pressed)
        Q_EMIT tapped(m_scene.items[m_placements[static_cast<size_t>(k)].index].sourceID);
}

void TreemapCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    ensureLayout();
    const int k = m_grid.at(event->pos().x(), event->pos().y());
    if (k >= 0)
        Q_EMIT menuRequested(m_scene.items[m_placements[static_cast<size_t>(k)].index].sourceID, event->globalPos());
}

} // namespace drovenkel
