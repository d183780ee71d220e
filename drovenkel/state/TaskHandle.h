#pragma once

#include "platform/WorkerPool.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace drovenkel {

// The handle of a running task: it can be cancelled (cooperatively) and compares by
// identity, so storing the same task again is no change while another task always is.
// Work that checks a std::stop_token takes it from stopToken().
class TaskHandle {
public:
    static TaskHandle create() { return TaskHandle(std::stop_source()); }

    void cancel() const
    {
        std::stop_source source = m_source; // request_stop is thread-safe; the copy shares the state
        source.request_stop();
    }
    bool isCancelled() const { return m_source.stop_requested(); }
    std::stop_token stopToken() const { return m_source.get_token(); }

    friend bool operator==(const TaskHandle& a, const TaskHandle& b) { return a.m_source == b.m_source; }

private:
    explicit TaskHandle(std::stop_source source) : m_source(std::move(source)) {}
    std::stop_source m_source;
};

// The result of background work: a value or the exception it threw.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;

    bool ok() const { return value.has_value(); }
};

// Runs `work` on the shared thread pool and hands its outcome to `done` on the thread of
// `context` (the main thread for the state), always later through its event loop. Nothing
// runs when `context` is gone by then. Where no thread can be had (a limit of processes),
// `work` runs on the caller, and `done` still comes later.
//
// The worker never touches `context`: it may be in its destructor on its own thread at that
// very moment (checking a QPointer there and then posting to the object races with that).
// The answer goes to an object that outlives it (the application, or a relay that only the
// answer retires) and checks `context` on the context's thread, where the check cannot race.
// Nor is the answer chained with QFuture::then: attaching a continuation while the work
// finishes races inside this Qt version's futures. The worker posts the answer itself.
template <typename Work, typename Done>
void runInBackground(QObject* context, Work work, Done done)
{
    using T = std::invoke_result_t<Work>;
    QObject* app = QCoreApplication::instance();
    QObject* relay = nullptr;
    if (!app || app->thread() != context->thread()) {
        relay = new QObject;
        relay->moveToThread(context->thread());
    }
    QObject* target = relay ? relay : app;
    QPointer<QObject> guard(context);
    auto job = std::make_shared<std::pair<Work, Done>>(std::move(work), std::move(done));
    WorkerPool::background().start([job, target, relay, guard] {
        Outcome<T> out;
        try {
            out.value.emplace(job->first());
        } catch (...) {
            out.error = std::current_exception();
        }
        // `done` leaves the shared job here, so that only the context's thread runs it or lets it go.
        QMetaObject::invokeMethod(
            target,
            [relay, guard, done = std::move(job->second), out = std::move(out)]() mutable {
                if (relay)
                    relay->deleteLater();
                if (guard)
                    done(std::move(out));
            },
            Qt::QueuedConnection);
    });
}

} // namespace drovenkel
