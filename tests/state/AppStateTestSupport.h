#pragma once

#include "platform/SettingsStore.h"
#include "platform/WorkerPool.h"
#include "state/AppState.h"
#include "TestLanguage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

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

// Lets background work finish and hands its results to the main thread: waits for the pool
// to run dry, then delivers what it posted (a few rounds, for results that start more work).
inline bool settle(int deadlineMs = 20000)
{
    for (int round = 0; round < 4; ++round) {
        if (!WorkerPool::background().waitForDone(std::chrono::milliseconds(deadlineMs)))
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    return true;
}

// A door that a fake service waits at until the test opens it, so the test can act while
// the work is under way. Waiting for the door is not timing anything.
class Gate {
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Log lines the state wrote through its services.
struct LogLine {
    QString level, message, component;
    LogContext context;
};

// A state over an in-memory settings store and services that the test fills in.
struct StateFixture {
    std::unique_ptr<SettingsStore> defaults = std::make_unique<SettingsStore>(QString());
    AppServices services;
    std::unique_ptr<AppState> state;

    std::vector<std::shared_ptr<Gate>> gates;
    std::shared_ptr<std::vector<LogLine>> logs = std::make_shared<std::vector<LogLine>>();

    ~StateFixture()
    {
        // No fake may stay blocked or run on after the test.
        for (const auto& g : gates)
            g->open();
        settle();
        state.reset();
    }

    AppState& make()
    {
        const QString language = QStringLiteral("drovenkel.language");
        if (!scopedWindowLanguage().isEmpty() && !defaults->stringValue(language))
            defaults->setString(language, scopedWindowLanguage());
        state = std::make_unique<AppState>(*defaults, services);
        return *state;
    }

    std::shared_ptr<Gate> gate()
    {
        gates.push_back(std::make_shared<Gate>());
        return gates.back();
    }

    // Routes the state's log lines into `logs` (call before make()).
    void recordLogs()
    {
        auto sink = logs;
        services.logInfo = [sink](const QString& m, const QString& c, const LogContext& ctx) {
            sink->push_back({QStringLiteral("info"), m, c, ctx});
        };
        services.logWarning = [sink](const QString& m, const QString& c, const LogContext& ctx) {
            sink->push_back({QStringLiteral("warning"), m, c, ctx});
        };
    }

    std::vector<LogLine> logsWith(const QString& message) const
    {
        std::vector<LogLine> out;
        for (const auto& l : *logs)
            if (l.message == message)
                out.push_back(l);
        return out;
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
