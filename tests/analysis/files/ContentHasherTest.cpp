#include "analysis/files/ContentHasher.h"
#include "platform/Sha256.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>
#include <utility>
#include <vector>

using namespace drovenkel;

namespace {

constexpr qint64 kChunk = 65536;

QByteArray pattern(qint64 size, char seed = 0)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 31 + seed) % 251);
    return b;
}

QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(Sha256::digest(bytes).toHex());
}

// Records every positioned read and can fail chosen operations.
class ScriptedReader final : public FileContentReader {
public:
    bool failOpen = false;
    bool unknownLength = false;
    qint64 failReadAtOrAfter = -1; // fail reads that start at or after this offset
    QByteArray failPath;           // when set, only reads of paths containing it fail
    mutable std::vector<std::pair<qint64, qint64>> reads; // (offset, size)

    std::unique_ptr<Handle> open(const QByteArray& path, Access access) const override
    {
        if (failOpen)
            return nullptr;
        auto inner = FileContentReader::system()->open(path, access);
        if (!inner)
            return nullptr;
        return std::make_unique<ScriptedHandle>(*this, std::move(inner), failPath.isEmpty() || path.contains(failPath));
    }

private:
    class ScriptedHandle final : public Handle {
    public:
        ScriptedHandle(const ScriptedReader& r, std::unique_ptr<Handle> inner, bool mayFail)
            : m_r(r), m_inner(std::move(inner)), m_mayFail(mayFail)
        {
        }
        std::optional<qint64> length() override
        {
            return m_r.unknownLength ? std::nullopt : m_inner->length();
        }
        qint64 readAt(char* buffer, qint64 size, qint64 offset) override
        {
            m_r.reads.emplace_back(offset, size);
            if (m_mayFail && m_r.failReadAtOrAfter >= 0 && offset >= m_r.failReadAtOrAfter)
                return -1;
            return m_inner->readAt(buffer, size, offset);
        }

    private:
        const ScriptedReader& m_r;
        std::unique_ptr<Handle> m_inner;
        bool m_mayFail;
    };
};

