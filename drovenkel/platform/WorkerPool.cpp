#include "platform/WorkerPool.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace drovenkel {

struct WorkerPool::State {
    explicit State(std::chrono::milliseconds idleFor) : expiry(idleFor) {}

    const std::chrono::milliseconds expiry;
    std::mutex mutex;
    std::condition_variable wake;  // idle threads wait here for a task
    std::condition_variable ended; // a task ended
    std::deque<std::function<void()>> queue;
    int threads = 0; // alive
    int waiting = 0; // idle: each task in the queue beyond the busy threads' is promised to one
    int running = 0; // tasks under way on the threads
    bool closing = false;

    bool done() const { return queue.empty() && running == 0; }
    // Whether an idle thread is left that no task in the queue is promised to.
    bool idleThreadFree() const { return size_t(waiting) > queue.size(); }

    // A new thread for `task`, made under the lock so that the counts never promise one that
    // does not exist. False where the system refuses it; `task` is then left as it was.
    bool spawn(const std::shared_ptr<State>& self, std::shared_ptr<std::function<void()>> task)
    {
        ++threads;
        ++running;
        try {
            std::thread([self, task] { serve(self, std::move(*task)); }).detach();
            return true;
        } catch (const std::system_error&) {
            --threads;
            --running;
            return false;
        }
    }
};

WorkerPool::WorkerPool(int maxThreads, std::chrono::milliseconds expiry)
    : m_maxThreads(std::max(maxThreads, 1)), m_process(::getpid()), m_state(std::make_shared<State>(expiry))
{
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closing = true;
    }
    m_state->wake.notify_all();
    waitForDone();
}

void WorkerPool::serve(const std::shared_ptr<State>& state, std::function<void()> first)
{
    State& s = *state;
    std::function<void()> task = std::move(first);
    for (;;) {
        task();
        task = nullptr; // what it holds goes here, not under the lock
        std::unique_lock lock(s.mutex);
        --s.running;
        if (s.done())
            s.ended.notify_all();
        while (s.queue.empty()) {
            if (s.closing) {
                --s.threads;
                return;
            }
            ++s.waiting;
            const bool expired = s.wake.wait_for(lock, s.expiry) == std::cv_status::timeout;
            --s.waiting;
            if (expired && s.queue.empty()) {
                --s.threads;
                return;
            }
        }
        task = std::move(s.queue.front());
        s.queue.pop_front();
        ++s.running;
    }
}

bool WorkerPool::tryStart(std::function<void()> task)
{
    std::unique_lock lock(m_state->mutex);
    if (m_state->idleThreadFree()) {
        m_state->queue.push_back(std::move(task));
        m_state->wake.notify_one();
        return true;
    }
    if (m_state->threads >= m_maxThreads)
        return false;
    return m_state->spawn(m_state, std::make_shared<std::function<void()>>(std::move(task)));
}

void WorkerPool::start(std::function<void()> task)
{
    std::unique_lock lock(m_state->mutex);
    if (m_state->idleThreadFree()) {
        m_state->queue.push_back(std::move(task));
        m_state->wake.notify_one();
        return;
    }
    // Every thread of the bound is busy: one of them takes it once it is free.
    if (m_state->threads >= m_maxThreads) {
        m_state->queue.push_back(std::move(task));
        return;
    }
    auto own = std::make_shared<std::function<void()>>(std::move(task));
    if (m_state->spawn(m_state, own))
        return;
    lock.unlock();
    // No thread to be had: a task that waited for one might wait for good.
    (*own)();
}

void WorkerPool::clear()
{
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(m_state->mutex);
    dropped.swap(m_state->queue);
    if (m_state->done())
        m_state->ended.notify_all();
}

bool WorkerPool::waitForDone(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_state->mutex);
    const auto done = [this] { return m_state->done(); };
    if (timeout.count() < 0) {
        m_state->ended.wait(lock, done);
        return true;
    }
    return m_state->ended.wait_for(lock, timeout, done);
}

WorkerPool& WorkerPool::PerProcess::get()
{
    const pid_t here = ::getpid();
    WorkerPool* pool = m_pool.load(std::memory_order_acquire);
    while (!pool || pool->m_process != here) {
        // The parent's pool, if any, is left as it is: its counts name threads this process lacks.
        auto* made = new WorkerPool(m_maxThreads, m_expiry);
        if (m_pool.compare_exchange_strong(pool, made, std::memory_order_acq_rel))
            return *made;
        delete made; // another thread was first; `pool` is now its pool
    }
    return *pool;
}

WorkerPool& WorkerPool::background()
{
    static PerProcess pool(backgroundThreadCount(), std::chrono::seconds(30));
    static const bool waitedForAtExit = [] {
        // As the application ends, its background work ends first (as Qt's own pool does).
        qAddPostRoutine([] { WorkerPool::background().waitForDone(); });
        return true;
    }();
    (void)waitedForAtExit;
    return pool.get();
}

int WorkerPool::backgroundThreadCount()
{
    return QThread::idealThreadCount();
}

} // namespace drovenkel
