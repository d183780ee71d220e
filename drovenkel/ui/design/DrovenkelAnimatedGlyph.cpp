/*
 * Animates the emblem with a coarse timer whose ticks ask for a repaint. updateRunning() decides
 * whether that timer runs, from visibility, window and application state, reduced motion and
 * resting; the event handlers change their state and then call it. Input seen by the filter on the
 * native window stamps m_lastInput, and frameDue() compares that stamp with the idle limit.
 * paintEvent() lays down cached pixmaps for the glow and the still layers and draws only the
 * moving ones afresh.
 */
#include "ui/design/DrovenkelAnimatedGlyph.h"

#include "ui/design/Design.h"
#include "ui/design/GlyphAnimation.h"
#include "ui/design/UiText.h"

#include <QEvent>
#include <algorithm>
#include <QGuiApplication>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QWindow>

namespace drovenkel {

DrovenkelAnimatedGlyph::DrovenkelAnimatedGlyph(const QColor& color, int size, bool showsGlow, QWidget* parent)
    : QWidget(parent), m_color(color), m_showsGlow(showsGlow)
{
    setFixedSize(size, size);
    setAccessibleName(UiText::t(QStringLiteral("Drovenkel")));
    m_timer = new QTimer(this);
    m_timer->setInterval(kFrameIntervalMs);
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, &DrovenkelAnimatedGlyph::frameDue);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { updateRunning(); });
    m_now = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    };
}

// Starts a new idle period and wakes a resting glyph, whatever the limit was before.
void DrovenkelAnimatedGlyph::setRestsAfter(std::optional<std::chrono::milliseconds> idle)
{
    m_restAfter = idle;
    m_lastInput = m_now();
    m_resting = false;
    updateRunning();
}

// The last input is stamped again because times from two clocks cannot be compared. The clock must
// be callable: it is invoked here at once.
void DrovenkelAnimatedGlyph::setClock(Clock clock)
{
    m_now = std::move(clock);
    m_lastInput = m_now();
}

void DrovenkelAnimatedGlyph::frameDue()
{
    // Left alone for long enough, it holds still: no timer, no repaint, until the next input.
    if (m_restAfter && m_now() - m_lastInput >= *m_restAfter) {
        m_resting = true;
        updateRunning();
        return;
    }
    update();
}

void DrovenkelAnimatedGlyph::noteInput()
{
    m_lastInput = m_now();
    // Pointer moves arrive in great numbers; while the glyph is awake each costs only the new time
    // stamp.
    if (!m_resting)
        return;
    m_resting = false;
    updateRunning();
}

bool DrovenkelAnimatedGlyph::isAnimating() const
{
    return m_timer->isActive();
}

int DrovenkelAnimatedGlyph::frameInterval() const
{
    return m_timer->interval();
}

void DrovenkelAnimatedGlyph::updateRunning()
{
    const QWidget* top = window();
    const bool seen = isVisible() && top->isActiveWindow() && !(top->windowState() & Qt::WindowMinimized)
                   && QGuiApplication::applicationState() == Qt::ApplicationActive;
    const bool run = seen && !Design::reduceMotion() && !m_resting;
    // Does nothing when the timer is already in the wanted state, so any handler may call this as
    // often as it likes without restarting the interval.
    if (run == m_timer->isActive())
        return;
    if (run) {
        // The clock is not stopped with the timer, so after a pause the motion continues from the
        // elapsed time and not from where it stood.
        if (!m_clock.isValid())
            m_clock.start();
        m_timer->start();
        update(); // the picture moved on while it was paused
    } else {
        m_timer->stop();
    }
}

bool DrovenkelAnimatedGlyph::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Sent to the window's children too when the window gains or loses the focus; coming back
    // to the window counts as input.
    if (event->type() == QEvent::WindowActivate)
        noteInput();
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        updateRunning();
    return handled;
}

bool DrovenkelAnimatedGlyph::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow.data() && event->type() == QEvent::WindowStateChange)
        updateRunning();
    // Both watched pointers are QPointers and turn null when their object dies, so a dead window
    // never matches. The event is only observed here, then handed to the base class.
    if (watched == m_watchedHandle.data() && m_restAfter) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            noteInput();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs on every show. Changing a widget's parent hides it, so a glyph moved to another window
