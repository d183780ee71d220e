#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace drovenkel {

// Runs a task once after a delay. Components that defer work take one of these, so that
// tests can run the deferred work by hand instead of waiting for it.
class DeferredRunner {
public:
    virtual ~DeferredRunner() = default;
    virtual void runAfter(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// Runs deferred tasks on one thread of its own (started on first use), so that it works
// with or without an event loop. Tasks still waiting when it is destroyed are dropped. Where
// no thread can be had (a limit of processes), a task runs on the caller at once.
class ThreadDeferredRunner final : public DeferredRunner {
public:
    ThreadDeferredRunner() = default;
    ~ThreadDeferredRunner() override;
    ThreadDeferredRunner(const ThreadDeferredRunner&) = delete;
    ThreadDeferredRunner& operator=(const ThreadDeferredRunner&) = delete;

    void runAfter(std::chrono::milliseconds delay, std::function<void()> task) override;

private:
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::function<void()> task;
    };
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Pending> m_pending;
    bool m_stopping = false;
    std::jthread m_thread;
};

} // namespace drovenkel
