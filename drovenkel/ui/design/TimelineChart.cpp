/*
 * Plots dated values as lines and areas with axes, rules, a selection and a hover read-out.
 * Setters that affect the axes or lines go through invalidate(), which drops the cached image and
 * recomputes the scales at once; the next paint rebuilds the image and lays the overlay on top.
 * Mouse and keyboard input in date mode is only reported by signal, and the marked point moves
 * when the owner calls setSelectedPoint(). In range mode the widget stores the finished span
 * itself before it reports it.
 */
#include "ui/design/TimelineChart.h"

#include "l10n/L10n.h"
#include "platform/Date.h"
#include "ui/design/ChartScale.h"
#include "ui/design/Design.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace drovenkel {

using R = DKColorRole;

namespace {
constexpr double kDay = 86400;
constexpr qreal kTop = 16;    // room for a rule's caption
constexpr qreal kRight = 10;
// The diameter of a dot, and also the least average spacing at which dots are drawn.
constexpr qreal kPointSize = 6;
// The diameter of the chosen point's dot, and also how far lines and dots may paint beyond the
// plot.
constexpr qreal kSelectedSize = 10;

QString dayAndMonth(double seconds)
{
    return L10n::dayAndMonth(Date::fromSecondsSinceReference(seconds), UiText::locale());
}

// Shared by computeScales() and paintBase(), so that the left margin is measured in the font the
// labels are drawn with.
QFont axisFont() { return Typography::brandMono(10); }
} // namespace

