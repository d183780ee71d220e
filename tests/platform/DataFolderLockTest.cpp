#include "platform/DataFolderLock.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace drovenkel;

// Another process that holds the lock (here the system's flock tool, which takes the same
// kind of lock on the same file) makes us wait until it lets go.
TEST(DataFolderLock, WaitsForAnotherProcessThatHoldsTheFolder)
{
    QTemporaryDir dir;
    QProcess holder;
    holder.start(QStringLiteral("flock"), {dir.filePath(QString::fromLatin1(DataFolderLock::fileName)), QStringLiteral("-c"),
                                            QStringLiteral("echo held; sleep 0.4")});
    ASSERT_TRUE(holder.waitForReadyRead(5000)) << "flock did not start";
    QElapsedTimer waited;
    waited.start();
    {
        DataFolderLock lock(dir.path());
        EXPECT_TRUE(lock.isHeld());
        EXPECT_GE(waited.elapsed(), 300); // the holder lets go 0.4 s after it said so
    }
    holder.waitForFinished(5000);
}

// Threads of one process exclude each other; one thread may take the lock again inside.
TEST(DataFolderLock, ThreadsExcludeEachOtherAndOneThreadMayNest)
{
    QTemporaryDir dir;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    const auto work = [&] {
        for (int i = 0; i < 200; ++i) {
            DataFolderLock outer(dir.path());
            DataFolderLock nested(dir.path()); // re-entrant: does not wait for itself
            if (inside.fetch_add(1) != 0)
                overlaps.fetch_add(1);
            std::this_thread::yield();
            inside.fetch_sub(1);
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(overlaps.load(), 0);
}

TEST(DataFolderLock, AFolderThatCannotHoldTheLockFileHoldsNothing)
{
    DataFolderLock lock(QStringLiteral("/nonexistent/folder/of/drovenkel"));
    EXPECT_FALSE(lock.isHeld());
}
