#pragma once

#include "state/NavigationEntry.h"

#include <QObject>
#include <functional>

namespace drovenkel {

// The navigation history of the main window: the entry shown now, a back stack and a forward
// stack. Main thread only. Each observed field has its own change signal; assigning an equal
// value emits nothing, changing a stack always emits. A signal is emitted only once the whole
// move is made, so an observer of one field reads the others as they now are.
class NavigationCoordinator : public QObject {
    Q_OBJECT
public:
    NavigationCoordinator(const NavigationTarget& initialTarget, NavigationContext initialContext, int historyLimit,
                          QObject* parent = nullptr);

    const NavigationEntry& current() const { return m_current; }
    const std::vector<NavigationEntry>& backStack() const { return m_backStack; }
    const std::vector<NavigationEntry>& forwardStack() const { return m_forwardStack; }
    NavigationTransition lastTransition() const { return m_lastTransition; }
    int historyLimit() const { return m_historyLimit; }

    bool navigate(const NavigationTarget& target, NavigationContext context);
    bool back();
    bool forward();
    void replace(const NavigationTarget& target, std::optional<NavigationContext> context = std::nullopt);
    void updateContext(const std::function<void(NavigationContext&)>& change);

    bool canGoBack() const { return !m_backStack.empty(); }
    bool canGoForward() const { return !m_forwardStack.empty(); }

Q_SIGNALS:
    void currentChanged();
    void backStackChanged();
    void forwardStackChanged();
    void lastTransitionChanged();

private:
    // Applies a move, then notifies: stacks, then `current`, then `lastTransition`.
    void commit(NavigationEntry entry, NavigationTransition transition, bool backChanged, bool forwardChanged);
    void pushTrimmed(std::vector<NavigationEntry>& stack, NavigationEntry entry);

    NavigationEntry m_current;
    std::vector<NavigationEntry> m_backStack;
    std::vector<NavigationEntry> m_forwardStack;
    NavigationTransition m_lastTransition = NavigationTransition::initial;
    int m_historyLimit = 1;
};

} // namespace drovenkel
