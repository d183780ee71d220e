/*
 * Fades a map's highlight from the item the pointer left to the one it entered, with -1 for none.
 * set() swaps the two indexes and starts a 100 ms run, whose ticks move m_progress from 0 to 1 and
 * repaint the owner.
 */
#include "ui/map/MapHover.h"

#include "ui/design/Design.h"

#include <QWidget>

namespace drovenkel {

MapHover::MapHover(QWidget* owner) : m_owner(owner)
{
    m_animation.setDuration(100);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(&m_animation, &QVariantAnimation::valueChanged, owner, [this](const QVariant& v) {
        m_progress = v.toDouble();
        m_owner->update();
    });
    QObject::connect(&m_animation, &QVariantAnimation::finished, owner, [this] {
        m_fadingOut = -1;
        m_owner->update();
    });
}

bool MapHover::set(int index)
{
    if (index == m_hovered)
        return false;
    m_fadingOut = m_hovered;
    m_hovered = index;
    m_animation.stop();
    if (Design::reduceMotion()) {
        m_progress = 1;
        m_fadingOut = -1;
    } else {
        m_progress = 0;
        m_animation.start();
    }
    m_owner->update();
    return true;
}

void MapHover::clear()
{
    // Stopping emits no finished signal, so the end state is set by hand.
    m_animation.stop();
    m_hovered = -1;
    m_fadingOut = -1;
    m_progress = 1;
}

} // namespace drovenkel
