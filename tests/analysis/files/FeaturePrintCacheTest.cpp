#include "ImageFixtures.h"

#include "analysis/files/FeaturePrintCache.h"
#include "platform/Sha256.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

ImagePrint samplePrint(int seed) { return *ImagePrint::ofImage(syntheticPhoto(seed, QSize(64, 48))); }

void setModified(const QString& path, qint64 seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

TEST(FeaturePrintCache, KeyFromPathBytesAndWholeSeconds)
{
    const Date d = Date::fromSecondsSince1970(1709647629.75); // 2024-03-05T14:07:09.75Z
    const QString key = FeaturePrintCache::cacheKey("/p/a.jpg", d);
    EXPECT_EQ(key.size(), 64);
    EXPECT_EQ(key, key.toLower());
    EXPECT_EQ(key, FeaturePrintCache::cacheKey("/p/a.jpg", Date::fromSecondsSince1970(1709647629.0)));
    EXPECT_EQ(key, Sha256::hexDigest(QStringLiteral("/p/a.jpg") + QChar(0) + QStringLiteral("2024-03-05T14:07:09Z")));
    EXPECT_NE(key, FeaturePrintCache::cacheKey("/p/a.jpg", d.addingSeconds(1)));
    EXPECT_NE(key, FeaturePrintCache::cacheKey("/p/b.jpg", d));
    // No date: the distant past; paths that are not UTF-8 keep their bytes apart.
    EXPECT_EQ(FeaturePrintCache::cacheKey("/p/a.jpg", std::nullopt),
              Sha256::hexDigest(QStringLiteral("/p/a.jpg") + QChar(0) + QStringLiteral("0001-01-01T00:00:00Z")));
    EXPECT_NE(FeaturePrintCache::cacheKey("/p/\xE4.jpg", d), FeaturePrintCache::cacheKey("/p/\xF6.jpg", d));
}

// A stored print is used only when intact, of this version and of the very same file.
TEST(FeaturePrintCache, LoadTrustsOnlyIntactCurrentPrints)
{
    QTemporaryDir tmp;
    const FeaturePrintCache cache(tmp.filePath("nested/SimilarImagesCache"));
    const ImagePrint print = samplePrint(1);
    const ImageSourceStamp stamp{1234, 1709647629'250000000};
    const QString key = FeaturePrintCache::cacheKey("/p/a.jpg", std::nullopt);
    EXPECT_FALSE(cache.load(key, stamp)); // no folder yet
    ASSERT_TRUE(cache.store(print, key, stamp)); // creates the folders
    EXPECT_EQ(cache.load(key, stamp), print);

    // Edited within the same second: the size or the nanoseconds differ.
    EXPECT_FALSE(cache.load(key, {1235, stamp.modifiedNanoseconds}));
    EXPECT_FALSE(cache.load(key, {1234, stamp.modifiedNanoseconds + 1}));

    const QByteArray good = FeaturePrintCache::encode(print, stamp);
    struct Row {
        const char* name;
        QByteArray data;
    };
    QByteArray flipped = good;
    flipped[30] = static_cast<char>(flipped[30] ^ 0x01);
    QByteArray otherVersion = good;
    otherVersion[6] = static_cast<char>(otherVersion[6] + 1);
    const Row rows[] = {
        {"empty", {}},
        {"cut short", good.left(good.size() - 3)},
        {"one bit flipped", flipped},
        {"older print version", otherVersion},
        {"trailing bytes", good + "xx"},
        {"someone else's archive", QByteArray("bplist00") + QByteArray(100, 'a')},
    };
    for (const Row& row : rows) {
        writeFile(cache.filePath(key), row.data);
        EXPECT_FALSE(cache.load(key, stamp)) << row.name;
    }
    // A damaged file is simply written over by the next store.
    ASSERT_TRUE(cache.store(print, key, stamp));
    EXPECT_EQ(cache.load(key, stamp), print);

    // A page keeps its page grid through the cache.
    const auto page = ImagePrint::ofImage(syntheticTypesetPage(2, 2));
    ASSERT_TRUE(page && page->isMostlyBackground());
    ASSERT_TRUE(cache.store(*page, key, stamp));
    EXPECT_EQ(cache.load(key, stamp), page);
}

// The oldest prints go first, counted by the blocks they take, and nothing but our own files.
TEST(FeaturePrintCache, PruneRemovesOldestOwnFilesOnly)
{
    QTemporaryDir tmp;
    const FeaturePrintCache cache(tmp.filePath("c"));
    EXPECT_TRUE(cache.prune(0)); // a missing folder is fine
    const ImagePrint print = samplePrint(2);
    std::vector<QString> keys;
    for (int i = 0; i < 10; ++i) {
        keys.push_back(FeaturePrintCache::cacheKey(QByteArray("/p/") + QByteArray::number(i), std::nullopt));
        ASSERT_TRUE(cache.store(print, keys.back(), {}));
        setModified(cache.filePath(keys.back()), 1'000'000 + i * 10);
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(cache.filePath(keys[0])).constData(), &st), 0);
    const qint64 block = static_cast<qint64>(st.st_blocks) * 512;
    ASSERT_GT(block, 0);

    // Others' files: never counted, never removed, even when named like ours or older.
    const QStringList foreign{"notes.txt", "X.FEATUREPRINT", "short.featureprint", ".hidden.featureprint"};
    for (const QString& name : foreign) {
        writeFile(cache.directory() + '/' + name, QByteArray(100000, 'x'));
        setModified(cache.directory() + '/' + name, 1);
    }
    const QString folderNamedLikeOurs = cache.filePath(FeaturePrintCache::cacheKey("/dir", std::nullopt));
    ASSERT_TRUE(QDir().mkpath(folderNamedLikeOurs));

    EXPECT_TRUE(cache.prune(10 * block)); // exactly the budget: untouched
    for (const QString& k : keys)
        EXPECT_TRUE(QFile::exists(cache.filePath(k)));

    EXPECT_TRUE(cache.prune(6 * block));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(QFile::exists(cache.filePath(keys[static_cast<size_t>(i)])), i >= 4) << i;
    for (const QString& name : foreign)
        EXPECT_TRUE(QFile::exists(cache.directory() + '/' + name)) << qPrintable(name);
    EXPECT_TRUE(QFileInfo(folderNamedLikeOurs).isDir());
}
