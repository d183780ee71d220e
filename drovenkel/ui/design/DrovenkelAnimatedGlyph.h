#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QWidget>

class QTimer;

namespace drovenkel {

// The emblem in one colour, optionally over a breathing glow, animated quietly while it is
// shown; a still picture under reduced motion. Read out once, as the product's name.
class DrovenkelAnimatedGlyph : public QWidget {
    Q_OBJECT
public:
    DrovenkelAnimatedGlyph(const QColor& color, int size, bool showsGlow, QWidget* parent = nullptr);
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    bool m_showsGlow;
    QTimer* m_timer;
    QElapsedTimer m_clock;
};

} // namespace drovenkel
