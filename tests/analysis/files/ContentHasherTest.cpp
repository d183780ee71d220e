/*
 * Checks ContentHasher's partial digest (first and last chunk) and full digest (a hash over block
 * digests) against values worked out in memory from the same bytes. The tests write files to a
 * temporary folder, hash them by path and compare with hex() or blockwise(). To watch or disturb
 * the steps between, they pass in a ScriptedReader, which wraps the system reader, logs reads and
 * can fail them or alter what is said about holes. For sparse files, writeSparse() and
 * logicalContent() must get the same list of writes, and real holes are relied on only where
 * holesSupported() finds them.
 */
#include "analysis/files/ContentHasher.h"
#include "platform/Sha256.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <utility>
#include <vector>

using namespace drovenkel;

namespace {

constexpr qint64 kChunk = 65536;

// The bytes repeat every 251 positions, a length that divides neither the chunk nor the block
// size, so neighbouring pieces differ and a swapped or repeated one changes the digest. With seed
// 0 the first block starts with 0 and the second with 101, as 1048576 % 251 is 149 and 149 * 31 %
// 251 is 101.
QByteArray pattern(qint64 size, char seed = 0)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 31 + seed) % 251);
    return b;
}

// Hashes its argument before encoding it, so passing a digest gives the hash of that digest. The
// result is in lower case.
QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(Sha256::digest(bytes).toHex());
}

// The whole-content digest worked out by hand: SHA-256 over the digests of 1 MiB blocks.
QString blockwise(const QByteArray& content)
{
    // The last block may be short: 3 MiB + 17 bytes give four digests, the fourth over 17 bytes,
    // and the outer hash runs over 128 bytes. Empty content adds no digest at all, which leaves
    // the outer hash with empty input.
    QByteArray digests;
    for (qint64 at = 0; at < content.size(); at += ContentHasher::kDigestBlockSize)
        digests += Sha256::digest(content.mid(at, ContentHasher::kDigestBlockSize));
    return hex(digests);
}

// Records every positioned read and can fail chosen operations.
class ScriptedReader final : public FileContentReader {
public:
    // The switches are read through a reference at the time of each call, so a test sets them
    // before it starts hashing. With all defaults the reader passes opens, lengths and reads on
    // unchanged and reports no holes.
    bool failOpen = false;
    bool unknownLength = false;
    qint64 failReadAtOrAfter = -1; // fail reads that start at or after this offset
    QByteArray failPath;           // when set, only reads of paths containing it fail
    bool seesHoles = false;        // passes the system's holes on; otherwise all is data
    std::function<DataRun(qint64)> runs; // when set, the holes it reports instead
    std::shared_ptr<const FileContentReader> system = FileContentReader::system();
    // Holds the size asked for, not the number of bytes returned, so a sum over it is an upper
    // bound on what was read. It is mutable because open() is const and the handles see the reader
    // through a const reference.
    mutable std::vector<std::pair<qint64, qint64>> reads; // (offset, size)

    std::unique_ptr<Handle> open(const QByteArray& path, Access access) const override
    {
        if (failOpen)
            return nullptr;
        auto inner = system->open(path, access);
        if (!inner)
            return nullptr;
        // Whether this handle may fail is settled once, at opening: with no failPath every file
        // qualifies, otherwise only a path containing it. The handle keeps a reference to this
        // reader, so the reader has to outlive it.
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
            // Logged before the failure check, so a read that is made to fail appears in the log
            // too.
            m_r.reads.emplace_back(offset, size);
            // Only the starting offset counts. With a limit of 1048576, a read of 1 MiB at offset
            // 0 succeeds and the next one at 1048576 fails; a limit of 0 fails every read and -1
            // none.
            if (m_mayFail && m_r.failReadAtOrAfter >= 0 && offset >= m_r.failReadAtOrAfter)
                return -1;
            return m_inner->readAt(buffer, size, offset);
        }
        FileContentReader::DataRun dataAt(qint64 offset) override
        {
            // A scripted answer wins over seesHoles. Without either, the qualified call below runs
            // the base class's own dataAt() and the wrapped handle is never asked.
            if (m_r.runs)
                return m_r.runs(offset);
            return m_r.seesHoles ? m_inner->dataAt(offset) : Handle::dataAt(offset);
        }

    private:
        const ScriptedReader& m_r;
        std::unique_ptr<Handle> m_inner;
        bool m_mayFail;
    };
};

