/*
 * Merges bursts of state changes into a single screen rebuild, and helps replace a screen's body
 * and find its buttons again. A matching change sets m_pending and starts a zero timer, whose
 * callback rebuilds only if the flag is still set.
 */
#include "ui/design/DeferredRebuild.h"

#include <QAbstractButton>
#include <QLayout>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace drovenkel {

DeferredRebuild::DeferredRebuild(AppState& state, std::vector<AppState::Field> fields, QWidget* screen,
                                 std::function<void()> rebuild)
    : QObject(screen), m_rebuild(std::move(rebuild))
{
    connect(&state, &AppState::changed, this, [this, fields = std::move(fields)](AppState::Field f) {
        if (std::find(fields.begin(), fields.end(), f) != fields.end())
            schedule();
    });
}

void DeferredRebuild::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // settle may have cleared the flag in the meantime, and the timer then does nothing.
        if (m_pending) {
            // Cleared before the rebuild, so that a change arriving during it can schedule
            // another.
            m_pending = false;
            m_rebuild();
        }
    });
}

void retireBody(QWidget*& body, QLayout* layout)
{
    if (!body)
        return;
    // deleteLater leaves the body a child of the screen until later, so it is hidden now to keep
    // it from showing beside its successor.
    body->hide();
    layout->removeWidget(body);
    body->deleteLater();
    body = nullptr;
}

void tagButton(QAbstractButton* button, const QString& name) { button->setProperty(kButtonTagProperty, name); }

QAbstractButton* taggedButton(const QWidget* root, const QString& objectName, const QString& name)
{
    if (!root)
        return nullptr;
    for (auto* b : root->findChildren<QAbstractButton*>(objectName))
        if (b->property(kButtonTagProperty).toString() == name)
            return b;
    return nullptr;
}

} // namespace drovenkel
