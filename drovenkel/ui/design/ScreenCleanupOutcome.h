#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "state/AppState.h"

#include <QObject>
#include <functional>
#include <optional>
#include <vector>

namespace drovenkel {

// What the last clean-up a screen ran did, for the screen to show in one place. It reaches the
// screen also when the control that asked was rebuilt meanwhile (a card or row of a list that
// changed), it stays while clean-ups take moved items out of the screen's lists, and it goes
// once those lists are replaced (a new analysis, restored results). A child of the screen.
class ScreenCleanupOutcome : public QObject {
    Q_OBJECT
public:
    ScreenCleanupOutcome(AppState& state, std::vector<AppState::Field> lists, QObject* screen);

    const std::optional<CleanupOutcome>& outcome() const { return m_outcome; }
    void show(const CleanupOutcome& outcome);
    void clear();
    // For a clean-up's `done`: shows the outcome while this still exists.
    std::function<void(const CleanupOutcome&)> receiver();

Q_SIGNALS:
    void changed();

private:
    quint64 listsGeneration() const;

    AppState& m_state;
    std::vector<AppState::Field> m_lists;
    std::optional<CleanupOutcome> m_outcome;
    quint64 m_shownWith = 0; // the lists' generation when the outcome came
};

} // namespace drovenkel
