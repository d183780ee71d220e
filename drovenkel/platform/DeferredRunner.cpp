/*
 * Queues tasks with a due time and runs them one after another on a single thread, started by the
 * first task. Callers and the thread share the queue and the stop flag under one mutex, and the
 * condition variable tells the thread that either has changed.
 */
#include "platform/DeferredRunner.h"

#include "platform/ThreadStart.h"

#include <algorithm>

namespace drovenkel {

ThreadDeferredRunner::~ThreadDeferredRunner()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ThreadDeferredRunner::runAfter(std::chrono::milliseconds delay, std::function<void()> task)
{
    bool queued = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        // Checked under the mutex, so that two first callers cannot both start a thread. The new
        // thread waits for the mutex in loop() until the task is queued.
        if (!m_thread.joinable()) {
            if (auto thread = ThreadStart::tryStart([this] { loop(); }))
                m_thread = std::move(*thread);
        }
        queued = m_thread.joinable();
        if (queued)
            m_pending.push_back({std::chrono::steady_clock::now() + delay, std::move(task)});
    }
    if (queued) {
        m_wake.notify_all();
        return;
    }
    // No thread to be had (a limit of processes): it runs now rather than never.
    task();
}

void ThreadDeferredRunner::loop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_pending.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto next = std::min_element(m_pending.begin(), m_pending.end(),
                                           [](const Pending& a, const Pending& b) { return a.due < b.due; });
        if (std::chrono::steady_clock::now() < next->due) {
            m_wake.wait_until(lock, next->due);
            continue;
        }
        auto task = std::move(next->task);
        m_pending.erase(next);
        // The task runs unlocked, so it may call runAfter() itself.
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace drovenkel
