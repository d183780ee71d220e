#include "ui/design/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>

namespace drovenkel::WheelGuard {

namespace {

bool isValueControl(const QWidget* w)
{
    if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    // A scroll bar is how the wheel scrolls; it keeps it.
    return qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w);
}

class Guard : public QObject {
public:
    explicit Guard(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Polish) {
            // The wheel must not give them the focus either, or the next step would change them.
            if (isValueControl(widget) && widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel)
            return false;
        QWidget* control = valueControl(widget);
        if (!control || control->hasFocus())
            return false;
        // Ignored and unhandled: the application hands it on to the parents, up to the scroll
        // area around the page.
        event->ignore();
        return true;
    }
};

Guard* g_guard = nullptr;

} // namespace

QWidget* valueControl(QWidget* widget)
{
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (isValueControl(w))
            return w;
    return nullptr;
}

void install(QApplication& app)
{
    if (g_guard)
        return;
    g_guard = new Guard(&app);
    app.installEventFilter(g_guard);
}

} // namespace drovenkel::WheelGuard
