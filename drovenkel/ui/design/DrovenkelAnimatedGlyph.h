#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QTimer;

namespace drovenkel {

// The emblem in one colour, optionally over a breathing glow, animated quietly while it is
// shown; a still picture under reduced motion. Read out once, as the product's name.
//
// It repaints a few times a second from layers drawn once per size, and only while someone can
// see it: never while its window is hidden, minimised or not the active one, nor while the
// application is in the background.
class DrovenkelAnimatedGlyph : public QWidget {
    Q_OBJECT
public:
    // The slow motion of the layers needs no more than this.
    static constexpr int kFrameIntervalMs = 100;

    DrovenkelAnimatedGlyph(const QColor& color, int size, bool showsGlow, QWidget* parent = nullptr);
    bool isAnimating() const;
    int frameInterval() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateRunning();
    void renderLayers(qreal dpr);

    QColor m_color;
    bool m_showsGlow;
    QTimer* m_timer;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_watchedWindow;
    // Drawn once per size and pixel ratio.
    QPixmap m_fixedLayers;
    QPixmap m_glow;
    qreal m_layersRatio = 0;
};

} // namespace drovenkel
