#include "AppStateTestSupport.h"
#include "state/TaskHandle.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

TEST(RunInBackground, AnswersLaterOnTheContextsThreadAndNeverAGoneContext)
{
    // Later, through the event loop, even when the work is done at once.
    auto context = std::make_unique<QObject>();
    bool answered = false;
    QThread* answeredOn = nullptr;
    runInBackground(context.get(), [] { return 7; }, [&](Outcome<int> out) {
        answered = out.value == 7;
        answeredOn = QThread::currentThread();
    });
    WorkerPool::background().waitForDone();
    EXPECT_FALSE(answered);
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(answeredOn, context->thread());

    // A context destroyed while its work runs gets nothing.
    auto gate = std::make_shared<Gate>();
    bool late = false;
    auto gone = std::make_unique<QObject>();
    runInBackground(gone.get(), [gate] { gate->pass(); return 1; }, [&](Outcome<int>) { late = true; });
    gone.reset();
    gate->open();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(late);

    // Contexts destroyed on the main thread at the very moment workers answer: the workers
    // must never touch them (a sanitizer build reports any touch as a use after free).
    std::atomic<int> started{0};
    int delivered = 0;
    for (int i = 0; i < 400; ++i) {
        auto brief = std::make_unique<QObject>();
        runInBackground(brief.get(), [&started] { return ++started; }, [&](Outcome<int>) { ++delivered; });
        brief.reset();
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(started.load(), 400);
    EXPECT_EQ(delivered, 0);
}
