/*
 * Draws a ring chart in two layers: a cached image of all arcs, texts and the hub at rest, and
 * over it the slices that are gaining or losing the hover look. A new scene raises a generation
 * number, which makes the next paint rebuild the image. Pointer and keyboard move one shared
 * current slice, and taps and menu requests leave as signals that carry an index into the current
 * scene. Painting and hit tests both derive their geometry from the widget's present size, so they
 * agree after a resize.
 */
#include "ui/map/SunburstChart.h"

#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/map/MapStyle.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace drovenkel {

using R = DKColorRole;

namespace {

// Turns radians into degrees: pi / 2 becomes 90.
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

QPointF centreOf(const QSizeF& size)
{
    return {size.width() / 2, size.height() / 2};
}

} // namespace

SunburstChart::SunburstChart(QWidget* parent) : QWidget(parent), m_hover(this)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("dkDrawsOwnFocusRing", true); // around the current slice
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_palette = MapStyle::palette();
}

// Slice indexes are only good for one scene, so the hovered and the pressed slice are dropped
// together with the old list. A button released after the swap then cannot tap a slice of the new
// one.
void SunburstChart::setScene(Scene scene)
{
    m_scene = std::move(scene);
    // renderCache compares this number, so a new scene of the same size and look still gets a new
    // image.
    ++m_generation;
    m_palette = MapStyle::palette();
    m_hover.clear();
    m_pressed = -1;
    update();
}

// Runs along the outer arc, back along the inner one, and closes with the straight side at the
// start angle. A slice from -pi/2 to 0 gets a start of 90 and a sweep of -90, which in Qt's terms
// is 12 o'clock to 3 o'clock, clockwise.
QPainterPath SunburstChart::arcPath(const SunburstSlice& slice, const QSizeF& size)
{
    const double radius = AnalyzeModel::sunburstGeometry(size.width(), size.height()).radius;
    const QPointF c = centreOf(size);
    const double outer = slice.outerFraction * radius;
    const double inner = slice.innerFraction * radius;
    // Qt's angles run counter-clockwise in degrees; ours run clockwise on screen in radians.
    const double start = -slice.startAngle * kDegrees;
    const double sweep = -slice.sweepAngle() * kDegrees;
    QPainterPath path;
    path.arcMoveTo(QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer), start);
    path.arcTo(QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer), start, sweep);
    // arcTo first draws a line from the current point to where its arc begins, which makes the
    // side at the slice's end angle.
    path.arcTo(QRectF(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner), start + sweep, -sweep);
    path.closeSubpath();
    return path;
}

int SunburstChart::sliceAt(const QPointF& point) const
{
    // The model works with offsets from the centre, so the widget's coordinates are shifted first.
    const QPointF c = centreOf(size());
    const double radius = AnalyzeModel::sunburstGeometry(width(), height()).radius;
    return AnalyzeModel::sliceAt(m_scene.slices, point.x() - c.x(), point.y() - c.y(), radius);
}

bool SunburstChart::hubAt(const QPointF& point) const
{
    // An empty scene paints no hub, so there must be none to hit either.
    if (m_scene.slices.empty())
        return false;
    const QPointF c = centreOf(size());
    const double radius = AnalyzeModel::sunburstGeometry(width(), height()).radius;
    return AnalyzeModel::hubContains(point.x() - c.x(), point.y() - c.y(), radius);
}

std::optional<QString> SunburstChart::hoveredID() const
{
    if (m_hover.hovered() < 0 || static_cast<size_t>(m_hover.hovered()) >= m_scene.slices.size())
        return std::nullopt;
    return m_scene.slices[static_cast<size_t>(m_hover.hovered())].id;
}

// The colour goes by source, so the categories of a drilled source share its palette entry. The
// index must stay within the ten entries, as the array does not check it.
QColor SunburstChart::sliceColor(const SunburstSlice& slice) const
{
    return m_palette[static_cast<size_t>(AnalyzeModel::paletteIndex(slice.sourceID))];
}

void SunburstChart::paintArc(QPainter& p, size_t k, double emphasis) const
{
    const SunburstSlice& slice = m_scene.slices[k];
    const QColor base = sliceColor(slice);
    QColor fill = base;
    if (slice.isDimmed) {
        // A dimmed slice keeps its look under the pointer.
        fill.setAlphaF(0.2f);
    } else {
        if (emphasis > 0)
            fill = MapStyle::brightened(base, 0.1 * emphasis);
        // Emphasis runs from 0 at rest to 1 under the pointer. At 0.5 the colour is brightened by
        // 0.05 and its opacity is 0.88 + 0.06 = 0.94.
        fill.setAlphaF(static_cast<float>(0.88 + 0.12 * emphasis));
    }
    p.fillPath(arcPath(slice, size()), fill);
}

