/*
 * Builds the emblem from vector shapes in a 100 by 100 space and rasterises it at the target's
 * pixel density. paint() does the work: it draws the requested layers into a transparent image and
 * puts that image into the frame in one step. appIcon() and trayIcon() call it with an enlarged,
 * shifted frame, so that the drawn part and not the whole design space is centred.
 */
#include "ui/design/Emblem.h"

#include <QLinearGradient>
#include <QPainter>

namespace drovenkel::Emblem {

QPainterPath fileBodyShape(const QRectF& rect)
{
    // For a rectangle 200 wide u is 2 and the outline starts at (60, 104); paint() passes 100, so
    // u is 1 there and scaling is left to the painter.
    const double u = rect.width() / 100.0;
    QPainterPath p;
    p.moveTo(30 * u, 52 * u);
    p.lineTo(58 * u, 52 * u);
    p.lineTo(66 * u, 60 * u);
    p.lineTo(66 * u, 78 * u);
    p.quadTo(66 * u, 80 * u, 64 * u, 80 * u);
    p.lineTo(32 * u, 80 * u);
    p.quadTo(30 * u, 80 * u, 30 * u, 78 * u);
    p.closeSubpath();
    return p;
}

QPainterPath dogEarShape(const QRectF& rect)
{
    const double u = rect.width() / 100.0;
    QPainterPath p;
    p.moveTo(58 * u, 52 * u);
    p.lineTo(58 * u, 60 * u);
    p.lineTo(66 * u, 60 * u);
    p.closeSubpath();
    return p;
}

QRectF barRect()
{
    return {52 - 17, 47 - 3, 34, 6};
}

QRectF chipRect()
{
    return {44.5 - 4.5, 38.5 - 4.5, 9, 9};
}

void paint(QPainter& painter, const QRectF& frame, const QColor& color, const Frame& state, Layers layers)
{
    // A frame that is not square gets the largest centred square that fits; an empty one draws
    // nothing.
    const double side = std::min(frame.width(), frame.height());
    if (side <= 0)
        return;
    // One compositing group: the layers are blended into an image of their own, which is then
    // laid down once.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A side of 48 at ratio 1.5 gives 72 pixels, so one design unit covers 0.72 pixel.
    const int pixels = std::max(1, qRound(side * dpr));
    QImage layer(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(pixels / 100.0, pixels / 100.0);
        p.setPen(Qt::NoPen);
        const QRectF design(0, 0, 100, 100);
        const auto fill = [&](const QPainterPath& path, double opacity) {
            QColor c = color;
            // Layer opacity multiplies the colour's own alpha: the bar at 0.82 in a half
            // transparent colour ends at 0.41.
            c.setAlphaF(static_cast<float>(color.alphaF() * opacity));
            p.fillPath(path, c);
        };
        if (layers != Layers::moving) {
            fill(fileBodyShape(design), 1.0);
            fill(dogEarShape(design), 0.6);
            QPainterPath bar;
            bar.addRoundedRect(barRect(), 2.5, 2.5);
            fill(bar, 0.82);
        }
        QPainterPath chip;
        chip.addRoundedRect(chipRect().translated(0, state.chipDy), 2.5, 2.5);
        if (layers != Layers::fixed)
            fill(chip, state.chipOpacity);
        for (size_t i = 0; i < kSpecks.size() && layers != Layers::fixed; ++i) {
            const Speck& s = kSpecks[i];
            const SpeckFrame& f = state.specks[i];
            if (f.opacity <= 0)
                continue;
            const double side = s.size * f.scale;
            // Specks scale about their own centre: the first, 7 wide at (43, 30), stays centred on
            // (46.5, 33.5) at any scale when dy is 0.
            const QPointF centre(s.x + s.size / 2, s.y + s.size / 2 + f.dy);
            QPainterPath speck;
            speck.addRoundedRect(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), side * 0.3, side * 0.3);
            fill(speck, s.baseOpacity * f.opacity);
        }
    }
    // Set only after drawing; set earlier, the ratio would be applied on top of the scale above.
    layer.setDevicePixelRatio(dpr);
    const QRectF target(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
    painter.drawImage(target, layer);
}

QImage appIcon(int size, const QColor& top, const QColor& bottom)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, size, size);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, size * 0.225, size * 0.225);
    // The emblem sits a little high in its design space; centre its bounds in the tile.
    const double scale = 1.15;
    // The drawn parts span 27 to 80 in height, with their middle at 53.5, and the file body is
    // centred on 48 across. Moving by -3.5 and +2 design units, times the scale, puts both on the
    // middle of the tile.
    const QRectF emblem(size * (0.5 - scale / 2) + size * 0.02 * scale, size * (0.5 - scale / 2) - size * 0.035 * scale,
                        size * scale, size * scale);
    paint(p, emblem, Qt::white);
    return image;
}

QImage trayIcon(int size, const QColor& color)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = 1.6;
    // The frame is larger than the image, but what falls outside is empty margin: in height the
    // drawn parts run from about 0.08 to 0.92 of the size.
    const QRectF emblem(size * (0.5 - scale / 2) + size * 0.02 * scale, size * (0.5 - scale / 2) - size * 0.035 * scale,
                        size * scale, size * scale);
    paint(p, emblem, color);
    return image;
}

} // namespace drovenkel::Emblem