class ContentHasherTest : public ::testing::Test {
protected:
    // Returns the path in the file system's encoding, the form the hasher takes. The file is
    // closed first so that buffered bytes are on their way out before anything reads it; writing
    // to a name already used replaces the old content.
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
    // The sizes sit around the chunk of 65536 bytes. Up to one chunk there is no tail piece. At
    // 65537 the tail starts at 1 and overlaps the head in all but one byte, and at 204800 it
    // starts at 139264.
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
        // The overlap is hashed twice: a file of 65537 bytes gives 131072 bytes of input, not
        // 65537.
        const QByteArray expected = c.size > kChunk ? content.left(kChunk) + content.right(kChunk) : content;
        EXPECT_EQ(*digest, hex(expected)) << c.size;
    }
}

TEST_F(ContentHasherTest, FullDigestIsTheSha256OfItsBlockDigests)
{
    ContentHasher hasher;
    const QByteArray abc = write(QStringLiteral("abc"), "abc");
    // A file of one block still goes through both levels, so this is the SHA-256 of the SHA-256 of
    // "abc", since hex() hashes once more.
    EXPECT_EQ(hasher.fullDigest(abc, 1 << 20), hex(Sha256::digest("abc")));
    // Three whole blocks and one of 17 bytes, so that both full and short blocks are covered.
    const QByteArray big = pattern(3 * 1048576 + 17);
    EXPECT_EQ(hasher.fullDigest(write(QStringLiteral("big"), big), 1 << 20), blockwise(big));
    // The read step does not change the digest.
    EXPECT_EQ(hasher.fullDigest(write(QStringLiteral("big2"), big), 4097), blockwise(big));
    EXPECT_EQ(hasher.fullDigest(write(QStringLiteral("empty"), {}), 1 << 20),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    // The head it read along: up to the size asked for, across read steps, all of a shorter file.
    for (const auto& [file, content] : {std::pair{abc, QByteArray("abc")}, std::pair{write(QStringLiteral("big3"), big), big}})
        for (const qint64 step : {qint64{1} << 20, qint64{1000}}) {
            // Starts out larger than the three-byte file and uninitialized, so the hasher has to
            // shrink it and fill every byte that stays. In steps of 1000, the 4096 bytes come from
            // five reads, the last giving only 96.
            QByteArray head(4096, Qt::Uninitialized);
            ASSERT_TRUE(hasher.fullDigest(file, step, {}, &head));
            EXPECT_EQ(head, content.left(4096)) << file.constData() << " in steps of " << step;
        }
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
    // The middle byte, at 1048576, is the first of the second block. It lies outside the head,
    // which ends at 65535, and the tail, which begins at 2031616, so only the full digest can
    // notice it.
    const Case cases[] = {
        {"first byte", 0, true},
        {"last byte", size - 1, true},
        {"middle", size / 2, false},
    };
    const QByteArray original = write(QStringLiteral("original"), base);
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the base, so exactly one bit differs from the
        // original.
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
    // The partial digest needs the length to place its tail, while the full digest can do without
    // it. In the tail case the limit is 3080192, and a 1 MiB read starting at 2097152 would still
    // pass. The full digest is expected to fail there because a later read, such as the one that
    // finds the end of the file, starts past the limit.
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
    // The link points to a file that can be hashed, so a missing digest can only come from the
    // refusal to follow it.
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(QString::fromUtf8(path), link));
    EXPECT_FALSE(hasher.fullDigest(QFile::encodeName(link), 1 << 20)); // links are not followed
    // The stop is requested before the call, so the outcome does not depend on timing. A stopped
    // search for a digest gives an empty result here, not an exception.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(hasher.fullDigest(path, 1 << 20, stop.get_token()));
}

