/*
 * Tests a thumbnail loader for its limit on parallel decodes, cancellation, caching and the
 * handling of real files. The first two tests replace the decoder with one that blocks until
 * released, which makes the loader's state predictable while requests are withdrawn. Answers are
 * awaited by running the event loop on the test's thread. The last test calls the real decoder
 * directly, without a loader.
 */
#include "platform/ThumbnailLoader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// Runs the event loop between checks so that answers queued for this thread can arrive; merely
// sleeping would hold them back. Gives up after 20 seconds and returns false, so a lost answer
// fails the test instead of hanging it.
bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A decoder that holds every decode until the test lets them go, counting how many run.
struct HeldDecoder {
    // Guards the fields below, which decodes on several threads change while the test reads them.
    std::mutex mutex;
    std::condition_variable cv;
    bool released = false;
    int running = 0;
    int mostAtOnce = 0;
    int calls = 0;

    ThumbnailLoader::Decoder decoder()
    {
        // The function captures `this`, so the `HeldDecoder` must outlive every decode; the tests
        // declare it before the loader.
        return [this](const QString&, QSize size) {
            std::unique_lock lock(mutex);
            ++calls;
            mostAtOnce = std::max(mostAtOnce, ++running);
            cv.notify_all();
            // Waiting gives up the mutex, so other decodes can enter and be counted. `released`
            // stays true once set, and later decodes pass straight through.
            cv.wait(lock, [this] { return released; });
            --running;
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::red);
            return image;
        };
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        cv.notify_all();
    }
    int runningNow()
    {
        std::lock_guard lock(mutex);
        return running;
    }
};

} // namespace

TEST(ThumbnailLoader, AtMostFourDecodesRunAndACancelledRowGetsNothing)
{
    HeldDecoder held;
    std::vector<int> answered;
    {
        ThumbnailLoader loader;
        loader.setDecoder(held.decoder());
        auto row = std::make_unique<QObject>();
        std::vector<ThumbnailLoader::Ticket> tickets;
        // Four of the ten requests fill the slots and the rest wait. Only the last is tied to
        // `row`.
        for (int i = 0; i < 10; ++i)
            tickets.push_back(loader.request(QStringLiteral("/pictures/%1.jpg").arg(i), QSize(64, 64),
                                             i == 9 ? row.get() : nullptr, [&answered, i](const QImage&) { answered.push_back(i); }));
        // Waiting for four blocked decodes first ensures that requests 8 and 9 are still queued
        // when they are withdrawn.
        ASSERT_TRUE(waitUntil([&] { return held.runningNow() == 4; }));
        loader.cancel(tickets[8]); // still waiting for a slot: never decoded
        row.reset();               // its row went away
        held.release();
        ASSERT_TRUE(waitUntil([&] { return answered.size() == 8; }));
        // One more round of events gives a wrongly sent answer the chance to show up before the
        // counts are checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(held.mostAtOnce, ThumbnailLoader::kMaxConcurrentDecodes);
        // Ten requests less the cancelled one and the one whose row is gone.
        EXPECT_EQ(held.calls, 8);
        EXPECT_EQ(std::count(answered.begin(), answered.end(), 8), 0);
        EXPECT_EQ(std::count(answered.begin(), answered.end(), 9), 0);
        EXPECT_EQ(loader.pendingCount(), 0);
    }
}

TEST(ThumbnailLoader, AFinishedPictureComesFromTheCache)
{
    HeldDecoder held;
    // Released in advance, so decodes in this test never block.
    held.release();
    ThumbnailLoader loader;
    loader.setDecoder(held.decoder());
    QImage first, second;
    loader.request(QStringLiteral("/pictures/a.jpg"), QSize(32, 32), nullptr, [&](const QImage& i) { first = i; });
    ASSERT_TRUE(waitUntil([&] { return !first.isNull(); }));
    ASSERT_TRUE(loader.cached(QStringLiteral("/pictures/a.jpg"), QSize(32, 32)));
    loader.request(QStringLiteral("/pictures/a.jpg"), QSize(32, 32), nullptr, [&](const QImage& i) { second = i; });
    EXPECT_TRUE(second.isNull()); // never inside the call
    ASSERT_TRUE(waitUntil([&] { return !second.isNull(); }));
    // Two answers from one decode: the second came from the cache.
    EXPECT_EQ(held.calls, 1);
}

TEST(ThumbnailLoader, RealFilesAreFittedAndUndecodableOnesGiveNoPicture)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("wide.png"));
    QImage source(400, 100, QImage::Format_RGB32);
    source.fill(Qt::blue);
    ASSERT_TRUE(source.save(png, "PNG"));
    const QImage thumb = ThumbnailLoader::decodeThumbnail(png, QSize(80, 80));
    // The width sets the scale: 80 / 400 = 0.2, and 100 × 0.2 = 20, so the picture keeps its shape
    // instead of filling the square.
    EXPECT_EQ(thumb.size(), QSize(80, 20));

    // The name ends in .png but the content is text, so the name alone must not produce a picture.
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture at all");
    f.close();
    EXPECT_TRUE(ThumbnailLoader::decodeThumbnail(text, QSize(80, 80)).isNull());

    // A header that claims an enormous picture is refused before any pixel is allocated.
    QByteArray huge = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452"); // signature, IHDR
    // At four bytes a pixel this would take 65535 × 65535 × 4 = 17,179,344,900 bytes, about 16
    // GiB.
    huge += QByteArray::fromHex("0000FFFF0000FFFF0806000000");                   // 65535 × 65535, RGBA
    huge += QByteArray(4, '\0');
    const QString bomb = dir.filePath(QStringLiteral("bomb.png"));
    QFile b(bomb);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(huge);
    b.close();
    EXPECT_TRUE(ThumbnailLoader::decodeThumbnail(bomb, QSize(80, 80)).isNull());
    EXPECT_TRUE(ThumbnailLoader::decodeThumbnail(dir.path(), QSize(80, 80)).isNull()); // a folder
}
