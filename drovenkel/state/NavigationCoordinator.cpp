#include "state/NavigationCoordinator.h"
#include "platform/UuidText.h"

namespace drovenkel {

NavigationCoordinator::NavigationCoordinator(const NavigationTarget& initialTarget, NavigationContext initialContext,
                                             int historyLimit, QObject* parent)
    : QObject(parent)
    , m_current(NavigationEntry::make(newUuid(), initialTarget, std::move(initialContext)))
    , m_historyLimit(std::max(historyLimit, 1))
{
}

void NavigationCoordinator::setCurrent(NavigationEntry entry)
{
    if (entry == m_current)
        return;
    m_current = std::move(entry);
    Q_EMIT currentChanged();
}

void NavigationCoordinator::setLastTransition(NavigationTransition t)
{
    if (t == m_lastTransition)
        return;
    m_lastTransition = t;
    Q_EMIT lastTransitionChanged();
}

void NavigationCoordinator::pushTrimmed(std::vector<NavigationEntry>& stack, NavigationEntry entry)
{
    stack.push_back(std::move(entry));
    if (stack.size() > static_cast<size_t>(m_historyLimit))
        stack.erase(stack.begin(), stack.end() - m_historyLimit);
}

bool NavigationCoordinator::navigate(const NavigationTarget& target, NavigationContext context)
{
    NavigationEntry candidate = NavigationEntry::make(newUuid(), target, std::move(context));
    if (candidate.target == m_current.target && candidate.context.equalsIgnoringSource(m_current.context))
        return false;
    pushTrimmed(m_backStack, m_current);
    Q_EMIT backStackChanged();
    setCurrent(std::move(candidate));
    if (!m_forwardStack.empty()) {
        m_forwardStack.clear();
        Q_EMIT forwardStackChanged();
    }
    setLastTransition(NavigationTransition::navigate);
    return true;
}

bool NavigationCoordinator::back()
{
    if (m_backStack.empty())
        return false;
    NavigationEntry previous = std::move(m_backStack.back());
    m_backStack.pop_back();
    Q_EMIT backStackChanged();
    pushTrimmed(m_forwardStack, m_current);
    Q_EMIT forwardStackChanged();
    setCurrent(std::move(previous));
    setLastTransition(NavigationTransition::back);
    return true;
}

bool NavigationCoordinator::forward()
{
    if (m_forwardStack.empty())
        return false;
    NavigationEntry next = std::move(m_forwardStack.back());
    m_forwardStack.pop_back();
    Q_EMIT forwardStackChanged();
    pushTrimmed(m_backStack, m_current);
    Q_EMIT backStackChanged();
    setCurrent(std::move(next));
    setLastTransition(NavigationTransition::forward);
    return true;
}

void NavigationCoordinator::replace(const NavigationTarget& target, std::optional<NavigationContext> context)
{
    setCurrent(NavigationEntry::make(m_current.id, target, context ? std::move(*context) : m_current.context));
    setLastTransition(NavigationTransition::replace);
}

void NavigationCoordinator::updateContext(const std::function<void(NavigationContext&)>& change)
{
    NavigationEntry updated = m_current;
    change(updated.context);
    setCurrent(std::move(updated));
    setLastTransition(NavigationTransition::contextUpdate);
}

} // namespace drovenkel