TEST_F(ContentHasherTest, FilesReadSideBySideGetTheirOwnDigests)
{
    const qint64 chunk = 4096; // several steps per file
    // 20580 bytes make five full steps and one of 100 bytes. All of it fits in a single digest
    // block, so the differences below arise within one block, not between blocks.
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
    // Results stand at the same index as their paths. The missing file keeps its place as an empty
    // value, which is why the sizes match and the indexes below can be used directly.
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
    // The file fails only after its first two steps, at offset 8192, when reading is already under
    // way. The results follow the order of this call, so failing[1] belongs to paths[2] and
    // failing[2] to paths[3].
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

namespace {

// A stretch of a sparse file that is written: `bytes` at `offset`.
struct Written {
    qint64 offset;
    QByteArray bytes;
};

// Whether files in `folder` can have holes: a file only truncated to its length is all hole.
bool holesSupported(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/probe"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Asking for data from offset 0 fails with ENXIO when the whole file is a hole; a file system
    // that does not track holes reports data at 0 instead. The result is stored before close and
    // unlink, which may change errno.
    const bool holes = ::ftruncate(fd, 1 << 20) == 0 && ::lseek(fd, 0, SEEK_DATA) < 0 && errno == ENXIO;
    ::close(fd);
    ::unlink(path.constData());
    return holes;
}

// A file of `length` bytes of which only `written` is written; the rest is hole.
QByteArray writeSparse(const QString& path, qint64 length, const std::vector<Written>& written)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << path.toStdString();
    // Sets the length first, without writing anything, so each range that no later write touches
    // stays a hole. Writes go in list order, and where two overlap the later one wins.
    EXPECT_EQ(::ftruncate(fd, length), 0);
    for (const Written& w : written)
        EXPECT_EQ(::pwrite(fd, w.bytes.constData(), static_cast<size_t>(w.bytes.size()), w.offset), w.bytes.size());
    ::close(fd);
    return native;
}

// What the file reads as.
QByteArray logicalContent(qint64 length, const std::vector<Written>& written)
{
    // Applies the writes in the same order as writeSparse(), so overlaps come out alike. Each
    // replacement swaps equal lengths, so the size stays at `length` as long as no write runs past
    // the end.
    QByteArray content(length, '\0');
    for (const Written& w : written)
        content.replace(w.offset, w.bytes.size(), w.bytes);
    return content;
}

} // namespace

// Holes are hashed as the zeros they read as: digests are equal exactly when the contents a
// full read gives are, whatever the layout of holes and written zeros.
TEST_F(ContentHasherTest, HolesDigestAsTheZerosTheyReadAs)
{
    if (!holesSupported(dir.path()))
        GTEST_SKIP() << "the temporary folder's file system keeps no holes";
    constexpr qint64 MiB = 1048576;
    const qint64 length = 3 * MiB + 12345; // not a whole number of blocks
    const QByteArray head = pattern(100000, 1);
    const QByteArray middle = pattern(70000, 2);
    const QByteArray tail = pattern(50000, 3);
    const QByteArray zeros(MiB + 5000, '\0');
    struct Case {
        const char* name;
        std::vector<Written> written;
    };
    // Three sets of cases read the same: the first three, the two with the middle data at the same
    // offset, and the two made only of zeros. The zeros written at MiB - 4096 run from the first
    // block through the whole second one into the third, so they cover a block that is elsewhere
    // skipped as a hole.
    const std::vector<Case> cases = {
        {"data at the start, ending in a hole", {{0, head}}},
        {"the same with zeros written over a hole", {{0, head}, {MiB - 4096, zeros}}},
        {"the same written out in full", {{0, logicalContent(length, {{0, head}})}}},
        {"data in the middle, off the block bounds", {{MiB + MiB / 2 + 4096, middle}}},
        {"the same data a page later", {{MiB + MiB / 2 + 8192, middle}}},
        {"the middle data with zeros written around it", {{MiB, zeros}, {MiB + MiB / 2 + 4096, middle}}},
        {"data at the end", {{length - tail.size(), tail}}},
        {"data at the start and the end", {{0, head}, {length - tail.size(), tail}}},
        {"only a hole", {}},
        {"only written zeros", {{0, QByteArray(length, '\0')}}},
        {"one whole block of data between holes", {{MiB, pattern(MiB, 4)}}},
    };
    // The four lists below share the index of `cases`; the later loops compare entries by it.
    ContentHasher hasher;
    std::vector<QByteArray> contents;
    std::vector<QByteArray> paths;
    std::vector<std::optional<QString>> full;
    std::vector<std::optional<QString>> partial;
    for (size_t i = 0; i < cases.size(); ++i) {
        contents.push_back(logicalContent(length, cases[i].written));
        paths.push_back(writeSparse(dir.filePath(QStringLiteral("sparse%1").arg(i)), length, cases[i].written));
        full.push_back(hasher.fullDigest(paths[i], MiB));
        partial.push_back(hasher.partialDigest(paths[i], kChunk));
        ASSERT_TRUE(full[i] && partial[i]) << cases[i].name;
        EXPECT_EQ(*full[i], blockwise(contents[i])) << cases[i].name;
        EXPECT_EQ(hasher.fullDigest(paths[i], 4097), full[i]) << cases[i].name << ": read in odd steps";
        // Uninitialized, so a hole that the hasher skips without filling in zeros here would show
        // up as leftover bytes.
        QByteArray firstBytes(8192, Qt::Uninitialized);
        EXPECT_EQ(hasher.fullDigest(paths[i], 4097, {}, &firstBytes), full[i]) << cases[i].name;
        EXPECT_EQ(firstBytes, contents[i].left(8192)) << cases[i].name << ": its head, holes as zeros";
        EXPECT_EQ(*partial[i], hex(contents[i].left(kChunk) + contents[i].right(kChunk))) << cases[i].name;
    }
    // Compares each pair once, 55 for the 11 cases, with the contents in memory deciding what
    // should be equal. The partial digests have to agree more often: data in the middle, a page
    // later or not there at all leaves both ends zero.
    for (size_t i = 0; i < cases.size(); ++i)
        for (size_t j = i + 1; j < cases.size(); ++j) {
            const bool same = contents[i] == contents[j];
            const bool sameEnds = contents[i].left(kChunk) == contents[j].left(kChunk)
                && contents[i].right(kChunk) == contents[j].right(kChunk);
            EXPECT_EQ(full[i] == full[j], same) << cases[i].name << " / " << cases[j].name;
            EXPECT_EQ(partial[i] == partial[j], sameEnds) << cases[i].name << " / " << cases[j].name;
        }
    // Read side by side, in steps that do and do not meet the holes' edges.
    for (const qint64 step : {MiB, qint64{65536 + 7}}) {
        const auto together = hasher.fullDigests(paths, step);
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(together[i], full[i]) << cases[i].name << ", side by side in steps of " << step;
    }
}

