#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace drovenkel {

// Lets at most `limit` analysis phases hold a slot at once. Waiters are served first come,
// first served, and a released slot passes straight to the oldest waiter inside `release`,
// so a caller that arrives in between can never slip past the limit.
class ScanAnalysisConcurrencyLimiter {
public:
    static constexpr int kDefaultLimit = 2;

    explicit ScanAnalysisConcurrencyLimiter(int limit = kDefaultLimit);
    ScanAnalysisConcurrencyLimiter(const ScanAnalysisConcurrencyLimiter&) = delete;
    ScanAnalysisConcurrencyLimiter& operator=(const ScanAnalysisConcurrencyLimiter&) = delete;

    // Calls `granted` exactly once, when the caller holds a slot: at once when one is free,
    // otherwise from the `release` that hands its slot over (on the releasing thread).
    void acquire(std::function<void()> granted);
    // Blocks the calling thread until it holds a slot.
    void acquire();
    // Gives one slot back. A release without a held slot is ignored.
    void release();

    int limit() const { return m_limit; }
    int active() const;
    std::size_t waiterCount() const;

private:
    const int m_limit;
    mutable std::mutex m_mutex;
    int m_active = 0;
    std::deque<std::function<void()>> m_waiters;
};

} // namespace drovenkel