class ContentHasherTest : public ::testing::Test {
protected:
    QByteArray write(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        return QFile::encodeName(path);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ContentHasherTest, PartialDigestReadsHeadAndTailOnly)
{
    struct Case {
        qint64 size;
        std::vector<std::pair<qint64, qint64>> reads;
    };
    const Case cases[] = {
        {0, {{0, kChunk}}},
        {1, {{0, kChunk}}},
        {kChunk, {{0, kChunk}}},
        {kChunk + 1, {{0, kChunk}, {1, kChunk}}},
        {200 * 1024, {{0, kChunk}, {200 * 1024 - kChunk, kChunk}}},
    };
    for (const Case& c : cases) {
        const QByteArray content = pattern(c.size);
        const QByteArray path = write(QStringLiteral("f%1").arg(c.size), content);
        auto reader = std::make_shared<ScriptedReader>();
        const auto digest = ContentHasher(reader).partialDigest(path, kChunk);
        ASSERT_TRUE(digest) << c.size;
        // Reads at the end of the file return 0; only the first read of each piece counts.
        std::vector<std::pair<qint64, qint64>> pieces;
        for (const auto& r : reader->reads)
            if (r.first == 0 || r.first == c.size - kChunk)
                pieces.push_back(r);
        EXPECT_EQ(pieces, c.reads) << c.size;
        const QByteArray expected = c.size > kChunk ? content.left(kChunk) + content.right(kChunk) : content;
        EXPECT_EQ(*digest, hex(expected)) << c.size;
    }
}

TEST_F(ContentHasherTest, FullDigestIsTheSha256OfTheWholeContent)
{
    ContentHasher hasher;
    const QByteArray abc = write(QStringLiteral("abc"), "abc");
    EXPECT_EQ(hasher.fullDigest(abc, 1 << 20),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    const QByteArray big = pattern(3 * 1048576 + 17);
    EXPECT_EQ(hasher.fullDigest(write(QStringLiteral("big"), big), 1 << 20), hex(big));
    EXPECT_EQ(hasher.fullDigest(write(QStringLiteral("empty"), {}), 1 << 20),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TEST_F(ContentHasherTest, SameSizeFilesAreToldApartWhereTheyDiffer)
{
    ContentHasher hasher;
    const qint64 size = 2 * 1048576;
    const QByteArray base = pattern(size);
    struct Case {
        const char* name;
        qint64 offset;
        bool partialDiffers;
    };
    const Case cases[] = {
        {"first byte", 0, true},
        {"last byte", size - 1, true},
        {"middle", size / 2, false},
    };
    const QByteArray original = write(QStringLiteral("original"), base);
    for (const Case& c : cases) {
        QByteArray changed = base;
        changed[c.offset] = static_cast<char>(changed[c.offset] ^ 0x01);
        const QByteArray other = write(QString::fromLatin1(c.name), changed);
        EXPECT_EQ(hasher.partialDigest(original, kChunk) != hasher.partialDigest(other, kChunk), c.partialDiffers) << c.name;
        EXPECT_NE(hasher.fullDigest(original, 1 << 20), hasher.fullDigest(other, 1 << 20)) << c.name;
    }
    EXPECT_EQ(hasher.fullDigest(original, 1 << 20), hasher.fullDigest(write(QStringLiteral("copy"), base), 1 << 20));
}

TEST_F(ContentHasherTest, AnyFailureGivesNoDigest)
{
    const qint64 size = 3 * 1048576;
    const QByteArray path = write(QStringLiteral("file"), pattern(size));
    struct Case {
        const char* name;
        bool failOpen;
        bool unknownLength;
        qint64 failFrom;
        bool partial;
        bool full;
    };
    const Case cases[] = {
        {"cannot open", true, false, -1, false, false},
        {"length unknown", false, true, -1, false, true},
        {"tail read fails", false, false, size - kChunk, false, false},
        {"read fails after the first megabyte", false, false, 1048576, false, false},
        {"first read fails", false, false, 0, false, false},
    };
    for (const Case& c : cases) {
        auto reader = std::make_shared<ScriptedReader>();
        reader->failOpen = c.failOpen;
        reader->unknownLength = c.unknownLength;
        reader->failReadAtOrAfter = c.failFrom;
        ContentHasher hasher(reader);
        EXPECT_EQ(hasher.partialDigest(path, kChunk).has_value(), c.partial) << c.name;
        EXPECT_EQ(hasher.fullDigest(path, 1 << 20).has_value(), c.full) << c.name;
    }

    ContentHasher hasher;
    EXPECT_FALSE(hasher.fullDigest(QFile::encodeName(dir.filePath(QStringLiteral("missing"))), 1 << 20));
    EXPECT_FALSE(hasher.partialDigest(QFile::encodeName(dir.path()), kChunk)); // a directory
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(QString::fromUtf8(path), link));
    EXPECT_FALSE(hasher.fullDigest(QFile::encodeName(link), 1 << 20)); // links are not followed
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(hasher.fullDigest(path, 1 << 20, stop.get_token()));
}

TEST_F(ContentHasherTest, FilesReadSideBySideGetTheirOwnDigests)
{
    const qint64 chunk = 4096; // several steps per file
    const QByteArray base = pattern(5 * chunk + 100);
    auto variant = [&](qint64 offset) {
        QByteArray b = base;
        b[offset] = static_cast<char>(b[offset] ^ 0x7f);
        return b;
    };
    const std::vector<QByteArray> paths = {
        write(QStringLiteral("s0"), base),
        write(QStringLiteral("s1"), variant(0)),             // differs in the first step
        write(QStringLiteral("s2"), base),
        write(QStringLiteral("s3"), variant(3 * chunk + 1)), // differs in a middle step
        write(QStringLiteral("s4"), base + "x"),             // one byte longer
        write(QStringLiteral("s5"), variant(3 * chunk + 1)),
        write(QStringLiteral("s6"), base.left(5 * chunk)),   // ends on a step boundary
        QFile::encodeName(dir.filePath(QStringLiteral("missing"))),
    };
    ContentHasher hasher;
    const auto together = hasher.fullDigests(paths, chunk);
    ASSERT_EQ(together.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(together[i], hasher.fullDigest(paths[i], chunk)) << i;
    EXPECT_EQ(together[0], together[2]);
    EXPECT_EQ(together[3], together[5]);
    EXPECT_NE(together[0], together[3]);
    EXPECT_FALSE(together[7]);

    // A read error in one file drops that file only; a stop drops them all.
    auto reader = std::make_shared<ScriptedReader>();
    reader->failReadAtOrAfter = 2 * chunk;
    reader->failPath = "s2";
    const auto failing = ContentHasher(reader).fullDigests({paths[0], paths[2], paths[3]}, chunk);
    EXPECT_EQ(failing[0], together[0]);
    EXPECT_FALSE(failing[1]);
    EXPECT_EQ(failing[2], together[3]);
    std::stop_source stop;
    stop.request_stop();
    for (const auto& d : hasher.fullDigests(paths, chunk, stop.get_token()))
        EXPECT_FALSE(d);
}