TEST_F(ContentHasherTest, HolesAreNotRead)
{
    if (!holesSupported(dir.path()))
        GTEST_SKIP() << "the temporary folder's file system keeps no holes";
    constexpr qint64 MiB = 1048576;
    const qint64 length = 64 * MiB;
    const std::vector<Written> written = {{0, pattern(100000, 5)}, {40 * MiB + 3, pattern(300000, 6)}};
    const QByteArray path = writeSparse(dir.filePath(QStringLiteral("image")), length, written);
    const QByteArray content = logicalContent(length, written);
    auto reader = std::make_shared<ScriptedReader>();
    // Without this the reader would report everything as data, and the whole 64 MiB would be asked
    // for.
    reader->seesHoles = true;
    ContentHasher hasher(reader);
    EXPECT_EQ(hasher.fullDigest(path, MiB), blockwise(content));
    EXPECT_EQ(hasher.partialDigest(path, kChunk), hex(content.left(kChunk) + content.right(kChunk)));
    // Adds up both calls above, the full and the partial digest, by the sizes requested.
    qint64 bytesAsked = 0;
    for (const auto& [offset, size] : reader->reads)
        bytesAsked += size;
    // What is allocated, rounded to pages and the head chunk, but none of the hole.
    EXPECT_LT(bytesAsked, 2 * MiB);
}

// A file system that answers nonsense about holes must not make the hasher read backwards or
// into nothing: data that starts before the asked offset, or ends at or before it, is read.
TEST_F(ContentHasherTest, NonsenseAboutHolesStillReadsTheContent)
{
    const QByteArray content = pattern(2 * 1048576 + 999);
    const QByteArray path = write(QStringLiteral("file"), content);
    // Each answer ends at or before the offset asked about, so a hasher that moved on to the end
    // of the run would never advance. The correct digest shows that it reads on from the asked
    // offset instead.
    const std::pair<const char*, std::function<FileContentReader::DataRun(qint64)>> cases[] = {
        {"data ends before it begins", [](qint64 offset) { return FileContentReader::DataRun{offset, offset - 7}; }},
        {"data began earlier and ended", [](qint64 offset) { return FileContentReader::DataRun{offset - 100, offset}; }},
        {"negative positions", [](qint64) { return FileContentReader::DataRun{-5, -1}; }},
    };
    for (const auto& [name, runs] : cases) {
        auto reader = std::make_shared<ScriptedReader>();
        reader->runs = runs;
        ContentHasher hasher(reader);
        EXPECT_EQ(hasher.fullDigest(path, 1 << 20), blockwise(content)) << name;
        EXPECT_EQ(hasher.partialDigest(path, kChunk), hex(content.left(kChunk) + content.right(kChunk))) << name;
        // The same path is given twice, and the second result is checked to show that it gets a
        // digest of its own.
        EXPECT_EQ(hasher.fullDigests({path, path}, 65536)[1], blockwise(content)) << name;
    }
}

