/*
 * Paints a fixed-size capsule around a short text. The colours are looked up from the tone at each
 * paint, while the size follows from the text and the font set in the constructor.
 */
#include "ui/design/DKBadge.h"

#include "ui/design/Design.h"
#include "ui/design/Typography.h"

#include <QPainter>
#include <QPainterPath>

namespace drovenkel {

DKBadge::DKBadge(QString text, DKBadgeTone tone, bool outlined, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_tone(tone), m_outlined(outlined)
{
    setFont(Typography::brandCaption(11, QFont::DemiBold));
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor DKBadge::textColor() const
{
    return Design::color(toneRole(m_tone));
}

QColor DKBadge::fillColor() const
{
    return m_outlined ? QColor(Qt::transparent) : Design::color(toneRole(m_tone), 0.14);
}

QColor DKBadge::outlineColor() const
{
    return m_outlined ? Design::color(DKColorRole::divider) : QColor(Qt::transparent);
}

QSize DKBadge::sizeHint() const
{
    const QFontMetrics fm(font());
    // This leaves 6 pixels on the left and right and 3 above and below: a text 40 wide and 14 high
    // gives a badge of 52 by 20.
    return {fm.horizontalAdvance(m_text) + 12, fm.height() + 6};
}

void DKBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1-pixel outline is centred on the path, so half a pixel of inset keeps it inside the
    // widget instead of being cut off.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    p.setPen(m_outlined ? QPen(outlineColor(), 1) : Qt::NoPen);
    p.setBrush(fillColor());
    p.drawRoundedRect(r, radius, radius);
    p.setPen(textColor());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace drovenkel
