/*
 * Installs one event filter on the application that keeps a single ring widget around the control
 * holding keyboard focus. A FocusIn with a keyboard-like reason picks the target and places the
 * ring; later Move, Resize and Show events of that target place it again, while FocusOut and Hide
 * take it away. The filter also turns Enter into a click on a focused button, and that is the one
 * event it consumes. The ring belongs to the target's parent, so the controller holds it through a
 * QPointer that turns null when that parent dies.
 */
#include "ui/design/FocusRing.h"

#include "ui/design/Design.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

namespace drovenkel::FocusRing {

namespace {

constexpr int kGap = 3; // the ring sits this far outside the control

// The ring itself: a child of the focused control's parent, so it moves, scrolls and clips
// with the control; it never takes a click.
class Ring : public QWidget {
public:
    explicit Ring(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        // Without a focus policy the ring cannot take focus from the control it surrounds.
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("dkFocusRing"));
    }
    QPointer<QWidget> target;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Design::color(DKColorRole::accent), 2));
        p.setBrush(Qt::NoBrush);
        // The 2 px pen is centred on its path, so an inset of 1 keeps the whole stroke inside the
        // widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
};

class FocusRingController : public QObject {
public:
    explicit FocusRingController(QObject* parent) : QObject(parent) {}
    QPointer<Ring> ring;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            // An application filter also sees QWindow objects, which get FocusIn too; the check
            // must come before the cast to QWidget.
            if (watched->isWidgetType())
                focusIn(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::FocusOut:
            if (ring && ring->target == watched)
                hide();
            break;
        // The ring copies the target's geometry rather than being laid out with it, so it has to
        // follow each change.
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            if (ring && ring->target == watched)
                place();
            break;
        case QEvent::Hide:
            if (ring && ring->target == watched)
                hide();
            break;
        case QEvent::KeyPress:
            return pressWithEnter(watched, static_cast<QKeyEvent*>(event));
        default:
            break;
        }
        return false;
    }

private:
    static bool pressWithEnter(QObject* watched, QKeyEvent* key)
    {
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // The keypad's Enter carries KeypadModifier, so that one is allowed. Auto-repeat is
        // refused, or holding the key would click again and again.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled())
            return false;
        button->click();
        // Consumed, so that a dialog does not also press its default button for the same key.
        return true;
    }

    void focusIn(QWidget* widget, Qt::FocusReason reason)
    {
        // OtherFocusReason is what setFocus() passes by default, so focus set by code gets a ring.
        // Mouse, popup and window activation reasons do not.
        const bool fromKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                  reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
        if (!fromKeyboard || !widget->parentWidget() || widget->isWindow() || widget->property(kDrawsOwnRing).toBool() ||
            qobject_cast<QLineEdit*>(widget)) {
            // Text fields show their focus in their border; a click needs no ring.
            hide();
            return;
        }
        // A ring can be reused among siblings; another parent needs a new one, since the geometry
        // is in the parent's coordinates.
        if (!ring || ring->parentWidget() != widget->parentWidget()) {
            if (ring)
                ring->deleteLater();
            ring = new Ring(widget->parentWidget());
        }
        ring->target = widget;
        place();
    }

    void place()
    {
        QWidget* target = ring->target;
        if (!target || !target->isVisible()) {
            hide();
            return;
        }
        // A control at (10, 10) sized 100 x 30 gets a ring at (7, 7) sized 106 x 36, cut where it
        // would leave the parent.
        const QRect around = target->geometry().adjusted(-kGap, -kGap, kGap, kGap);
        ring->setGeometry(around.intersected(target->parentWidget()->rect()));
        ring->raise();
        ring->show();
        ring->update();
    }

    void hide()
    {
        if (ring) {
            // With no target, later Move or Show events of the old control match nothing; the ring
            // returns with the next FocusIn.
            ring->target = nullptr;
            ring->hide();
        }
    }
};

FocusRingController* g_focusRing = nullptr;

} // namespace

void install(QApplication& app)
{
    if (g_focusRing)
        return;
    g_focusRing = new FocusRingController(&app);
    app.installEventFilter(g_focusRing);
}

QWidget* ringAround(const QWidget* widget)
{
    if (!g_focusRing || !g_focusRing->ring || g_focusRing->ring->target != widget || g_focusRing->ring->isHidden())
        return nullptr;
    return g_focusRing->ring;
}

} // namespace drovenkel::FocusRing
