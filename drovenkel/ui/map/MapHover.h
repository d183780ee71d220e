#pragma once

#include <QVariantAnimation>

class QWidget;

namespace drovenkel {

// The hovered shape of a map drawing (a tile or an arc, by index) and the fade between the one
// left and the one entered: ease-in-out over 0.1 s, at once under reduced motion. Repaints the
// owning widget while it runs.
class MapHover {
public:
    explicit MapHover(QWidget* owner);

    int hovered() const { return m_hovered; }
    int fadingOut() const { return m_fadingOut; }
    // How far the hovered shape is into its hover look, and the one left out of it (0 to 1).
    double progress() const { return m_progress; }
    bool isActive() const { return m_hovered >= 0 || m_fadingOut >= 0; }

    // True when the hovered shape changed.
    bool set(int index);
    // Nothing hovered, nothing fading (a new scene or layout).
    void clear();

private:
    QWidget* m_owner;
    int m_hovered = -1;
    int m_fadingOut = -1;
    double m_progress = 1;
    QVariantAnimation m_animation;
};

} // namespace drovenkel