void SunburstChart::paintTexts(QPainter& p, size_t k) const
{
    const SunburstSlice& slice = m_scene.slices[k];
    if (slice.isDimmed)
        return;
    const auto g = AnalyzeModel::sunburstGeometry(width(), height());
    const QPointF c = centreOf(size());
    const double mid = slice.midAngle();
    const double sweep = slice.sweepAngle();
    // Screen y grows downwards, so growing angles turn clockwise: -pi/2 gives (0, -1), straight
    // up.
    const QPointF direction(std::cos(mid), std::sin(mid));
    // Stays null when no label is drawn, and the badge below then keeps its own place.
    QRectF labelBox;
    if (const auto points = AnalyzeModel::sliceLabelPoints(sweep)) {
        const QFont font = Typography::scaledSystemFont(*points, QFont::DemiBold);
        const QFontMetricsF fm(font);
        // Shortened to the room across the middle of its ring, so that it stays on its arc.
        const double room = std::max(0.0, AnalyzeModel::labelRoom(slice, g.radius) - 6);
        const QString text = fm.elidedText(MapStyle::dataLabel(slice.label), Qt::ElideRight, room);
        if (!text.isEmpty()) {
            // Halfway between the ring's two edges: fractions of 0.4 and 0.6 put the label's
            // centre at half the radius.
            const QPointF at = c + direction * (g.radius * (slice.innerFraction + slice.outerFraction) / 2);
            const double w = fm.horizontalAdvance(text) + 2;
            labelBox = QRectF(at.x() - w / 2, at.y() - fm.height() / 2, w, fm.height());
            p.setFont(font);
            // A black copy at a quarter of full opacity, one unit lower, gives the white text an
            // edge on light arcs.
            p.setPen(QColor(0, 0, 0, 64));
            p.drawText(labelBox.translated(0, 1), Qt::AlignCenter, text);
            p.setPen(Qt::white);
            p.drawText(labelBox, Qt::AlignCenter, text);
        }
    }
    if (m_scene.badges.isEmpty() || !AnalyzeModel::sliceShowsBadge(sweep))
        return;
    const auto it = m_scene.badges.constFind(slice.id);
    if (it == m_scene.badges.constEnd())
        return;
    const auto badge = AnalyzeModel::changeBadge(&*it, UiText::locale());
    if (!badge)
        return;
    const QFont font = Typography::scaledSystemFont(8, QFont::Bold);
    const QFontMetricsF fm(font);
    // Near the slice's outer edge, but measured from the chart's centre: a radius of 200 and an
    // outer fraction of 1 put the badge 164 out.
    const QPointF at = c + direction * (g.radius * slice.outerFraction * 0.82);
    const double w = fm.horizontalAdvance(badge->text) + 8;
    const double h = fm.height() + 2;
    QRectF capsule(at.x() - w / 2, at.y() - h / 2, w, h);
    // Under the label rather than over it, and on a capsule of its tint, so both stay legible.
    if (!labelBox.isNull() && capsule.intersects(labelBox))
        capsule.moveTop(labelBox.bottom() + 1);
    QColor tint = Design::color(badge->attention ? R::warning : R::signalDeep);
    tint.setAlphaF(0.85f);
    MapStyle::paintBadge(p, capsule, badge->text, font, tint);
}

