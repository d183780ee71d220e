/*
 * Turns SVG resources into single-colour pixmaps and shows them in a widget. Drawing goes through
 * pixmap(), which looks in QPixmapCache first and on a miss has the SVG rendered and recoloured;
 * paint() and icon() only choose sizes and pixel ratios for it. IconView stores a path, colour,
 * size and angle and hands them to paint() at each repaint, so its setters just schedule one. The
 * parsed renderers sit in a static table without a lock and QPixmapCache belongs to the GUI
 * thread, so this code has to run there.
 */
#include "ui/design/Icons.h"

#include "ui/design/IconTable.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <memory>

namespace drovenkel {

namespace {

// Parsed once per file; the images never change while the program runs.
QSvgRenderer* renderer(const QString& path)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.find(path);
    if (it == cache.end()) {
        auto r = std::make_shared<QSvgRenderer>(path);
        // The question mark is stored under the failing path itself, so a broken file is parsed
        // once and later calls find a usable renderer.
        if (!r->isValid())
            r = std::make_shared<QSvgRenderer>(IconTable::symbolResourcePathOrQuestionMark(IconTable::kQuestionMarkSymbol));
        it = cache.insert(path, std::move(r));
    }
    // The table keeps ownership. Entries are never removed, so the raw pointer outlives the call.
    return it->get();
}

QImage tinted(const QString& path, const QSize& pixels, const QColor& color)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer(path)->render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
    // SourceIn keeps the alpha already drawn and replaces the colour: a pixel the shape covers by
    // half ends up as `color` at half its alpha. The SVG's own colours are lost.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    return image;
}

} // namespace

namespace Icons {

QPixmap pixmap(const QString& resourcePath, const QSize& logicalSize, const QColor& color, qreal devicePixelRatio)
{
    // 16x16 at a ratio of 1.25 gives 20x20 pixels. The floor of 1x1 avoids a null image, which a
    // QPainter cannot draw on.
    const QSize pixels = (QSizeF(logicalSize) * devicePixelRatio).toSize().expandedTo(QSize(1, 1));
    // The key holds device pixels, not the ratio, so 16 points at 2.0 and 32 points at 1.0 share
    // one entry. That is why the ratio is set on the local copy after the lookup.
    const QString key = QStringLiteral("dkicon:%1:%2x%3:%4").arg(resourcePath).arg(pixels.width()).arg(pixels.height())
                            .arg(color.rgba(), 8, 16);
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm = QPixmap::fromImage(tinted(resourcePath, pixels, color));
        QPixmapCache::insert(key, pm);
    }
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

void paint(QPainter& painter, const QRectF& rect, const QString& resourcePath, const QColor& color)
{
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int logical = std::max(1, qRound(side));
    const QPixmap pm = pixmap(resourcePath, QSize(logical, logical), color, dpr);
    // Centres the square in the rectangle: for one 30 wide and 18 high at the origin, the side is
    // 18 and the icon starts at x = 6.
    const QRectF target(rect.center().x() - logical / 2.0, rect.center().y() - logical / 2.0, logical, logical);
    painter.drawPixmap(target, pm, QRectF(pm.rect()));
}

QIcon icon(DKIcon icon, const QColor& color, const QColor& disabledColor, int size)
{
    const QString path = IconTable::resourcePath(icon);
    QIcon result;
    // One pixmap each for normal and double density, so QIcon has a sharp one to pick on either
    // kind of screen.
    for (const qreal dpr : {1.0, 2.0}) {
        result.addPixmap(pixmap(path, QSize(size, size), color, dpr), QIcon::Normal);
        result.addPixmap(pixmap(path, QSize(size, size), disabledColor, dpr), QIcon::Disabled);
    }
    return result;
}

bool rendersVisibly(const QString& resourcePath)
{
    // Checked with a renderer of its own, because tinted() would draw the question mark for a
    // broken file and make it look visible.
    QSvgRenderer r(resourcePath);
    if (!r.isValid())
        return false;
    const QImage image = tinted(resourcePath, QSize(32, 32), Qt::black);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace Icons

IconView::IconView(QWidget* parent) : QWidget(parent)
{
    // Clicks pass through to the widget underneath, so an icon placed on a clickable row does not
    // swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_path = IconTable::symbolResourcePathOrQuestionMark(IconTable::kQuestionMarkSymbol);
    setIconSize(16);
}

IconView::IconView(DKIcon icon, int iconSize, const QColor& color, QWidget* parent) : IconView(parent)
{
    setIcon(icon);
    setColor(color);
    setIconSize(iconSize);
}

void IconView::setIcon(DKIcon icon)
{
    setResourcePath(IconTable::resourcePath(icon));
}

void IconView::setSymbol(const QString& symbolName)
{
    setResourcePath(IconTable::symbolResourcePathOrQuestionMark(symbolName));
}

void IconView::setResourcePath(const QString& path)
{
    m_path = path;
    update();
}

void IconView::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void IconView::setIconSize(int size)
{
    m_iconSize = size;
    // A default QSize is invalid, which marks that no box was set. Once there is one, the icon
    // size changes only the drawing, not the widget.
    if (!m_box.isValid())
        setFixedSize(size, size);
    updateGeometry();
    update();
}

void IconView::setBoxSize(const QSize& box)
{
    m_box = box;
    setFixedSize(box);
}

void IconView::setRotation(qreal degrees)
{
    m_rotation = degrees;
    update();
}

QSize IconView::sizeHint() const
{
    return m_box.isValid() ? m_box : QSize(m_iconSize, m_iconSize);
}

void IconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF c = QRectF(rect()).center();
    if (m_rotation != 0) {
        // Moves the origin to the centre and back again, so the icon turns about its own middle
        // and not the widget's top left corner.
        p.translate(c);
        p.rotate(m_rotation);
        p.translate(-c);
    }
    Icons::paint(p, QRectF(c.x() - m_iconSize / 2.0, c.y() - m_iconSize / 2.0, m_iconSize, m_iconSize), m_path, m_color);
}

} // namespace drovenkel
