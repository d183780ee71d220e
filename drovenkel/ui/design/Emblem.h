#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <array>

class QPainter;

namespace drovenkel {

// The application's emblem in its 100 × 100 design space: a file body with a folded corner,
// a bar above it, a chip above the bar and four specks above the chip. The logo, the
// application icon, the tray icon and the animated glyph all draw from this geometry.
namespace Emblem {

struct Speck {
    double x, y, size, baseOpacity, duration, delay;
};
inline constexpr std::array<Speck, 4> kSpecks{{
    {43, 30, 7, 1.0, 3.0, 0},
    {54, 30, 6, 0.85, 3.4, 0.9},
    {48, 27, 5, 0.7, 2.8, 1.6},
    {58, 29, 5, 0.55, 3.2, 2.3},
}};

// Both shapes take u = width ÷ 100 of the rectangle they are given, for both axes; the
// rectangle's origin is not added.
QPainterPath fileBodyShape(const QRectF& rect);
QPainterPath dogEarShape(const QRectF& rect);
QRectF barRect();  // 34 × 6 centred at (52, 47), corner radius 2.5
QRectF chipRect(); // 9 × 9 centred at (44.5, 38.5), corner radius 2.5

// What moves, per layer; the still picture is `Frame::still()`.
struct SpeckFrame {
    double opacity = 0.9;
    double dy = 0;
    double scale = 1;
};
struct Frame {
    double glowOpacity = 0.4;
    double glowScale = 1;
    double chipOpacity = 1;
    double chipDy = 0;
    std::array<SpeckFrame, 4> specks{};
    static Frame still() { return {}; }
};

// The layers that never move (body, corner, bar) and those that do (chip, specks). They do not
// overlap, so painting each group on its own gives the same picture as painting all at once.
enum class Layers { all, fixed, moving };

// Paints the emblem into a square `frame` (any size; the design space is scaled to it) in one
// colour, as one compositing group.
void paint(QPainter& painter, const QRectF& frame, const QColor& color, const Frame& state = Frame::still(),
           Layers layers = Layers::all);

// The logo and application icon: the emblem in white on a rounded square of the accent
// gradient. `size` is in pixels.
QImage appIcon(int size, const QColor& top, const QColor& bottom);
// A monochrome tray icon: the emblem alone in `color` (light on dark panels, dark on light).
QImage trayIcon(int size, const QColor& color);

} // namespace Emblem
} // namespace drovenkel