// Title, total and arrow are centred as one block, so its height has to be known before the first
// line is drawn. The spacing summed up there must match the steps that y takes further down.
void SunburstChart::paintHub(QPainter& p) const
{
    const auto g = AnalyzeModel::sunburstGeometry(width(), height());
    const QPointF c = centreOf(size());
    const double r = g.hubDiameter / 2;
    // A soft shadow, then the disc.
    p.setPen(Qt::NoPen);
    // The discs overlap, so the shadow fades outwards: four layers lie right beside the hub and a
    // single one at the rim.
    for (int i = 4; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 5));
        p.drawEllipse(c, r + i, r + i);
    }
    p.setBrush(Design::color(R::base, 0.95));
    p.drawEllipse(c, r, r);

    const QFont titleFont = Typography::scaledSystemFont(g.hubTitlePoints, QFont::DemiBold);
    const QFont totalFont = Typography::scaledSystemFont(g.hubTotalPoints);
    const QStringList title = MapStyle::wrapped(MapStyle::dataLabel(m_scene.hubTitle), titleFont, g.hubColumnWidth, 2);
    const QString total = QFontMetricsF(totalFont).elidedText(UiText::bytes(m_scene.hubTotal), Qt::ElideRight, g.hubColumnWidth);
    const double titleLine = QFontMetricsF(titleFont).height();
    const double totalLine = QFontMetricsF(totalFont).height();
    const double arrow = m_scene.hubGoesUp ? 9 + 1 : 0;
    // Two title lines of 15, a total of 12 and the arrow make 30 + 3 + 12 + 3 + 10 = 58, so
    // drawing starts 29 above the centre.
    const double block = title.size() * titleLine + 3 + totalLine + (arrow > 0 ? 3 + arrow : 0);
    double y = c.y() - block / 2;
    const double left = c.x() - g.hubColumnWidth / 2;
    p.setFont(titleFont);
    p.setPen(Design::color(R::text));
    for (const QString& line : title) {
        p.drawText(QRectF(left, y, g.hubColumnWidth, titleLine), Qt::AlignCenter, line);
        y += titleLine;
    }
    y += 3;
    p.setFont(totalFont);
    p.setPen(Design::color(R::muted));
    p.drawText(QRectF(left, y, g.hubColumnWidth, totalLine), Qt::AlignCenter, total);
    y += totalLine;
    if (m_scene.hubGoesUp) {
        y += 3 + 1;
        Icons::paint(p, QRectF(c.x() - 4.5, y, 9, 9), IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("arrow.uturn.left")),
                     Design::color(R::signal));
    }
}

