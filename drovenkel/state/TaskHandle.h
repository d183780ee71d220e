#pragma once

#include <QFuture>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>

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
// runs when `context` is gone by then.
//
// The worker never touches `context`: it may be in its destructor on its own thread at that
// very moment (checking a QPointer there and then posting to the object races with that).
// The answer goes to an object that outlives it (the application, or a relay that only the
// answer retires) and checks `context` on the context's thread, where the check cannot race.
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
    QtConcurrent::run([work = std::move(work)]() mutable {
        Outcome<T> out;
        try {
            out.value.emplace(work());
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    }).then([target, relay, guard, done = std::move(done)](Outcome<T> out) mutable {
        // Always through the event loop: work that finished before the continuation was
        // attached must not run `done` inside the caller, before its next line.
        QMetaObject::invokeMethod(
            target,
            [relay, guard, done = std::move(done), out = std::move(out)]() mutable {
                if (relay)
                    relay->deleteLater();
                if (guard)
                    done(std::move(out));
            },
            Qt::QueuedConnection);
    });
}

} // namespace drovenkel
