/*
 * Paints a capsule with a stroked glyph on the left and a text on the right, both in one tint.
 * sizeHint reserves the room that paintEvent fills; the two share the padding constants and the
 * font helper, so a change to the layout in one has to be matched in the other. The tint is kept
 * as a role and resolved to a colour at each paint.
 */
#include "ui/design/TrendBadge.h"

#include "ui/design/Design.h"
#include "ui/design/Typography.h"

#include <QPainter>
#include <QPainterPath>

namespace drovenkel {

namespace {
constexpr qreal kPadX = 7;
constexpr qreal kPadY = 3;
constexpr qreal kGlyph = 10;
constexpr qreal kSpacing = 4;

QFont trendBadgeFont() { return Typography::systemFont(10, QFont::DemiBold); }
} // namespace

TrendBadge::TrendBadge(Trend trend, QString text, QWidget* parent) : TrendBadge(trend, std::move(text), defaultTint(trend), parent) {}

TrendBadge::TrendBadge(Trend trend, QString text, DKColorRole tint, QWidget* parent)
    : QWidget(parent), m_trend(trend), m_text(std::move(text)), m_tint(tint)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

DKColorRole TrendBadge::defaultTint(Trend trend)
{
    switch (trend) {
    case Trend::growing: return DKColorRole::warning;
    case Trend::stable: return DKColorRole::muted;
    case Trend::shrinking: return DKColorRole::success;
    }
    return DKColorRole::muted;
}

QSize TrendBadge::sizeHint() const
{
    const QFontMetricsF fm(trendBadgeFont());
    // Rounded up so that a fractional width does not cut the text: an advance of 30.2 gives 14 +
    // 10 + 4 + 30.2 = 58.2, so 59.
    return {int(std::ceil(2 * kPadX + kGlyph + kSpacing + fm.horizontalAdvance(m_text))),
            int(std::ceil(2 * kPadY + std::max(fm.height(), kGlyph)))};
}

void TrendBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QColor tint = Design::color(m_tint);
    p.setPen(Qt::NoPen);
    p.setBrush(Design::color(m_tint, 0.10));
    // A radius of half the height turns the short sides into half circles.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);

    // The arrow, drawn so that it needs no icon file.
    const QRectF g(kPadX, (r.height() - kGlyph) / 2, kGlyph, kGlyph);
    QPen pen(tint, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal in = 1.5;
    switch (m_trend) {
    case Trend::growing:
    case Trend::shrinking: {
        const bool up = m_trend == Trend::growing;
        // y grows downwards, so the rising arrow starts at the bottom. In a badge 18 high the
        // glyph box spans y 4 to 14, and the line runs from (8.5, 12.5) to (15.5, 5.5).
        const QPointF from(g.left() + in, up ? g.bottom() - in : g.top() + in);
        const QPointF to(g.right() - in, up ? g.top() + in : g.bottom() - in);
        p.drawLine(from, to);
        QPainterPath head;
        head.moveTo(to.x() - 4.5, to.y());
        head.lineTo(to);
        head.lineTo(to.x(), up ? to.y() + 4.5 : to.y() - 4.5);
        p.drawPath(head);
        break;
    }
    case Trend::stable:
        p.drawLine(QPointF(g.left() + in, g.center().y() - 2), QPointF(g.right() - in, g.center().y() - 2));
        p.drawLine(QPointF(g.left() + in, g.center().y() + 2), QPointF(g.right() - in, g.center().y() + 2));
        break;
    }
    p.setFont(trendBadgeFont());
    p.setPen(tint);
    p.drawText(QRectF(g.right() + kSpacing, 0, r.width() - g.right() - kSpacing - kPadX + 1, r.height()),
               Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

} // namespace drovenkel
