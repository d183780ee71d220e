#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace drovenkel {

// A bounded set of threads for short tasks, which knows when the system refuses a thread (a
// limit of processes, a container's pids limit): a task it takes is a task that runs. Idle
// threads end after `expiry`.
class WorkerPool {
public:
    explicit WorkerPool(int maxThreads, std::chrono::milliseconds expiry = std::chrono::seconds(30));
    // Tasks not begun still run; returns once every task has ended.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs `task` at once on an idle thread or a new one. False, with the task dropped, at the
    // bound or where no thread can be made.
    bool tryStart(std::function<void()> task);
    // Runs `task` on a thread; it waits its turn only while every thread of the bound is alive
    // and busy. Where no thread can be made, it runs on the caller before this returns.
    void start(std::function<void()> task);
    // Drops the tasks waiting for their turn.
    void clear();
    // Whether every task ended (those waiting included) within `timeout` (none: no limit).
    bool waitForDone(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

    int maxThreadCount() const { return m_maxThreads; }

    // The pool for the program's background work, made on first use.
    static WorkerPool& background();
    // Its bound: as many threads as cores.
    static int backgroundThreadCount();

    // A pool shared by a whole process, made on first use. A child forked from the process (a
    // test that ends a clean-up by a kill) has none of the parent's threads: it makes a pool of
    // its own, and leaves the parent's alone.
    class PerProcess {
    public:
        PerProcess(int maxThreads, std::chrono::milliseconds expiry) : m_maxThreads(maxThreads), m_expiry(expiry) {}
        WorkerPool& get();

    private:
        const int m_maxThreads;
        const std::chrono::milliseconds m_expiry;
        std::atomic<WorkerPool*> m_pool{nullptr};
    };

private:
    struct State;
    static void serve(const std::shared_ptr<State>& state, std::function<void()> first);

    const int m_maxThreads;
    const pid_t m_process;
    std::shared_ptr<State> m_state;
};

} // namespace drovenkel
