#include "platform/BoundedFanOut.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace drovenkel::BoundedFanOut {

namespace {

// The process the pool's threads run in: a child forked from it (a test that ends a clean-up by
// a kill) has none of them, and its caller works alone.
std::atomic<pid_t> poolProcess{0};

} // namespace

QThreadPool& sharedPool()
{
    static QThreadPool* pool = [] {
        poolProcess = ::getpid();
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
        p->setExpiryTimeout(10000);
        return p;
    }();
    return *pool;
}

void forEach(size_t count, const std::function<void(size_t)>& work, std::stop_token stop)
{
    if (count == 0)
        return;
    struct Shared {
        std::atomic<size_t> next{0};
        std::atomic<bool> failed{false};
        std::mutex lock;
        std::condition_variable helpersDone;
        int helpers = 0;
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>();
    const auto drain = [shared, count, &work, stop] {
        for (;;) {
            if (shared->failed.load() || stop.stop_requested())
                return;
            const size_t i = shared->next.fetch_add(1);
            if (i >= count)
                return;
            try {
                work(i);
            } catch (...) {
                std::lock_guard guard(shared->lock);
                if (!shared->error)
                    shared->error = std::current_exception();
                shared->failed.store(true);
            }
        }
    };

    // As many helpers as items remain beyond the caller's own, while threads are free.
    QThreadPool& pool = sharedPool();
    const bool threadsHere = poolProcess == ::getpid();
    for (size_t h = 1; threadsHere && h < count; ++h) {
        {
            std::lock_guard guard(shared->lock);
            ++shared->helpers;
        }
        const bool started = pool.tryStart([shared, drain] {
            drain();
            std::lock_guard guard(shared->lock);
            --shared->helpers;
            shared->helpersDone.notify_all();
        });
        if (!started) {
            std::lock_guard guard(shared->lock);
            --shared->helpers;
            break;
        }
    }
    drain();
    std::unique_lock guard(shared->lock);
    shared->helpersDone.wait(guard, [&] { return shared->helpers == 0; });
    if (shared->error)
        std::rethrow_exception(shared->error);
}

} // namespace drovenkel::BoundedFanOut
