/*
 * Steps through history as a browser does: the current entry sits between two stacks whose ends
 * are the entries nearest to it. A step pops one stack and pushes the current entry on the other;
 * a new destination clears the forward stack. Each path builds the next entry first and passes it
 * to commit(), which stores it and sends the signals.
 */
#include "state/NavigationCoordinator.h"
#include "platform/UuidText.h"

namespace drovenkel {

// A limit of 0 or less becomes 1; pushTrimmed() casts it to size_t, where a negative number would
// turn huge and stop the trimming.
NavigationCoordinator::NavigationCoordinator(const NavigationTarget& initialTarget, NavigationContext initialContext,
                                             int historyLimit, QObject* parent)
    : QObject(parent)
    , m_current(NavigationEntry::make(newUuid(), initialTarget, std::move(initialContext)))
    , m_historyLimit(std::max(historyLimit, 1))
{
}

void NavigationCoordinator::commit(NavigationEntry entry, NavigationTransition transition, bool backChanged,
                                   bool forwardChanged)
{
    // Everything changes first and observers hear of it afterwards: an observer of `current`
    // reads the transition that produced it, not the one before.
    const bool moved = !(entry == m_current);
    // Equality includes the id, so a navigation with its fresh id counts as moved, while a
    // replacement by equal values does not.
    if (moved)
        m_current = std::move(entry);
    const bool transitionChanged = transition != m_lastTransition;
    m_lastTransition = transition;
    if (backChanged)
        Q_EMIT backStackChanged();
    if (forwardChanged)
        Q_EMIT forwardStackChanged();
    if (moved)
        Q_EMIT currentChanged();
    if (transitionChanged)
        Q_EMIT lastTransitionChanged();
}

void NavigationCoordinator::pushTrimmed(std::vector<NavigationEntry>& stack, NavigationEntry entry)
{
    stack.push_back(std::move(entry));
    // The oldest entries go: with a limit of 3 and four entries, the range up to end - 3 is the
    // first one alone.
    if (stack.size() > static_cast<size_t>(m_historyLimit))
        stack.erase(stack.begin(), stack.end() - m_historyLimit);
}

bool NavigationCoordinator::navigate(const NavigationTarget& target, NavigationContext context)
{
    NavigationEntry candidate = NavigationEntry::make(newUuid(), target, std::move(context));
    // Ids are left out, since the fresh one would make the candidate always differ. A new source
    // alone adds no history, and the current entry keeps its old one.
    if (candidate.target == m_current.target && candidate.context.equalsIgnoringSource(m_current.context))
        return false;
    // Has to come before commit(), which overwrites the current entry.
    pushTrimmed(m_backStack, m_current);
    const bool forwardChanged = !m_forwardStack.empty();
    m_forwardStack.clear();
    commit(std::move(candidate), NavigationTransition::navigate, true, forwardChanged);
    return true;
}

bool NavigationCoordinator::back()
{
    if (m_backStack.empty())
        return false;
    NavigationEntry previous = std::move(m_backStack.back());
    m_backStack.pop_back();
    pushTrimmed(m_forwardStack, m_current);
    commit(std::move(previous), NavigationTransition::back, true, true);
    return true;
}

bool NavigationCoordinator::forward()
{
    if (m_forwardStack.empty())
        return false;
    NavigationEntry next = std::move(m_forwardStack.back());
    m_forwardStack.pop_back();
    pushTrimmed(m_backStack, m_current);
    commit(std::move(next), NavigationTransition::forward, true, true);
    return true;
}

void NavigationCoordinator::replace(const NavigationTarget& target, std::optional<NavigationContext> context)
{
    commit(NavigationEntry::make(m_current.id, target, context ? std::move(*context) : m_current.context),
           NavigationTransition::replace, false, false);
}

void NavigationCoordinator::updateContext(const std::function<void(NavigationContext&)>& change)
{
    // Changing a copy lets commit() tell old from new, and an exception from `change` leaves the
    // current entry as it was.
    NavigationEntry updated = m_current;
    change(updated.context);
    commit(std::move(updated), NavigationTransition::contextUpdate, false, false);
}

} // namespace drovenkel