TimelineChart::TimelineChart(QWidget* parent)
    : QWidget(parent)
    , m_valueFormat([](double v) {
        // Cuts the fraction off, so anything between -1 and 1 reads "0" without a unit.
        const qint64 bytes = qint64(std::trunc(v));
        return bytes == 0 ? QStringLiteral("0") : UiText::bytes(bytes);
    })
    , m_dateFormat(dayAndMonth)
    , m_readOutDateFormat([](double s) { return L10n::mediumDate(Date::fromSecondsSinceReference(s), UiText::locale()); })
{
    setMinimumHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(180);
    // Without tracking, move events come only while a button is held, and the read-out could not
    // follow a hovering pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("dkDrawsOwnFocusRing", true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Keeps the series for drawing and a flat list of all their points for searching. The selection
// and the marked span survive; the hovered point is dropped, since it may no longer exist.
void TimelineChart::setSeries(std::vector<TimelineSeries> series)
{
    m_series = std::move(series);
    m_points.clear();
    for (const auto& s : m_series)
        m_points.insert(m_points.end(), s.points.begin(), s.points.end());
    // Series may overlap in time, so the joined list needs sorting by date; the stable sort keeps
    // points of equal date in series order. computeScales() relies on the first and last entries
    // being the extremes.
    std::stable_sort(m_points.begin(), m_points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    m_pointDates.clear();
    m_pointDates.reserve(m_points.size());
    m_lowestValue = m_points.empty() ? 0 : m_points.front().y();
    m_highestValue = m_lowestValue;
    for (const auto& p : m_points) {
        // Entry i here is the date of m_points[i]; an index found in one list is used in the
        // other.
        m_pointDates.push_back(p.x());
        m_lowestValue = std::min(m_lowestValue, p.y());
        m_highestValue = std::max(m_highestValue, p.y());
    }
    m_hovered.reset();
    invalidate();
}

void TimelineChart::setRules(std::vector<TimelineRule> rules)
{
    m_rules = std::move(rules);
    invalidate();
}

void TimelineChart::setSelectedPoint(std::optional<QPointF> point)
{
    // Only a selection beyond the points (now or before) moves the scales.
    const bool rescale = isBeyondPoints(m_selected) || isBeyondPoints(point);
    // Assigned only after both tests, as the first needs the old selection. With points dated 100
    // to 200, moving the selection from 250 back to 150 must shrink the axis again.
    m_selected = point;
    if (rescale)
        invalidate();
    else
        update();
}

bool TimelineChart::isBeyondPoints(const std::optional<QPointF>& point) const
{
    // Without points the answer is no, because computeScales() then ignores the selection too.
    return point && !m_points.empty()
           && (point->x() < m_pointDates.front() || point->x() > m_pointDates.back() || point->y() < m_lowestValue
               || point->y() > m_highestValue);
}

void TimelineChart::setSelectedRange(std::optional<std::pair<double, double>> range)
{
    // The span is part of the overlay, so the cached image stays valid; parts outside the axis are
    // cut when it is painted.
    m_range = range;
    update();
}

void TimelineChart::setHoverReadOut(bool on)
{
    m_readOut = on;
    if (!on)
        m_hovered.reset();
    update();
}

void TimelineChart::setIncludesZero(bool on)
{
    // From the first call on, this choice replaces the default that depends on areas.
    m_includesZero = on;
    invalidate();
}

// The function must be callable, as the invalidate() below already uses it to label the axis. It
// also lowers the smallest axis step from 1000 to 1.
void TimelineChart::setValueFormatter(std::function<QString(double)> format)
{
    m_valueFormat = std::move(format);
    m_customValueFormat = true;
    invalidate();
}

void TimelineChart::setDateFormatter(std::function<QString(double)> format)
{
    m_dateFormat = std::move(format);
    invalidate();
}

void TimelineChart::setReadOutDateFormatter(std::function<QString(double)> format) { m_readOutDateFormat = std::move(format); }

std::vector<QPointF> TimelineChart::allPoints() const { return m_points; }

QRectF TimelineChart::plotArea() const { return m_plot; }

void TimelineChart::invalidate()
{
    m_base = QImage();
    // Done now rather than at the next paint, so that xForDate(), dateAt() and the axis labels
    // match the new data as soon as a setter returns.
    computeScales();
    update();
}

// Works in a fixed order: data range, then ticks, then labels, then the plot rectangle, whose left
// edge depends on the widest label.
void TimelineChart::computeScales()
{
    if (m_points.empty()) {
        // An empty chart still gets axes: the last seven days and values from 0 to 1.
        const double now = Date::now().secondsSinceReferenceDate();
        m_x0 = now - 7 * kDay;
        m_x1 = now;
        m_y0 = 0;
        m_y1 = 1;
    } else {
        m_x0 = m_points.front().x();
        m_x1 = m_points.back().x();
        double low = m_lowestValue;
        double high = m_highestValue;
        // A selection made before the points changed stays on the plot.
        if (m_selected) {
            m_x0 = std::min(m_x0, m_selected->x());
            m_x1 = std::max(m_x1, m_selected->x());
            low = std::min(low, m_selected->y());
            high = std::max(high, m_selected->y());
        }
        // xForDate() divides by this span. A single point at t gets the axis t - 86400 to t +
        // 86400 and so sits in the middle.
        if (m_x1 - m_x0 < 1) {
            m_x0 -= kDay;
            m_x1 += kDay;
        }
        // An area stands on zero; lines use the span of their values unless told otherwise.
        const bool zero = m_includesZero.value_or(
            std::any_of(m_series.begin(), m_series.end(), [](const TimelineSeries& s) { return s.area; }));
        // With zero included, values from 300 to 900 give 0 to 900, and values from -80 to -20
        // give -80 to 0. Without it the range is exactly that of the values.
        m_y0 = zero ? std::min(0.0, low) : low;
        m_y1 = std::max(high, zero ? 0.0 : low);
    }
    // Byte labels step by a kilobyte at the least ("0", "1 KB"); other labels by one.
    m_yTicks = ChartScale::valueTicks(m_y0, m_y1, 4, m_customValueFormat ? 1.0 : 1000.0);
    // Only ever widens the range, so the outer marks lie on the plot: values 120 to 380 with marks
    // from 100 to 400 give an axis from 100 to 400.
    if (!m_yTicks.empty()) {
        m_y0 = std::min(m_y0, m_yTicks.front());
        m_y1 = std::max(m_y1, m_yTicks.back());
    }
    m_xTicks = ChartScale::dateTicks(m_x0, m_x1, 5);

    m_yLabels.clear();
    if (m_customValueFormat) {
        for (double v : m_yTicks)
            m_yLabels << m_valueFormat(v);
    } else {
        m_yLabels = ChartScale::byteAxisLabels(m_yTicks, UiText::locale());
    }

    const QFontMetricsF fm(axisFont());
    qreal labelWidth = 0;
    for (const QString& label : std::as_const(m_yLabels))
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(label));
    // With labels 40 wide and a text height of 14, a 480 by 180 widget gets a plot at (50, 16) of
    // 420 by 142. The floor of 10 keeps width and height above zero in a tiny widget, which
    // dateAt() needs for its division.
    m_plot = QRectF(labelWidth + 10, kTop, std::max<qreal>(width() - labelWidth - 10 - kRight, 10),
                    std::max<qreal>(height() - kTop - fm.height() - 8, 10));
}

// Linear and not clamped: a date off the axis lands outside the plot, and callers that mind must
// check. On a plot from 50 to 470 the middle date falls on 260.
double TimelineChart::xForDate(double date) const
{
    return m_plot.left() + (date - m_x0) / (m_x1 - m_x0) * m_plot.width();
}

double TimelineChart::yForValue(double value) const
{
    const double span = m_y1 - m_y0;
    // Widget y grows downwards, hence the subtraction. With an axis from 0 to 1000 and a plot from
    // 16 to 158, the value 250 lies at 158 - 35.5 = 122.5. If all values are equal and the axis
    // has no height, they sit halfway up.
    return m_plot.bottom() - (span > 0 ? (value - m_y0) / span : 0.5) * m_plot.height();
}

// The inverse of xForDate(), also unclamped, so a pointer beside the plot gives a date beyond the
// axis. Before the first layout the plot is empty and there is no date.
std::optional<double> TimelineChart::dateAt(double widgetX) const
{
    if (m_plot.width() <= 0)
        return std::nullopt;
    return m_x0 + (widgetX - m_plot.left()) / m_plot.width() * (m_x1 - m_x0);
}

QString TimelineChart::readOutText() const
{
    if (!m_hovered)
        return {};
    return m_readOutDateFormat(m_hovered->x()) + QStringLiteral("  ") + m_valueFormat(m_hovered->y());
}

void TimelineChart::resizeEvent(QResizeEvent*) { invalidate(); }

void TimelineChart::changeEvent(QEvent* event)
{
    // Theme, palette and font changes redraw the cached layer in the new colours.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        invalidate();
    QWidget::changeEvent(event);
}

void TimelineChart::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    // The image is in device pixels: 480 by 180 at a ratio of 2 is 960 by 360. Comparing sizes
    // also catches a move to a screen with another ratio, which need not come with an
    // invalidate().
    if (m_base.isNull() || m_base.size() != size() * dpr) {
        m_base = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        m_base.setDevicePixelRatio(dpr);
        // A new QImage holds undefined pixels, so it must be cleared before painting with
        // transparency.
        m_base.fill(Qt::transparent);
        QPainter bp(&m_base);
        paintBase(bp);
    }
    QPainter p(this);
    p.drawImage(0, 0, m_base);
    paintOverlay(p);
}

