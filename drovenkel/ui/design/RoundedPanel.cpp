#include "ui/design/RoundedPanel.h"

#include <QPainter>

namespace drovenkel {

RoundedPanel::RoundedPanel(const QColor& fill, const QColor& border, qreal radius, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_border(border), m_radius(radius)
{
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(m_border.isValid() ? QPen(m_border, 1) : Qt::NoPen);
    p.setBrush(m_fill);
    // Half a point in, so a border's line falls on whole pixels.
    const QRectF r = m_border.isValid() ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect());
    p.drawRoundedRect(r, m_radius, m_radius);
}

} // namespace drovenkel
