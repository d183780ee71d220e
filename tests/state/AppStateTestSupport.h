#pragma once

#include "platform/SettingsStore.h"
#include "state/AppState.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <functional>
#include <memory>

namespace drovenkel::testing {

// Processes events until `done` holds; fails the test after a generous deadline instead of
// hanging. Waiting for completion, not timing anything.
inline bool waitUntil(const std::function<bool()>& done, int deadlineMs = 20000)
{
    QDeadlineTimer deadline(deadlineMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A state over an in-memory settings store and services that the test fills in.
struct StateFixture {
    std::unique_ptr<SettingsStore> defaults = std::make_unique<SettingsStore>(QString());
    AppServices services;
    std::unique_ptr<AppState> state;

    AppState& make()
    {
        state = std::make_unique<AppState>(*defaults, services);
        return *state;
    }

    // Counts `changed` signals per field.
    int changes(AppState::Field field, const std::function<void()>& action)
    {
        int n = 0;
        auto c = QObject::connect(state.get(), &AppState::changed, [&](AppState::Field f) { n += f == field; });
        action();
        QObject::disconnect(c);
        return n;
    }
};

} // namespace drovenkel::testing
