#pragma once

#include "state/AppState.h"

#include <QObject>
#include <functional>
#include <vector>

class QAbstractButton;
class QLayout;
class QWidget;

namespace drovenkel {

// Rebuilds a screen at most once per turn of the event loop, after any of the state fields it
// shows changed: a burst of changes (a scan publishing its results) costs one rebuild. It lives
// as a child of the screen, so a rebuild never reaches a screen that is gone.
class DeferredRebuild : public QObject {
public:
    DeferredRebuild(AppState& state, std::vector<AppState::Field> fields, QWidget* screen, std::function<void()> rebuild);

    // Asks for one rebuild on the next turn; more requests before it add nothing.
    void schedule();
    // A rebuild done directly: the one asked for is no longer needed.
    void settle() { m_pending = false; }
    bool isPending() const { return m_pending; }

private:
    std::function<void()> m_rebuild;
    bool m_pending = false;
};

// Takes a rebuilt screen's old body out of `layout` at once and deletes it once the events it may
// be in are done; `body` is left empty. Nothing happens without a body.
void retireBody(QWidget*& body, QLayout* layout);

// Marks a button of a rebuilt screen with the name a test or a caller finds it by again.
inline constexpr const char* kButtonTagProperty = "dkButtonTag";
void tagButton(QAbstractButton* button, const QString& name);
// The first button below `root` with that object name and tag; none when it is not shown.
QAbstractButton* taggedButton(const QWidget* root, const QString& objectName, const QString& name);

} // namespace drovenkel
