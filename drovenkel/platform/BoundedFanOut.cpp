#include "platform/BoundedFanOut.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace drovenkel::BoundedFanOut {

WorkerPool& sharedPool()
{
    static WorkerPool::PerProcess pool(std::clamp(QThread::idealThreadCount(), 1, 4), std::chrono::seconds(10));
    return pool.get();
}

namespace {

// One fan-out: the caller's, shared with its helpers. A helper joins only while it is open,
// and only a helper that joined touches the work, which lives as long as the caller waits.
struct FanOut {
    FanOut(size_t items, const std::function<void(size_t)>& call, std::stop_token token)
        : count(items), work(call), stop(std::move(token))
    {
    }

    const size_t count;
    const std::function<void(size_t)>& work;
    const std::stop_token stop;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::condition_variable helpersDone;
    int helpers = 0; // joined and not yet done
    bool open = true;
    std::exception_ptr error;

    void drain()
    {
        for (;;) {
            if (failed.load() || stop.stop_requested())
                return;
            const size_t i = next.fetch_add(1);
            if (i >= count)
                return;
            try {
                work(i);
            } catch (...) {
                std::lock_guard guard(lock);
                if (!error)
                    error = std::current_exception();
                failed.store(true);
            }
        }
    }

    void help()
    {
        {
            std::lock_guard guard(lock);
            if (!open)
                return;
            ++helpers;
        }
        drain();
        std::lock_guard guard(lock);
        if (--helpers == 0)
            helpersDone.notify_all();
    }
};

} // namespace

void forEach(size_t count, const std::function<void(size_t)>& work, std::stop_token stop)
{
    if (count == 0)
        return;
    auto fanOut = std::make_shared<FanOut>(count, work, std::move(stop));
    // As many helpers as items remain beyond the caller's own, while threads are free.
    WorkerPool& pool = sharedPool();
    for (size_t h = 1; h < count; ++h)
        if (!pool.tryStart([fanOut] { fanOut->help(); }))
            break;
    fanOut->drain();
    std::unique_lock guard(fanOut->lock);
    fanOut->open = false;
    fanOut->helpersDone.wait(guard, [&] { return fanOut->helpers == 0; });
    if (fanOut->error)
        std::rethrow_exception(fanOut->error);
}

} // namespace drovenkel::BoundedFanOut
