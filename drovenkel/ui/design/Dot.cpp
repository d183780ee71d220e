/*
 * Draws an anti-aliased, outline-free ellipse that fills a fixed square widget; mouse events pass
 * through to what lies beneath, and setColor() schedules the repaint.
 */
#include "ui/design/Dot.h"

#include <QPainter>

namespace drovenkel {

Dot::Dot(int diameter, const QColor& color, QWidget* parent) : QWidget(parent), m_color(color)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Dot::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void Dot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(QRectF(rect()));
}

} // namespace drovenkel
