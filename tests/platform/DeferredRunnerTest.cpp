/*
 * Checks on a real ThreadDeferredRunner that the deadline decides which task runs first, and that
 * destroying the runner drops a task that is not yet due.
 */
#include "platform/DeferredRunner.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>

using namespace drovenkel;

TEST(ThreadDeferredRunner, RunsDueTasksInDeadlineOrderAndDropsWaitingOnesWhenDestroyed)
{
    std::atomic<bool> lateTaskRan{false};
    std::promise<std::vector<int>> done;
    {
        ThreadDeferredRunner runner;
        std::vector<int> order;
        // Handed over first but due last, so running tasks in the order of the calls would block
        // the two below.
        runner.runAfter(std::chrono::hours(1), [&] { lateTaskRan = true; });
        runner.runAfter(std::chrono::milliseconds(0), [&] { order.push_back(1); });
        runner.runAfter(std::chrono::milliseconds(0), [&] {
            order.push_back(2);
            done.set_value(order);
        });
        auto result = done.get_future();
        ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(result.get(), (std::vector<int>{1, 2}));
        // Leaving the scope must not wait an hour for the late task.
    }
    EXPECT_FALSE(lateTaskRan);
}