// Paints from back to front: grid and labels, then rules, then the series over both.
void TimelineChart::paintBase(QPainter& p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF fm(axisFont());
    p.setFont(axisFont());
    const QColor grid = Design::color(R::divider);
    const QColor label = Design::color(R::muted);
    for (size_t i = 0; i < m_yTicks.size(); ++i) {
        // Puts the one pixel line on the centre of a pixel row; on a whole coordinate antialiasing
        // would smear it over two rows.
        const qreal y = std::round(yForValue(m_yTicks[i])) + 0.5;
        p.setPen(QPen(grid, 1));
        p.drawLine(QPointF(m_plot.left(), y), QPointF(m_plot.right(), y));
        p.setPen(label);
        const QString text = i < size_t(m_yLabels.size()) ? m_yLabels[qsizetype(i)] : QString();
        p.drawText(QRectF(0, y - fm.height() / 2, m_plot.left() - 8, fm.height()), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    // Far enough left that the first label is never skipped.
    qreal lastLabelRight = -1e9;
    for (double t : m_xTicks) {
        const qreal x = std::round(xForDate(t)) + 0.5;
        p.setPen(QPen(grid, 1, Qt::DotLine));
        p.drawLine(QPointF(x, m_plot.top()), QPointF(x, m_plot.bottom()));
        const QString text = m_dateFormat(t);
        const qreal w = fm.horizontalAdvance(text);
        // Centres the label on its grid line but slides it inwards at the widget's edges. A 40
        // wide label at x 60 covers 40 to 80, so the next one is drawn only if it starts at 86 or
        // later; its grid line is drawn either way.
        const qreal left = std::clamp(x - w / 2, 0.0, width() - w);
        if (left < lastLabelRight + 6)
            continue; // labels never overlap
        p.setPen(label);
        p.drawText(QPointF(left, m_plot.bottom() + 6 + fm.ascent()), text);
        lastLabelRight = left + w;
    }
    for (const auto& rule : m_rules) {
        const qreal x = xForDate(rule.x);
        // Rules do not stretch the date axis, so one outside it is left out; the half pixel
        // tolerates rounding for a rule right at the edge.
        if (x < m_plot.left() - 0.5 || x > m_plot.right() + 0.5)
            continue;
        QPen pen(Design::color(rule.color, rule.opacity), 1);
        if (rule.dashed)
            pen.setDashPattern({4, 3});
        p.setPen(pen);
        p.drawLine(QPointF(x, m_plot.top()), QPointF(x, m_plot.bottom()));
        if (!rule.annotation.isEmpty()) {
            p.setFont(Typography::brandMono(9));
            p.setPen(Design::color(R::muted));
            p.drawText(QPointF(x + 4, m_plot.top() - 4), rule.annotation);
            p.setFont(axisFont());
        }
    }
    p.save();
    // The margin keeps strokes and dots at the rim of the plot whole.
    p.setClipRect(m_plot.adjusted(-kSelectedSize, -kSelectedSize, kSelectedSize, kSelectedSize));
    for (const auto& s : m_series) {
        if (s.points.empty())
            continue;
        QPainterPath line;
        // Follows the series' own order, not the sorted list, so its points must come in date
        // order.
        line.moveTo(xForDate(s.points.front().x()), yForValue(s.points.front().y()));
        for (size_t i = 1; i < s.points.size(); ++i)
            line.lineTo(xForDate(s.points[i].x()), yForValue(s.points[i].y()));
        if (s.area && s.points.size() > 1) {
            QPainterPath area = line;
            // The fill ends at zero when the axis reaches below it, else at the bottom of the
            // plot: an axis from -50 to 100 fills to 0, one from 200 to 400 fills to 200.
            const qreal base = yForValue(std::max(m_y0, 0.0));
            area.lineTo(xForDate(s.points.back().x()), base);
            area.lineTo(xForDate(s.points.front().x()), base);
            area.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(Design::color(s.color, s.areaOpacity));
            p.drawPath(area);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Design::color(s.color, s.opacity), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(line);
        if (s.showsPoints) {
            p.setPen(Qt::NoPen);
            p.setBrush(Design::color(s.color, s.opacity));
            // Dots closer than their size would only blur the line.
            const qreal spacing = s.points.size() > 1 ? m_plot.width() / qreal(s.points.size()) : kPointSize;
            if (spacing >= kPointSize)
                for (const auto& pt : s.points)
                    p.drawEllipse(QPointF(xForDate(pt.x()), yForValue(pt.y())), kPointSize / 2, kPointSize / 2);
        }
    }
    p.restore();
}

void TimelineChart::paintOverlay(QPainter& p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
        p.setPen(QPen(Design::color(R::signal), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    // Takes the two dates in either order, since a drag may run leftwards, and cuts the band to
    // the plot.
    const auto band = [&](double a, double b) {
        const qreal x0 = std::clamp<qreal>(xForDate(std::min(a, b)), m_plot.left(), m_plot.right());
        const qreal x1 = std::clamp<qreal>(xForDate(std::max(a, b)), m_plot.left(), m_plot.right());
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::accent, 0.12));
        p.drawRect(QRectF(x0, m_plot.top(), x1 - x0, m_plot.height()));
    };
    // A drag in progress hides the stored span until it is released.
    if (m_dragStart && m_dragNow)
        band(*m_dragStart, *m_dragNow);
    else if (m_range)
        band(m_range->first, m_range->second);
    if (m_selected) {
        const QPointF at(xForDate(m_selected->x()), yForValue(m_selected->y()));
        p.setPen(QPen(Design::color(R::accent, 0.2), 1));
        p.drawLine(QPointF(at.x(), m_plot.top()), QPointF(at.x(), m_plot.bottom()));
        p.setPen(QPen(Design::color(R::content), 2));
        p.setBrush(Design::color(R::accent));
        p.drawEllipse(at, kSelectedSize / 2, kSelectedSize / 2);
    }
    if (m_hovered) {
        const QPointF at(xForDate(m_hovered->x()), yForValue(m_hovered->y()));
        p.setPen(QPen(Design::color(R::muted, 0.5), 1, Qt::DashLine));
        p.drawLine(QPointF(at.x(), m_plot.top()), QPointF(at.x(), m_plot.bottom()));
        p.setPen(QPen(Design::color(R::text), 1.5));
        p.setBrush(Design::color(R::panel));
        p.drawEllipse(at, 4, 4);
        const QString text = readOutText();
        const QFont font = Typography::brandMono(10);
        const QFontMetricsF fm(font);
        const QSizeF box(fm.horizontalAdvance(text) + 16, fm.height() + 8);
        qreal left = at.x() + 10;
        // Flips the box to the left of the point when it would run off the right edge: at x 400 in
        // a 480 wide widget, a 100 wide box would end at 510, so it starts at 290 instead.
        if (left + box.width() > width())
            left = at.x() - 10 - box.width();
        const QRectF r(std::max<qreal>(left, 0), m_plot.top(), box.width(), box.height());
        p.setPen(QPen(Design::color(R::divider), 1));
        p.setBrush(Design::color(R::panel));
        p.drawRoundedRect(r, 6, 6);
        p.setFont(font);
        p.setPen(Design::color(R::text));
        p.drawText(r, Qt::AlignCenter, text);
    }
}

// Steps from the point nearest to the selection, which itself need not be a point. With no
// selection, Left starts at the last point and Right at the first; both stop at the ends. The
// selection stays put until the owner answers the signal, so without that a repeated key reports
// the same date.
void TimelineChart::keyPressEvent(QKeyEvent* event)
{
    if (m_points.empty() || m_dragMode != DragMode::pickDate)
        return QWidget::keyPressEvent(event);
    std::optional<size_t> at;
    if (m_selected)
        at = ChartScale::nearestIndex(m_pointDates, m_selected->x());
    size_t next = 0;
    switch (event->key()) {
    case Qt::Key_Left: next = at ? (*at > 0 ? *at - 1 : 0) : m_points.size() - 1; break;
    case Qt::Key_Right: next = at ? std::min(*at + 1, m_points.size() - 1) : 0; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = m_points.size() - 1; break;
    default: return QWidget::keyPressEvent(event);
    }
    Q_EMIT dateDragged(m_points[next].x());
}

void TimelineChart::focusInEvent(QFocusEvent* event)
{
    // The focus ring belongs to the overlay, so a plain repaint is enough.
    update();
    QWidget::focusInEvent(event);
}

void TimelineChart::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

// Picks the point by date alone; the pointer's height plays no part. Repaints only when the point
// changes, so small moves near the same point cost no painting.
void TimelineChart::updateHover(double widgetX)
{
    std::optional<QPointF> now;
    if (m_readOut && !m_points.empty()) {
        if (const auto date = dateAt(widgetX))
            if (const auto i = ChartScale::nearestIndex(m_pointDates, *date))
                now = m_points[*i];
    }
    if (now != m_hovered) {
        m_hovered = now;
        update();
    }
}

void TimelineChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const auto date = dateAt(event->position().x());
    if (!date)
        return;
    if (m_dragMode == DragMode::selectRange) {
        // Both ends start equal, so a press without movement is later recognised as a click.
        m_dragStart = *date;
        m_dragNow = *date;
        update();
    } else {
        Q_EMIT dateDragged(*date);
    }
}

void TimelineChart::mouseMoveEvent(QMouseEvent* event)
{
    updateHover(event->position().x());
    // Moves carry no single button, so the held ones are asked for; the hover above is updated
    // whether or not one is down.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const auto date = dateAt(event->position().x());
    if (!date)
        return;
    if (m_dragMode == DragMode::selectRange) {
        // Ignores a drag whose press did not start a span here.
        if (m_dragStart) {
            m_dragNow = *date;
            update();
        }
    } else {
        Q_EMIT dateDragged(*date);
    }
}

void TimelineChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_dragMode != DragMode::selectRange || !m_dragStart)
        return QWidget::mouseReleaseEvent(event);
    const double a = *m_dragStart;
    const double b = m_dragNow.value_or(a);
    // Ends the drag before anything is reported, so the overlay goes back to showing the stored
    // span.
    m_dragStart.reset();
    m_dragNow.reset();
    // Cuts the span to the axis. With an axis from 0 to 1000, a drag from 990 to 1200 gives 990 to
    // 1000; one from 1100 to 1200 gives a negative length and counts as a clear.
    const double from = std::max(std::min(a, b), m_x0);
    const double to = std::min(std::max(a, b), m_x1);
    // A click without a drag clears the span.
    m_range = to - from > 0 && std::abs(xForDate(b) - xForDate(a)) >= 3 ? std::optional(std::pair(from, to)) : std::nullopt;
    update();
    // The new span is stored before the signal, so a slot that reads selectedRange() already sees
    // it.
    if (m_range)
        Q_EMIT rangeSelected(m_range->first, m_range->second);
    else
        Q_EMIT rangeCleared();
}

void TimelineChart::leaveEvent(QEvent*)
{
    if (m_hovered) {
        m_hovered.reset();
        update();
    }
}

} // namespace drovenkel