// comes through here again, and the filters on the former window are taken off first.
void DrovenkelAnimatedGlyph::watchWindow()
{
    if (m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        if (m_watchedWindow != this)
            m_watchedWindow->installEventFilter(this);
    }
    // Input reaches the window's native handle before any of its widgets: one place sees it all.
    QWindow* handle = window()->windowHandle();
    if (m_watchedHandle != handle) {
        if (m_watchedHandle)
            m_watchedHandle->removeEventFilter(this);
        m_watchedHandle = handle;
        // The native handle is null until the window has been created; there is then nothing to
        // filter.
        if (handle)
            handle->installEventFilter(this);
    }
}

void DrovenkelAnimatedGlyph::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchWindow();
    // Each show begins the animation at time 0 and a fresh idle period.
    m_clock.start();
    m_lastInput = m_now();
    m_resting = false;
    updateRunning();
}

void DrovenkelAnimatedGlyph::hideEvent(QHideEvent* event)
{
    m_timer->stop(); // nothing repaints while hidden
    QWidget::hideEvent(event);
}

// Fills the pixmap cache for one pixel ratio. The colour is set only in the constructor, so size
// and ratio are all that can make the cache stale.
void DrovenkelAnimatedGlyph::renderLayers(qreal dpr)
{
    m_layersRatio = dpr;
    const int pixels = std::max(1, qRound(width() * dpr));
    QImage fixed(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that it works in logical coordinates and Emblem::paint()
    // reads the right ratio from the device.
    fixed.setDevicePixelRatio(dpr);
    fixed.fill(Qt::transparent);
    {
        QPainter p(&fixed);
        p.setRenderHint(QPainter::Antialiasing);
        Emblem::paint(p, QRectF(rect()), m_color, Emblem::Frame::still(), Emblem::Layers::fixed);
    }
    m_fixedLayers = QPixmap::fromImage(fixed);
    m_glow = {};
    if (!m_showsGlow)
        return;
    // The glow at scale 1 and full opacity; each frame scales it and sets its opacity.
    QImage glow(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        QPainter p(&glow);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(pixels / 2.0, pixels / 2.0);
        QRadialGradient gradient(centre, pixels / 2.0);
        QColor inner = m_color;
        inner.setAlphaF(0.5f);
        QColor outer = m_color;
        outer.setAlphaF(0);
        gradient.setColorAt(0, inner);
        gradient.setColorAt(1, outer);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawEllipse(centre, pixels / 2.0, pixels / 2.0);
    }
    m_glow = QPixmap::fromImage(glow);
}

void DrovenkelAnimatedGlyph::paintEvent(QPaintEvent*)
{
    const double t = m_clock.isValid() ? m_clock.elapsed() / 1000.0 : 0.0;
    const Emblem::Frame frame = GlyphAnimation::frame(t, Design::reduceMotion());
    const qreal dpr = devicePixelRatioF();
    // Pixmap width counts device pixels: a 40 wide widget at ratio 1.25 needs 50, and any other
    // width means drawing the layers again.
    if (m_fixedLayers.isNull() || m_layersRatio != dpr
        || m_fixedLayers.width() != std::max(1, qRound(width() * dpr)))
        renderLayers(dpr);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    if (m_showsGlow && !m_glow.isNull()) {
        // At width 40 and glowScale 1.1 the radius is 22, so the glow spans -2 to 42 and the
        // widget's edge clips the rest.
        const double radius = box.width() / 2 * frame.glowScale;
        p.setOpacity(frame.glowOpacity);
        p.drawPixmap(QRectF(box.center().x() - radius, box.center().y() - radius, 2 * radius, 2 * radius), m_glow,
                     QRectF(m_glow.rect()));
        p.setOpacity(1);
    }
    p.drawPixmap(box.topLeft(), m_fixedLayers);
    p.setRenderHint(QPainter::Antialiasing);
    Emblem::paint(p, box, m_color, frame, Emblem::Layers::moving);
}

} // namespace drovenkel
