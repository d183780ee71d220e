/*
 * Keeps a screen's latest clean-up outcome until one of the watched lists is replaced. show()
 * stores the outcome with the lists' current generation, and each matching state change compares
 * against that stamp and clears on a difference.
 */
#include "ui/design/ScreenCleanupOutcome.h"

#include <QPointer>
#include <algorithm>

namespace drovenkel {

ScreenCleanupOutcome::ScreenCleanupOutcome(AppState& state, std::vector<AppState::Field> lists, QObject* screen)
    : QObject(screen), m_state(state), m_lists(std::move(lists))
{
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        if (m_outcome && std::find(m_lists.begin(), m_lists.end(), f) != m_lists.end() && listsGeneration() != m_shownWith)
            clear();
    });
}

quint64 ScreenCleanupOutcome::listsGeneration() const
{
    quint64 sum = 0;
    for (AppState::Field f : m_lists)
        sum += m_state.resultsGeneration(f);
    return sum;
}

void ScreenCleanupOutcome::show(const CleanupOutcome& outcome)
{
    m_outcome = outcome;
    // Stamped before the signal, so listeners see outcome and stamp together.
    m_shownWith = listsGeneration();
    Q_EMIT changed();
}

void ScreenCleanupOutcome::clear()
{
    if (!m_outcome)
        return;
    m_outcome.reset();
    Q_EMIT changed();
}

std::function<void(const CleanupOutcome&)> ScreenCleanupOutcome::receiver()
{
    // The QPointer becomes null when the screen destroys this object, so a late clean-up result is
    // ignored.
    return [self = QPointer<ScreenCleanupOutcome>(this)](const CleanupOutcome& outcome) {
        if (self)
            self->show(outcome);
    };
}

} // namespace drovenkel
