/*
 * Shares a fixed number of slots under one mutex. acquire() takes a free slot or queues its
 * callback, and release() hands the slot to the oldest waiter or, with none queued, lowers the
 * count. Callbacks run after the lock is dropped.
 */
#include "pipeline/ScanAnalysisConcurrencyLimiter.h"

#include <future>
#include <memory>

namespace drovenkel {

// A limit below 1 becomes 1; with 0, each caller would queue and no release could wake it.
ScanAnalysisConcurrencyLimiter::ScanAnalysisConcurrencyLimiter(int limit) : m_limit(limit < 1 ? 1 : limit) {}

void ScanAnalysisConcurrencyLimiter::acquire(std::function<void()> granted)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_active >= m_limit) {
            m_waiters.push_back(std::move(granted));
            return;
        }
        ++m_active;
    }
    granted();
}

void ScanAnalysisConcurrencyLimiter::acquire()
{
    // Shared because std::function needs a copyable callable and std::promise can only be moved.
    auto promise = std::make_shared<std::promise<void>>();
    auto future = promise->get_future();
    acquire([promise] { promise->set_value(); });
    future.wait();
}

void ScanAnalysisConcurrencyLimiter::release()
{
    std::function<void()> next;
    {
        std::lock_guard lock(m_mutex);
        if (m_active == 0)
            return;
        if (m_waiters.empty()) {
            --m_active;
            return;
        }
        // The slot changes hands without ever being free: `active` stays as it is.
        next = std::move(m_waiters.front());
        m_waiters.pop_front();
    }
    next(); // outside the lock: the waiter may acquire or release again
}

int ScanAnalysisConcurrencyLimiter::active() const
{
    std::lock_guard lock(m_mutex);
    return m_active;
}

std::size_t ScanAnalysisConcurrencyLimiter::waiterCount() const
{
    std::lock_guard lock(m_mutex);
    return m_waiters.size();
}

} // namespace drovenkel
