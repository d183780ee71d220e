#pragma once

#include <QFuture>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>

namespace drovenkel {

// The handle of a running task: it can be cancelled (cooperatively) and compares by
// identity, so storing the same task again is no change while another task always is.
class TaskHandle {
public:
    static TaskHandle create() { return TaskHandle(std::make_shared<std::atomic<bool>>(false)); }

    void cancel() const { m_cancelled->store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled->load(std::memory_order_relaxed); }

    friend bool operator==(const TaskHandle& a, const TaskHandle& b) { return a.m_cancelled == b.m_cancelled; }

private:
    explicit TaskHandle(std::shared_ptr<std::atomic<bool>> flag) : m_cancelled(std::move(flag)) {}
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

// The result of background work: a value or the exception it threw.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;

    bool ok() const { return value.has_value(); }
};

// Runs `work` on the shared thread pool and hands its outcome to `done` on the thread of
// `context` (the main thread for the state). Nothing runs when `context` is gone by then.
template <typename Work, typename Done>
void runInBackground(QObject* context, Work work, Done done)
{
    using T = std::invoke_result_t<Work>;
    QtConcurrent::run([work = std::move(work)]() mutable {
        Outcome<T> out;
        try {
            out.value.emplace(work());
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    }).then(context, [done = std::move(done)](Outcome<T> out) mutable { done(std::move(out)); });
}

} // namespace drovenkel