// Holes are taken from the file system only for a file with fewer allocated blocks than its
// length. Any other file is read whole, whatever the file system says about holes: one that
// answers wrongly must not turn written data into zeros.
TEST_F(ContentHasherTest, HolesAreAskedForOnlyWhereBlocksAreMissing)
{
    constexpr qint64 MiB = 1048576;
    const qint64 length = 8 * MiB;
    const std::vector<Written> sparseData = {{0, pattern(100000, 7)}, {5 * MiB + 3, pattern(300000, 8)}};
    const QByteArray sparse = writeSparse(dir.filePath(QStringLiteral("sparse.img")), length, sparseData);
    const QByteArray dense = write(QStringLiteral("dense.img"), pattern(length, 9));
    const bool holes = holesSupported(dir.path());

    using Lookup = FileContentReader::HoleLookup;
    const Lookup honest = [](int fd, qint64 offset, int whence) { return static_cast<qint64>(::lseek(fd, offset, whence)); };
    // Nothing but a hole from the asked offset on.
    const Lookup allHole = [](int fd, qint64 offset, int whence) -> qint64 {
        // Says that no data follows, while the question for the next hole still gets the true
        // answer.
        if (whence == SEEK_DATA) {
            errno = ENXIO;
            return -1;
        }
        return ::lseek(fd, offset, whence);
    };
    // A hole from 1 MiB to 4 MiB that is not there.
    const Lookup madeUpHole = [length](int, qint64 offset, int whence) -> qint64 {
        // Asked for data at 2 MiB it answers 4 MiB, and asked for a hole at 0 it answers 1 MiB.
        // Believing it would turn three written megabytes into zeros and change the digest.
        if (whence == SEEK_DATA)
            return offset >= MiB && offset < 4 * MiB ? 4 * MiB : offset;
        return offset < MiB ? MiB : length;
    };
    // The file system cannot tell.
    const Lookup unsupported = [](int, qint64, int) -> qint64 {
        errno = EINVAL;
        return -1;
    };
    struct Case {
        const char* name;
        bool sparse;
        Lookup lookup;
        bool holesSkipped;
    };
    const Case cases[] = {
        {"a sparse file, the file system telling the truth", true, honest, true},
        {"a sparse file, the file system unable to tell", true, unsupported, false},
        {"a dense file", false, honest, false},
        {"a dense file, the file system saying it is all hole", false, allHole, false},
        {"a dense file, the file system making up a hole", false, madeUpHole, false},
    };
    for (const Case& c : cases) {
        // Only the sparse rows need real holes; the dense ones run on any file system.
        if (c.sparse && !holes)
            continue; // the temporary folder's file system keeps no holes
        const QByteArray path = c.sparse ? sparse : dense;
        const QByteArray content = c.sparse ? logicalContent(length, sparseData) : pattern(length, 9);
        auto reader = std::make_shared<ScriptedReader>();
        // Lets questions about holes reach the wrapped handle, and so the counting lookup below,
        // instead of being answered by the base class.
        reader->seesHoles = true;
        int lookups = 0;
        reader->system = FileContentReader::system([&](int fd, qint64 offset, int whence) {
            ++lookups;
            return c.lookup(fd, offset, whence);
        });
        ContentHasher hasher(reader);
        EXPECT_EQ(hasher.fullDigest(path, MiB), blockwise(content)) << c.name;
        qint64 bytesAsked = 0;
        for (const auto& [offset, size] : reader->reads)
            bytesAsked += size;
        if (c.holesSkipped) {
            EXPECT_LT(bytesAsked, 2 * MiB) << c.name;
        } else {
            EXPECT_GE(bytesAsked, length) << c.name;
        }
        // The lookups and bytes are judged here, when only the full digest has run; the calls
        // below add to both counters. A sparse file is asked about even when the file system
        // cannot tell, and is then read whole.
        EXPECT_EQ(lookups > 0, c.sparse) << c.name;
        EXPECT_EQ(hasher.partialDigest(path, kChunk), hex(content.left(kChunk) + content.right(kChunk))) << c.name;
        const auto together = hasher.fullDigests({path, dense}, MiB);
        EXPECT_EQ(together[0], blockwise(content)) << c.name << ", read side by side";
    }
}
