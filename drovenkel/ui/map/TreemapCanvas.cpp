#include "ui/map/TreemapCanvas.h"

#include "ui/design/Design.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/map/MapStyle.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace drovenkel {

using R = DKColorRole;

namespace {

constexpr double kCorner = 14;

QPainterPath areaOutline(const QSizeF& size)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), kCorner, kCorner);
    return path;
}

} // namespace

TreemapCanvas::TreemapCanvas(QWidget* parent) : QWidget(parent), m_hover(this)
{
    setMouseTracking(true);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_palette = MapStyle::palette();
}

void TreemapCanvas::setScene(Scene scene)
{
    m_scene = std::move(scene);
    ++m_sceneGeneration;
    m_palette = MapStyle::palette();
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
    m_grid = TreemapHitGrid(m_placements, width(), height());
    m_hover.clear();
}

const std::vector<TreemapLayout::Placement>& TreemapCanvas::placements()
{
    ensureLayout();
    return m_placements;
}

const TreemapItem* TreemapCanvas::itemAt(const QPointF& point)
{
    ensureLayout();
    const int k = m_grid.at(point.x(), point.y());
    return k < 0 ? nullptr : &m_scene.items[m_placements[static_cast<size_t>(k)].index];
}

std::optional<QString> TreemapCanvas::hoveredID() const
{
    if (m_hover.hovered() < 0 || static_cast<size_t>(m_hover.hovered()) >= m_placements.size())
        return std::nullopt;
    return m_scene.items[m_placements[static_cast<size_t>(m_hover.hovered())].index].id;
}

void TreemapCanvas::paintTile(QPainter& p, const TreemapLayout::Placement& placement, double emphasis) const
{
    const TreemapItem& item = m_scene.items[placement.index];
    const QColor base = m_palette[m_colorIndex[placement.index]];
    const QRectF r(placement.x + 1, placement.y + 1, std::max(placement.width - 2, 1.0), std::max(placement.height - 2, 1.0));
    QColor fill = emphasis > 0 ? MapStyle::brightened(base, 0.12 * emphasis) : base;
    fill.setAlphaF(static_cast<float>(0.88 + 0.12 * emphasis));
    if (r.width() < 4 || r.height() < 4) {
        // Too small for corners, a gradient or text to show.
        p.fillRect(r, fill);
        return;
    }
    const double radius = std::min({5.0, r.width() / 2, r.height() / 2});
    QPainterPath outline;
    outline.addRoundedRect(r, radius, radius);
    p.fillPath(outline, fill);
    QLinearGradient sheen(r.topLeft(), r.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, 36));
    sheen.setColorAt(0.45, QColor(255, 255, 255, 0));
    p.fillPath(outline, sheen);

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
    p.setClipPath(outline, Qt::IntersectClip);
    if (text.label) {
        const QFont labelFont = Typography::systemFont(text.labelPoints, QFont::DemiBold);
        const QFont bytesFont = Typography::systemFont(text.bytesPoints);
        const double room = r.width() - 12;
        const QString label = m_scene.translateLabels ? MapStyle::dataLabel(item.label) : item.label;
        const QStringList lines = MapStyle::wrapped(label, labelFont, room, text.labelLines);
        const QString bytes = QFontMetrics(bytesFont).elidedText(UiText::bytes(static_cast<qint64>(item.value)), Qt::ElideRight,
                                                                 static_cast<int>(room));
        const double labelLine = QFontMetrics(labelFont).height();
        const double bytesLine = QFontMetrics(bytesFont).height();
        const double block = lines.size() * labelLine + 2 + bytesLine;
        double y = r.center().y() - block / 2;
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
        y += 2;
        draw(bytes, bytesFont, bytesLine, 0.85);
    }
    if (badge) {
        const QFont font = Typography::systemFont(9, QFont::DemiBold);
        const QFontMetrics fm(font);
        const double w = fm.horizontalAdvance(badge->text) + 10;
        const double h = fm.height() + 4;
        const QRectF capsule(r.right() - 5 - w, r.top() + 5, w, h);
        QColor tint = Design::color(badge->attention ? R::warning : R::signalDeep);
        tint.setAlphaF(0.85f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(capsule, h / 2, h / 2);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(capsule, Qt::AlignCenter, badge->text);
    }
    p.restore();
}

void TreemapCanvas::renderCache()
{
    ensureLayout();
    const qreal ratio = devicePixelRatioF();
    const CacheKey key{m_sceneGeneration, size(), ratio, MapStyle::lookKey()};
    if (!m_image.isNull() && key == m_imageKey)
        return;
    m_imageKey = key;
    ++m_cacheRenders;
    if (size().isEmpty()) {
        m_image = QImage();
        return;
    }
    m_image = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(ratio);
    // On the pane's colour, so that the hover can repaint one tile over it exactly.
    m_image.fill(Qt::transparent);
    QPainter p(&m_image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(areaOutline(size()));
    p.fillRect(rect(), Design::color(R::content));
    for (const auto& placement : m_placements)
        if (placement.width * placement.height >= AnalyzeModel::kSmallestDrawnArea)
            paintTile(p, placement, 0);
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
        const QRectF r(placement.x + 1, placement.y + 1, std::max(placement.width - 2, 1.0), std::max(placement.height - 2, 1.0));
        p.fillRect(r, Design::color(R::content));
        paintTile(p, placement, emphasis);
    };
    overlay(m_hover.fadingOut(), 1 - m_hover.progress());
    overlay(m_hover.hovered(), m_hover.progress());
}

void TreemapCanvas::resizeEvent(QResizeEvent* event)
{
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
    setHovered(-1);
    QWidget::leaveEvent(event);
}

void TreemapCanvas::mousePressEvent(QMouseEvent* event)
{
    ensureLayout();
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
