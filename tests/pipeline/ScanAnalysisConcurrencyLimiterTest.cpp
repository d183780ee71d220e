#include "pipeline/ScanAnalysisConcurrencyLimiter.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

using namespace drovenkel;

TEST(ScanAnalysisConcurrencyLimiter, HandsTheSlotToTheOldestWaiterAndKeepsLateArrivalsOut)
{
    ScanAnalysisConcurrencyLimiter limiter;
    std::vector<int> granted;
    int holding = 0;
    int mostHolding = 0;
    auto ask = [&](int who) {
        limiter.acquire([&, who] {
            granted.push_back(who);
            mostHolding = std::max(mostHolding, ++holding);
        });
    };
    auto giveBack = [&] {
        --holding;
        limiter.release();
    };

    ask(1);
    ask(2);
    ask(3);
    ask(4);
    EXPECT_EQ(granted, (std::vector<int>{1, 2}));
    EXPECT_EQ(limiter.waiterCount(), 2u);

    giveBack(); // 3 takes over the slot inside release
    EXPECT_EQ(granted, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(limiter.active(), 2);

    ask(5); // arrives after the hand-over: must queue behind 4, not take a free slot
    EXPECT_EQ(granted, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(limiter.waiterCount(), 2u);

    giveBack();
    giveBack();
    EXPECT_EQ(granted, (std::vector<int>{1, 2, 3, 4, 5}));
    giveBack();
    giveBack();
    EXPECT_EQ(limiter.active(), 0);
    EXPECT_EQ(limiter.waiterCount(), 0u);
    EXPECT_EQ(mostHolding, 2);
}

TEST(ScanAnalysisConcurrencyLimiter, UnpairedReleaseDoesNotCreateASlot)
{
    ScanAnalysisConcurrencyLimiter limiter(1);
    limiter.release();
    EXPECT_EQ(limiter.active(), 0);
    int granted = 0;
    limiter.acquire([&] { ++granted; });
    limiter.acquire([&] { ++granted; });
    EXPECT_EQ(granted, 1); // a stray release earlier must not have raised the limit
}

TEST(ScanAnalysisConcurrencyLimiter, BlockedThreadOwnsTheSlotBeforeItWakes)
{
    ScanAnalysisConcurrencyLimiter limiter(1);
    std::atomic<int> holding = 0;
    std::atomic<int> mostHolding = 0;
    auto enter = [&] { mostHolding = std::max(mostHolding.load(), ++holding); };

    limiter.acquire();
    std::thread waiter([&] {
        limiter.acquire(); // blocks until the test thread releases
        enter();
        --holding;
        limiter.release();
    });
    while (limiter.waiterCount() == 0) // the waiter is queued; no timing involved
        std::this_thread::yield();

    limiter.release();
    // The slot already belongs to the blocked thread, whether or not it has woken yet:
    // a caller arriving now must not hold a slot at the same time.
    std::atomic<bool> lateGranted = false;
    limiter.acquire([&] {
        enter();
        lateGranted = true;
    });
    waiter.join();
    EXPECT_TRUE(lateGranted);
    EXPECT_EQ(mostHolding, 1);
}
