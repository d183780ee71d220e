#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class QTimer;
class QWindow;

namespace drovenkel {

// The emblem in one colour, optionally over a breathing glow, animated quietly while it is
// shown; a still picture under reduced motion. Read out once, as the product's name.
//
// It repaints a few times a second from layers drawn once per size, and only while someone can
// see it: never while its window is hidden, minimised or not the active one, nor while the
// application is in the background. Where it is told to, it also rests (the picture holds
// still) once its window has had no input for a while, and moves on at the next input.
class DrovenkelAnimatedGlyph : public QWidget {
    Q_OBJECT
public:
    // The slow motion of the layers needs no more than this.
    static constexpr int kFrameIntervalMs = 100;
    using Clock = std::function<std::chrono::milliseconds()>;

    DrovenkelAnimatedGlyph(const QColor& color, int size, bool showsGlow, QWidget* parent = nullptr);
    bool isAnimating() const;
    int frameInterval() const;
    // Rests after `idle` without a key, click, pointer move or wheel turn in its window; none:
    // never rests.
    void setRestsAfter(std::optional<std::chrono::milliseconds> idle);
    std::optional<std::chrono::milliseconds> restsAfter() const { return m_restAfter; }
    bool isResting() const { return m_resting; }
    // What the idle time is measured with; by default a monotonic clock.
    void setClock(Clock clock);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateRunning();
    void frameDue();
    void noteInput();
    void watchWindow();
    void renderLayers(qreal dpr);

    QColor m_color;
    bool m_showsGlow;
    QTimer* m_timer;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWindow> m_watchedHandle; // where the window's input arrives first
    Clock m_now;
    std::optional<std::chrono::milliseconds> m_restAfter;
    std::chrono::milliseconds m_lastInput{0};
    bool m_resting = false;
    // Drawn once per size and pixel ratio.
    QPixmap m_fixedLayers;
    QPixmap m_glow;
    qreal m_layersRatio = 0;
};

} // namespace drovenkel
