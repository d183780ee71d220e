#include "ui/design/FocusReturn.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace drovenkel::FocusReturn {

namespace {

struct Opened {
    QPointer<QDialog> dialog;
    QPointer<QWidget> opener;
    QPointer<QWidget> focusUnderneath; // the opener window's focus widget as the dialog opened
    Qt::FocusReason reason = Qt::OtherFocusReason;
};

class Controller : public QObject {
public:
    explicit Controller(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // The deepest widget pressed; its parents see the same press when it passes it on.
            const auto stamp = static_cast<QMouseEvent*>(event)->timestamp();
            if (!m_pressed || stamp != m_pressStamp) {
                m_pressed = widget;
                m_pressStamp = stamp;
            }
            break;
        }
        case QEvent::KeyPress:
            m_pressed = nullptr; // the keyboard acts now: the focused control is the one
            break;
        case QEvent::Show:
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isWindow())
                opened(dialog);
            break;
        case QEvent::Hide:
            if (auto* dialog = qobject_cast<QDialog*>(widget))
                closed(dialog);
            break;
        case QEvent::WindowActivate:
            if (widget->isWindow())
                activated(widget);
            break;
        default:
            break;
        }
        return false;
    }

private:
    static QWidget* focusable(QWidget* w)
    {
        for (; w && !w->isWindow(); w = w->parentWidget())
            if (w->focusPolicy() != Qt::NoFocus && w->isEnabled())
                return w;
        return nullptr;
    }

    void opened(QDialog* dialog)
    {
        prune();
        for (const Opened& o : m_open)
            if (o.dialog == dialog)
                return;
        Opened o;
        o.dialog = dialog;
        if (QWidget* pressed = focusable(m_pressed)) {
            o.opener = pressed;
            o.reason = Qt::MouseFocusReason; // no ring for a control the pointer used
        } else {
            o.opener = QApplication::focusWidget();
            o.reason = Qt::TabFocusReason;
        }
        if (!o.opener || o.opener->window() == dialog)
            return;
        o.focusUnderneath = o.opener->window()->focusWidget();
        m_open.push_back(o);
    }

    void closed(QDialog* dialog)
    {
        const auto it = std::find_if(m_open.begin(), m_open.end(), [&](const Opened& o) { return o.dialog == dialog; });
        if (it == m_open.end())
            return;
        const Opened o = *it;
        m_open.erase(it);
        if (!o.opener || !o.opener->isVisible() || !o.opener->isEnabled())
            return;
        QWidget* window = o.opener->window();
        QWidget* now = window->focusWidget();
        if (now && now != o.focusUnderneath && now != o.opener)
            return; // moved on purpose while the dialog was open
        // Also marks it as the window's focus for the activation to come.
        o.opener->setFocus(o.reason);
        if (!window->isActiveWindow())
            m_returning = o;
    }

    void activated(QWidget* window)
    {
        if (!m_returning.opener || m_returning.opener->window() != window)
            return;
        const Opened o = m_returning;
        m_returning = {};
        // The window is active now: the focus arrives with its reason (and its ring).
        if (o.opener->isVisible() && window->focusWidget() == o.opener)
            o.opener->setFocus(o.reason);
    }

    void prune()
    {
        m_open.erase(std::remove_if(m_open.begin(), m_open.end(), [](const Opened& o) { return !o.dialog; }), m_open.end());
    }

    std::vector<Opened> m_open;
    Opened m_returning;
    QPointer<QWidget> m_pressed;
    quint64 m_pressStamp = 0;
};

Controller* g_controller = nullptr;

} // namespace

void install(QApplication& app)
{
    if (g_controller)
        return;
    g_controller = new Controller(&app);
    app.installEventFilter(g_controller);
}

} // namespace drovenkel::FocusReturn
