#include "ui/design/DrovenkelAnimatedGlyph.h"

#include "ui/design/Design.h"
#include "ui/design/GlyphAnimation.h"
#include "ui/design/UiText.h"

#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

namespace drovenkel {

DrovenkelAnimatedGlyph::DrovenkelAnimatedGlyph(const QColor& color, int size, bool showsGlow, QWidget* parent)
    : QWidget(parent), m_color(color), m_showsGlow(showsGlow)
{
    setFixedSize(size, size);
    setAccessibleName(UiText::t(QStringLiteral("Drovenkel")));
    m_timer = new QTimer(this);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

bool DrovenkelAnimatedGlyph::isAnimating() const
{
    return m_timer->isActive();
}

void DrovenkelAnimatedGlyph::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_clock.start();
    if (!Design::reduceMotion())
        m_timer->start();
}

void DrovenkelAnimatedGlyph::hideEvent(QHideEvent* event)
{
    m_timer->stop(); // nothing repaints while hidden
    QWidget::hideEvent(event);
}

void DrovenkelAnimatedGlyph::paintEvent(QPaintEvent*)
{
    const double t = m_clock.isValid() ? m_clock.elapsed() / 1000.0 : 0.0;
    const Emblem::Frame frame = GlyphAnimation::frame(t, Design::reduceMotion());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_showsGlow) {
        const double radius = box.width() / 2 * frame.glowScale;
        QRadialGradient glow(box.center(), radius);
        QColor inner = m_color;
        inner.setAlphaF(0.5f);
        QColor outer = m_color;
        outer.setAlphaF(0);
        glow.setColorAt(0, inner);
        glow.setColorAt(1, outer);
        p.setOpacity(frame.glowOpacity);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(box.center(), radius, radius);
        p.setOpacity(1);
    }
    Emblem::paint(p, box, m_color, frame);
}

} // namespace drovenkel