void SunburstChart::renderCache()
{
    // The pixel ratio is checked along with the rest because a move to another screen can change
    // it while the widget keeps its size.
    const QString look = MapStyle::lookKey();
    if (!m_image.isNull() && m_imageGeneration == m_generation && m_imageSize == size() && m_imageLook == look
        && m_image.devicePixelRatio() == devicePixelRatioF())
        return;
    m_imageGeneration = m_generation;
    m_imageSize = size();
    m_imageLook = look;
    ++m_cacheRenders;
    // A painter cannot work on an image without pixels, so the image stays null and paintEvent
    // skips it.
    if (size().isEmpty()) {
        m_image = QImage();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Allocated in device pixels, while the ratio set next lets the painting go on in widget
    // coordinates: 600 by 560 at a ratio of 2 takes 1200 by 1120 pixels.
    m_image = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and the gaps between the arcs must let the pane show
    // through.
    m_image.fill(Qt::transparent);
    QPainter p(&m_image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Drawn at rest even if a slice is hovered now, or its hover look would remain in the image
    // after the pointer has left.
    for (size_t k = 0; k < m_scene.slices.size(); ++k)
        paintArc(p, k, 0);
    // The labels lie over every arc, so they come after all of them.
    for (size_t k = 0; k < m_scene.slices.size(); ++k)
        paintTexts(p, k);
    if (!m_scene.slices.empty())
        paintHub(p);
}

void SunburstChart::paintEvent(QPaintEvent*)
{
    renderCache();
    QPainter p(this);
    if (!m_image.isNull())
        p.drawImage(QPointF(0, 0), m_image);
    if (!m_hover.isActive())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    // Either index can be out of range, so that is tested before the slice is read. A dimmed slice
    // looks the same when hovered, and its cached arc can stand.
    const auto overlay = [&](int k, double emphasis) {
        if (k < 0 || static_cast<size_t>(k) >= m_scene.slices.size() || m_scene.slices[static_cast<size_t>(k)].isDimmed)
            return;
        // Clear the arc back to the pane, then draw it and its texts in the hover look.
        const QPainterPath path = arcPath(m_scene.slices[static_cast<size_t>(k)], size());
        p.fillPath(path, Design::color(R::content));
        paintArc(p, static_cast<size_t>(k), emphasis);
        p.save();
        // The clip keeps the repainted texts on the cleared arc. Past its edge the cached texts
        // are still there, and a second coat would darken their shadow.
        p.setClipPath(path);
        paintTexts(p, static_cast<size_t>(k));
        p.restore();
    };
    // One progress value drives both slices in opposite directions: at 0.25 the one left behind
    // has an emphasis of 0.75 and the new one 0.25.
    overlay(m_hover.fadingOut(), 1 - m_hover.progress());
    overlay(m_hover.hovered(), m_hover.progress());
    const int current = m_hover.hovered();
    if (hasFocus() && current >= 0 && static_cast<size_t>(current) < m_scene.slices.size()) {
        // The keyboard's current slice: the focus ring of the design tokens along its outline,
        // with a white line inside it that keeps it visible on arcs of the accent's own hue.
        const QPainterPath path = arcPath(m_scene.slices[static_cast<size_t>(current)], size());
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Design::color(R::accent), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
        // Both pens follow the same path, so (3.5 - 1.2) / 2 = 1.15 of the accent shows on either
        // side of the white.
        p.setPen(QPen(QColor(255, 255, 255, 230), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
}

// The drilled source's own arc is not dimmed, but its categories lie deeper and so win. If it has
// no category slices, the walk consists of that arc alone. An empty scene gives an empty walk.
std::vector<int> SunburstChart::keyboardSlices() const
{
    int depth = -1;
    for (const auto& slice : m_scene.slices)
        if (!slice.isDimmed)
            depth = std::max(depth, slice.depth);
    std::vector<int> out;
    for (size_t k = 0; k < m_scene.slices.size(); ++k)
        if (m_scene.slices[k].depth == depth && !m_scene.slices[k].isDimmed)
            out.push_back(static_cast<int>(k));
    return out;
}

QString SunburstChart::sliceDescription(int k) const
{
    const SunburstSlice& slice = m_scene.slices[static_cast<size_t>(k)];
    return MapStyle::dataLabel(slice.label) + QStringLiteral(" · ") + UiText::bytes(static_cast<qint64>(slice.value));
}

// A current slice that the keyboard can reach is kept; otherwise the walk starts at its first
// slice.
void SunburstChart::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    const auto walk = keyboardSlices();
    if (!walk.empty() && std::find(walk.begin(), walk.end(), m_hover.hovered()) == walk.end())
        setHovered(walk.front()); // the largest
    // The focus ring depends on hasFocus, so a repaint is due even when the current slice stays
    // the same.
    update();
}

void SunburstChart::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void SunburstChart::keyPressEvent(QKeyEvent* event)
{
    const auto walk = keyboardSlices();
    // Qt sets the keypad flag on keypad keys, so that one is let through. Other combinations, such
    // as Alt+Left, go to the base class, which ignores them and so passes them on to the parent
    // widget.
    if (walk.empty() || (event->modifiers() & ~Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const auto at = std::find(walk.begin(), walk.end(), m_hover.hovered());
    // -1 when the current slice is not on the walk, for instance when the pointer rests on an arc
    // of the inner ring.
    const auto position = at == walk.end() ? -1 : static_cast<int>(at - walk.begin());
    const int count = static_cast<int>(walk.size());
    const auto moveTo = [&](int k) {
        const int slice = walk[static_cast<size_t>(k)];
        setHovered(slice);
        setAccessibleDescription(sliceDescription(slice));
        update();
    };
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveTo(position < 0 ? 0 : (position + 1) % count); // clockwise, round the ring
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Adding count first keeps the left side of the modulo from going negative: from 0 among 5
        // slices, (0 + 5 - 1) % 5 is 4, the last one.
        moveTo(position < 0 ? 0 : (position + count - 1) % count);
        return;
    case Qt::Key_Home:
        moveTo(0);
        return;
    case Qt::Key_End:
        moveTo(count - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Without a current slice the key is still consumed, but nothing is tapped.
        if (position >= 0)
            Q_EMIT sliceTapped(walk[static_cast<size_t>(position)]);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Pointer and keyboard both pass through here, so listeners hear of either. The signal goes out
// only when m_hover.set returns true.
void SunburstChart::setHovered(int slice)
{
    if (m_hover.set(slice))
        Q_EMIT hoverChanged(hoveredID());
}

void SunburstChart::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(sliceAt(event->position()));
    // The hand appears only while the hub leads up a level. hubTapped is sent without that test,
    // so its receiver gets it at the top level too.
    setCursor(hubAt(event->position()) && m_scene.hubGoesUp ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SunburstChart::leaveEvent(QEvent* event)
{
    setHovered(-1);
    QWidget::leaveEvent(event);
}

void SunburstChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = sliceAt(event->position());
    m_hubPressed = hubAt(event->position());
}

void SunburstChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int k = sliceAt(event->position());
    const bool hub = hubAt(event->position());
    // Both are copied and cleared before a signal goes out, because a directly connected slot may
    // call setScene while the signal is still running.
    const int pressed = m_pressed;
    const bool hubPressed = m_hubPressed;
    m_pressed = -1;
    m_hubPressed = false;
    // The release must hit the slice that was pressed, so dragging off it before letting go
    // cancels the tap.
    if (k >= 0 && k == pressed)
        Q_EMIT sliceTapped(k);
    else if (hub && hubPressed)
        Q_EMIT hubTapped();
}

void SunburstChart::contextMenuEvent(QContextMenuEvent* event)
{
    const int k = sliceAt(event->pos());
    // Over a gap or the hub there is no slice to offer a menu for.
    if (k >= 0)
        Q_EMIT menuRequested(k, event->globalPos());
}

} // namespace drovenkel
