#include "analysis/files/DuplicateFinder.h"
#include "core/CancellationError.h"
#include "persistence/DiagnosticLogger.h"
#include "platform/Sha256.h"
#include "platform/TrashFixture.h"
#include "core/JsonCoding.h"
#include "scan/ScanEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ctime>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace drovenkel;

namespace {

QByteArray contentPattern(qint64 size, int seed = 0)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 12)) % 251);
    return b;
}

// Counts opened files and fails every file whose path contains `failing`.
class CountingReader final : public FileContentReader {
public:
    mutable std::atomic<int> opens{0};
    mutable std::atomic<int> openNow{0};
    mutable std::atomic<int> mostOpenAtOnce{0};
    mutable std::atomic<qint64> bytesRead{0};
    QByteArray failing;
    bool failOnRead = false; // open succeeds, every read fails

    std::unique_ptr<Handle> open(const QByteArray& path, Access access) const override
    {
        ++opens;
        const bool fails = !failing.isEmpty() && path.contains(failing);
        if (fails && !failOnRead)
            return nullptr;
        auto inner = FileContentReader::system()->open(path, access);
        if (!inner)
            return inner;
        if (fails)
            inner = std::make_unique<FailingHandle>(std::move(inner));
        const int now = ++openNow;
        for (int most = mostOpenAtOnce; now > most && !mostOpenAtOnce.compare_exchange_weak(most, now);) {
        }
        return std::make_unique<CountedHandle>(std::move(inner), openNow, bytesRead);
    }

private:
    struct CountedHandle final : Handle {
        CountedHandle(std::unique_ptr<Handle> h, std::atomic<int>& count, std::atomic<qint64>& bytes)
            : inner(std::move(h)), open(count), read(bytes)
        {
        }
        ~CountedHandle() override { --open; }
        std::optional<qint64> length() override { return inner->length(); }
        qint64 readAt(char* buffer, qint64 length, qint64 offset) override
        {
            const qint64 n = inner->readAt(buffer, length, offset);
            read += std::max<qint64>(n, 0);
            return n;
        }
        FileContentReader::DataRun dataAt(qint64 offset) override { return inner->dataAt(offset); }
        std::unique_ptr<Handle> inner;
        std::atomic<int>& open;
        std::atomic<qint64>& read;
    };

    struct FailingHandle final : Handle {
        explicit FailingHandle(std::unique_ptr<Handle> h) : inner(std::move(h)) {}
        std::optional<qint64> length() override { return inner->length(); }
        qint64 readAt(char*, qint64, qint64) override { return -1; }
        std::unique_ptr<Handle> inner;
    };
};

class DuplicateFinderTest : public ::testing::Test {
protected:
    void SetUp() override { DiagnosticLogger::shared().clear(); }

    // A file node as the scan builds it; the document identifier is optional. The change time
    // is the modification time (a file written once).
    FSNodePtr file(const QString& name, const QByteArray& content, std::optional<qint64> documentID = std::nullopt,
                   std::optional<Date> modified = Date::fromSecondsSince1970(1712345678.25))
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        auto node = FSNode::create(QUrl::fromLocalFile(path), QFileInfo(path).fileName(), false, content.size(),
                                   std::nullopt, modified);
        node->setLastChanged(modified);
        node->setDocumentIdentifier(documentID);
        return node;
    }

    static std::set<std::set<QString>> groupNames(const std::vector<DuplicateGroup>& groups)
    {
        std::set<std::set<QString>> out;
        for (const auto& g : groups) {
            std::set<QString> names;
            for (const auto& m : g.members())
                names.insert(m->name());
            out.insert(names);
        }
        return out;
    }

    static std::optional<DiagnosticEvent> logged(const QString& message)
    {
        for (const auto& e : DiagnosticLogger::shared().events())
            if (e.message == message)
                return e;
        return std::nullopt;
    }

    QTemporaryDir dir;
};

constexpr qint64 kSize = 200 * 1024;

} // namespace

TEST_F(DuplicateFinderTest, GroupsExactlyTheFilesWithEqualContent)
{
    const QByteArray base = contentPattern(kSize);
    auto flip = [&](qint64 offset) {
        QByteArray b = base;
        b[offset] = static_cast<char>(b[offset] ^ 0x5a);
        return b;
    };
    const QByteArray big = contentPattern(3 * 1048576 + 5, 3);
    std::vector<FSNodePtr> nodes = {
        file(QStringLiteral("a1"), base),
        file(QStringLiteral("first-byte"), flip(0)),
        file(QStringLiteral("sub/a2"), base),
        file(QStringLiteral("last-byte"), flip(kSize - 1)),
        file(QStringLiteral("middle"), flip(kSize / 2)), // same head and tail as a1
        file(QStringLiteral("a3"), base),
        file(QStringLiteral("big1"), big),
        file(QStringLiteral("big2"), big),
        file(QStringLiteral("lonely"), contentPattern(kSize + 1)),
        file(QStringLiteral("empty1"), {}),
        file(QStringLiteral("empty2"), {}),
    };
    // A further hard link is recorded with size 0; a folder never takes part.
    auto link = FSNode::create(nodes[0]->url(), QStringLiteral("a1-link"), false, 0, std::nullopt, std::nullopt);
    link->setHardlinkDuplicate(true);
    nodes.push_back(link);
    nodes.push_back(FSNode::create(QUrl::fromLocalFile(dir.path()), QStringLiteral("dir"), true, kSize, std::nullopt, std::nullopt));

    DuplicateFinder finder;
    std::vector<double> progress;
    const auto groups = finder.findDuplicates(nodes, [&](double p) { progress.push_back(p); });

    const std::set<std::set<QString>> expected = {
        {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")},
        {QStringLiteral("big1"), QStringLiteral("big2")},
    };
    EXPECT_EQ(groupNames(groups), expected);
    ASSERT_EQ(groups.size(), 2u);
    // Largest wasted bytes first; digest of the whole content.
    EXPECT_EQ(groups[0].fileSize(), big.size());
    EXPECT_EQ(groups[0].contentHash(), ContentHasher::digestOf(big));
    EXPECT_EQ(groups[1].wastedBytes(), 2 * kSize);

    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_TRUE(std::count(progress.begin(), progress.end(), 0.6) == 1);

    const auto start = logged(QStringLiteral("Duplikat-Suche gestartet"));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->context.value(QStringLiteral("fileCount")), QStringLiteral("9"));
    const auto done = logged(QStringLiteral("Duplikat-Suche abgeschlossen"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->context.value(QStringLiteral("groups")), QStringLiteral("2"));
    EXPECT_EQ(done->context.value(QStringLiteral("cloneGroups")), QStringLiteral("0"));
    EXPECT_EQ(done->context.value(QStringLiteral("wastedBytes")), QString::number(2 * kSize + big.size()));
}

// Never more files open at once than there are readers, however many files look alike, and
// progress after every file that is read whole.
TEST_F(DuplicateFinderTest, ReadsOneFilePerWorkerAtATime)
{
    const QByteArray content = contentPattern(262144 + 7, 5);
    std::vector<FSNodePtr> nodes;
    const int count = 4 * DuplicateFinder::workerCount() + 3;
    for (int i = 0; i < count; ++i)
        nodes.push_back(file(QStringLiteral("same-%1").arg(i), content));
    auto reader = std::make_shared<CountingReader>();
    DuplicateFinder finder(reader, DuplicateFinder::notCloned());
    std::vector<double> fullStage;
    const auto groups = finder.findDuplicates(nodes, [&](double p) {
        if (p > 0.6)
            fullStage.push_back(p);
    });
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].members().size(), size_t(count));
    EXPECT_LE(reader->mostOpenAtOnce, DuplicateFinder::workerCount());
    EXPECT_EQ(reader->openNow, 0);
    EXPECT_GE(fullStage.size(), size_t(count));
}

TEST_F(DuplicateFinderTest, NothingSharesASize)
{
    DuplicateFinder finder;
    std::vector<double> progress;
    const auto groups = finder.findDuplicates({file(QStringLiteral("x"), contentPattern(10)), file(QStringLiteral("y"), contentPattern(11))},
                                              [&](double p) { progress.push_back(p); });
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(progress, std::vector<double>{1.0});
    EXPECT_TRUE(logged(QStringLiteral("Duplikat-Suche gestartet")));
    EXPECT_FALSE(logged(QStringLiteral("Duplikat-Suche abgeschlossen")));

    // Fewer than two eligible files: no log, no progress.
    DiagnosticLogger::shared().clear();
    progress.clear();
    EXPECT_TRUE(finder.findDuplicates({file(QStringLiteral("z"), contentPattern(10))}, [&](double p) { progress.push_back(p); }).empty());
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(DiagnosticLogger::shared().events().empty());
}

TEST_F(DuplicateFinderTest, UnreadableFilesNeverFormAGroup)
{
    const QByteArray same = contentPattern(kSize);
    for (const bool failOnRead : {false, true}) {
        auto reader = std::make_shared<CountingReader>();
        reader->failing = "locked";
        reader->failOnRead = failOnRead;
        DuplicateFinder finder(reader);
        // Two unreadable files of one size (equal or not) and one readable copy of each.
        const auto groups = finder.findDuplicates(
            {file(QStringLiteral("locked-1"), same), file(QStringLiteral("locked-2"), contentPattern(kSize, 9)),
             file(QStringLiteral("locked-3"), same), file(QStringLiteral("readable"), same)},
            {});
        EXPECT_TRUE(groups.empty()) << failOnRead;

        const auto mixed = finder.findDuplicates(
            {file(QStringLiteral("ok-1"), same), file(QStringLiteral("locked-4"), same), file(QStringLiteral("ok-2"), same)}, {});
        ASSERT_EQ(mixed.size(), 1u) << failOnRead;
        EXPECT_EQ(groupNames(mixed), (std::set<std::set<QString>>{{QStringLiteral("ok-1"), QStringLiteral("ok-2")}}));
    }
}

TEST_F(DuplicateFinderTest, VanishedFileDropsOut)
{
    const QByteArray same = contentPattern(kSize);
    auto a = file(QStringLiteral("a"), same);
    auto b = file(QStringLiteral("b"), same);
    auto c = file(QStringLiteral("c"), same);
    ASSERT_TRUE(QFile::remove(b->path()));
    DuplicateFinder finder;
    EXPECT_EQ(groupNames(finder.findDuplicates({a, b, c}, {})),
              (std::set<std::set<QString>>{{QStringLiteral("a"), QStringLiteral("c")}}));
    ASSERT_TRUE(QFile::remove(c->path()));
    EXPECT_TRUE(finder.findDuplicates({a, b, c}, {}).empty());
}

TEST_F(DuplicateFinderTest, ClonesStandForOneFile)
{
    const QByteArray same = contentPattern(kSize);
    auto clone1 = file(QStringLiteral("clone1"), same);
    auto clone2 = file(QStringLiteral("clone2"), same);
    auto copy = file(QStringLiteral("copy"), same);
    const auto identity = [&](const FSNode& node) -> std::optional<DuplicateFinder::CloneIdentity> {
        if (node.name().startsWith(QLatin1String("clone")))
            return DuplicateFinder::CloneIdentity{42, 2};
        if (node.name() == QLatin1String("copy"))
            return DuplicateFinder::CloneIdentity{7, 1}; // not shared
        return std::nullopt;
    };
    DuplicateFinder finder(FileContentReader::system(), identity);
    EXPECT_TRUE(finder.findDuplicates({clone1, clone2}, {}).empty());
    const auto groups = finder.findDuplicates({clone1, clone2, copy}, {});
    EXPECT_EQ(groupNames(groups), (std::set<std::set<QString>>{{QStringLiteral("clone1"), QStringLiteral("copy")}}));
}

TEST_F(DuplicateFinderTest, CacheSparesReadingUnchangedFiles)
{
    const QByteArray same = contentPattern(kSize);
    const Date when = Date::fromSecondsSince1970(1712345678.123456789);
    std::vector<FSNodePtr> nodes = {
        file(QStringLiteral("a"), same, 11, when), file(QStringLiteral("b"), same, 12, when),
        file(QStringLiteral("unique"), contentPattern(kSize, 5), 13, when),
        file(QStringLiteral("no-id-1"), contentPattern(kSize + 7, 1)), file(QStringLiteral("no-id-2"), contentPattern(kSize + 7, 1)),
    };
    auto reader = std::make_shared<CountingReader>();
    DuplicateFinder first(reader);
    const auto groups = first.findDuplicates(nodes, {});
    ASSERT_EQ(groups.size(), 2u);
    const HashCache cache = first.currentHashCache();
    EXPECT_EQ(cache.entries.size(), 2);          // a and b were hashed whole
    EXPECT_EQ(cache.partials.size(), 1);         // unique only needed its partial digest
    EXPECT_TRUE(cache.entries.value(QStringLiteral("11")).partialSha256);
    EXPECT_FALSE(cache.entries.contains(QString())); // nodes without identifier get nothing

    // Through the document and back: only the files without identifier are read again.
    const HashCache reloaded = decodeDocument<HashCache>(QByteArray::fromStdString(encode(cache).dump(2)));
    reader->opens = 0;
    DuplicateFinder second(reader);
    second.setHashCache(reloaded);
    EXPECT_EQ(groupNames(second.findDuplicates(nodes, {})), groupNames(groups));
    EXPECT_EQ(reader->opens.load(), 4); // no-id-1 and no-id-2, partial and full

    // A changed file (other modification date) is read again and its entry replaced.
    const Date later = when.addingSeconds(60);
    nodes[1]->setLastModified(later);
    reader->opens = 0;
    EXPECT_EQ(groupNames(second.findDuplicates(nodes, {})), groupNames(groups));
    EXPECT_EQ(reader->opens.load(), 4 + 2); // b, partial and full
    EXPECT_EQ(second.currentHashCache().entries.value(QStringLiteral("12")).modificationDate, later);
}

namespace {

Date dateOf(const timespec& t)
{
    return Date::fromSecondsSince1970(static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9);
}

struct stat statOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// A file as the scan records it: its inode, allocated size and times, read from the disk.
FSNodePtr scanned(const QString& path)
{
    const struct stat st = statOf(path);
    auto node = FSNode::create(QUrl::fromLocalFile(path), QFileInfo(path).fileName(), false,
                               static_cast<qint64>(st.st_blocks) * 512, std::nullopt, dateOf(st.st_mtim));
    node->setLastChanged(dateOf(st.st_ctim));
    node->setDocumentIdentifier(static_cast<qint64>(st.st_ino));
    return node;
}

// Waits until the times the file system gives a file lie past `t`, so that a change made now
// shows in them.
void waitForTheClockToPass(const timespec& t)
{
    for (int i = 0; i < 2000; ++i) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > t.tv_sec || (now.tv_sec == t.tv_sec && now.tv_nsec > t.tv_nsec))
            return;
        ::usleep(1000);
    }
}

// Writes `content` over the file where it lies: same inode, same size.
void rewriteInPlace(const QString& path, const QByteArray& content)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, content.constData(), static_cast<size_t>(content.size()), 0), content.size());
    ::close(fd);
}

} // namespace

// A file rewritten in place keeps its inode and size; a tool that puts its modification time
// back leaves only the change time to tell. The cached digest holds only for a file where all
// of them are as they were: else the changed copy would still look like the original's twin.
TEST_F(DuplicateFinderTest, CachedDigestsHoldOnlyWhileTheFileIsUnchanged)
{
    const QByteArray original = contentPattern(kSize);
    QByteArray tagged = original;
    tagged[kSize / 2] = static_cast<char>(tagged[kSize / 2] ^ 0x21); // head and tail stay: read whole
    enum class Change { none, rewrittenTimePutBack, edited };
    struct Case {
        const char* name;
        Change change;
        bool grouped;
        int opens; // files opened by the second search
    };
    const Case cases[] = {
        {"unchanged: both digests come from the cache", Change::none, true, 0},
        {"rewritten in place, modification time put back", Change::rewrittenTimePutBack, false, 2},
        {"edited", Change::edited, false, 2},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString a = folder.filePath(QStringLiteral("a.jpg"));
        const QString b = folder.filePath(QStringLiteral("b.jpg"));
        for (const QString& path : {a, b}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        DuplicateFinder first(FileContentReader::system(), DuplicateFinder::notCloned());
        ASSERT_EQ(first.findDuplicates({scanned(a), scanned(b)}, {}).size(), 1u) << c.name;
        const HashCache saved = decodeDocument<HashCache>(QByteArray::fromStdString(encode(first.currentHashCache()).dump(2)));

        const struct stat before = statOf(b);
        if (c.change != Change::none) {
            waitForTheClockToPass(before.st_ctim);
            rewriteInPlace(b, tagged);
        }
        if (c.change == Change::rewrittenTimePutBack) {
            const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(b).constData(), times, 0), 0);
        }
        const struct stat after = statOf(b);
        ASSERT_EQ(after.st_ino, before.st_ino) << c.name;
        ASSERT_EQ(after.st_size, before.st_size) << c.name;
        ASSERT_EQ(after.st_mtim.tv_nsec == before.st_mtim.tv_nsec && after.st_mtim.tv_sec == before.st_mtim.tv_sec,
                  c.change != Change::edited)
            << c.name;

        auto reader = std::make_shared<CountingReader>();
        DuplicateFinder second(reader, DuplicateFinder::notCloned());
        second.setHashCache(saved);
        const auto groups = second.findDuplicates({scanned(a), scanned(b)}, {});
        EXPECT_EQ(groups.size(), c.grouped ? 1u : 0u) << c.name;
        EXPECT_EQ(reader->opens.load(), c.opens) << c.name;
        const QString key = HashCache::key(static_cast<qint64>(after.st_ino));
        EXPECT_EQ(second.currentHashCache().entries.value(key).sha256,
                  ContentHasher::digestOf(c.change == Change::none ? original : tagged))
            << c.name;
    }
}

// On FUSE an inode number is no key: a drive may number a file anew once the kernel forgot it
// (unionfs, mergerfs, sshfs). A digest there goes with the file's path, size and times: it is used
// again for the same ones however the drive numbers the file now, never for another path or
// another change time.
TEST_F(DuplicateFinderTest, OnFuseADigestGoesWithThePathSizeAndTimes)
{
    const QByteArray at = QFile::encodeName(dir.filePath(QStringLiteral("drive")));
    drovenkel::testing::FuseMount bindfs(QFile::encodeName(dir.filePath(QStringLiteral("backing"))), at);
    if (!bindfs.mounted())
        GTEST_SKIP() << "bindfs cannot be mounted here (scripts/install-deps installs it; it needs FUSE)";
    const QByteArray same = contentPattern(kSize);
    const std::pair<const char*, QByteArray> contents[] = {{"a.bin", same}, {"b.bin", same}, {"c.bin", contentPattern(kSize, 5)}};
    // Dated in the past, as files copied with their dates are: their change times stand apart from
    // their modification times, which shows that the drive keeps change times of its own (on a
    // FUSE drive of a type that does not tell, a file whose change time repeats its modification
    // time neither uses nor gets a digest from the cache).
    const struct timespec past[2] = {{1600000000, 0}, {1600000000, 0}};
    for (const auto& [name, content] : contents) {
        ASSERT_TRUE(drovenkel::testing::writeFile(at + '/' + name, content));
        ASSERT_EQ(::utimensat(AT_FDCWD, (at + '/' + name).constData(), past, 0), 0);
    }
    // A walk of the drive and its files by name.
    struct Walk {
        FSNodePtr root;
        std::map<QString, FSNodePtr> files;
        std::vector<FSNodePtr> all() const
        {
            return {files.at(QStringLiteral("a.bin")), files.at(QStringLiteral("b.bin")), files.at(QStringLiteral("c.bin"))};
        }
    };
    const auto walk = [&] {
        Walk w{ScanEngine().scan(QUrl::fromLocalFile(QFile::decodeName(at)), {}, {}).root, {}};
        for (const FSNodePtr& n : w.root->children())
            w.files[n->name()] = n;
        return w;
    };
    const Walk first = walk();
    ASSERT_EQ(first.files.size(), 3u);
    DuplicateFinder finder(FileContentReader::system(), DuplicateFinder::notCloned());
    const auto groups = finder.findDuplicates(first.all(), {});
    EXPECT_EQ(groupNames(groups), (std::set<std::set<QString>>{{QStringLiteral("a.bin"), QStringLiteral("b.bin")}}));
    const HashCache saved = decodeDocument<HashCache>(QByteArray::fromStdString(encode(finder.currentHashCache()).dump(2)));
    EXPECT_EQ(QSet<QString>(saved.entries.keyBegin(), saved.entries.keyEnd()),
              (QSet<QString>{HashCache::pathKey(at + "/a.bin"), HashCache::pathKey(at + "/b.bin")}));
    EXPECT_EQ(QSet<QString>(saved.partials.keyBegin(), saved.partials.keyEnd()), QSet<QString>{HashCache::pathKey(at + "/c.bin")});

    struct Case {
        const char* name;
        std::function<void(Walk&)> change;
        int opens; // files opened by the search
    };
    const Case cases[] = {
        {"as before", [](Walk&) {}, 0},
        // c's own partial digest is for its own times; a's digest is a's.
        {"another path with the size and times of a cached one",
         [](Walk& w) {
             const FSNodePtr& a = w.files[QStringLiteral("a.bin")];
             w.files[QStringLiteral("c.bin")]->setLastModified(a->lastModified());
             w.files[QStringLiteral("c.bin")]->setLastChanged(a->lastChanged());
         },
         1},
        {"the same path with another change time",
         [](Walk& w) {
             const FSNodePtr& b = w.files[QStringLiteral("b.bin")];
             b->setLastChanged(b->lastChanged()->addingSeconds(1));
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walk now = walk();
        for (const FSNodePtr& n : now.all())
            n->setDocumentIdentifier(*n->documentIdentifier() + 2); // as the drive numbers them anew
        c.change(now);
        auto reader = std::make_shared<CountingReader>();
        DuplicateFinder second(reader, DuplicateFinder::notCloned());
        second.setHashCache(saved);
        EXPECT_EQ(groupNames(second.findDuplicates(now.all(), {})), groupNames(groups));
        EXPECT_EQ(reader->opens.load(), c.opens);
    }
}

// An overlay shows the times of the drive below it. Over sshfs, whose change time repeats the
// modification time, a file edited on the server with its dates put back looks as it did: no digest
// is kept for a file there, and every search reads it. Over the local drive, where a file dated
// back shows a change time of its own, the digests are kept and spare the reading.
TEST_F(DuplicateFinderTest, OverADriveWithoutChangeTimesNoDigestStandsInForReading)
{
    using drovenkel::testing::FuseMount;
    const struct timespec past[2] = {{1600000000, 0}, {1600000000, 0}};
    const QByteArray same = contentPattern(kSize);
    QByteArray edited = same;
    edited[kSize / 2] = static_cast<char>(edited[kSize / 2] ^ 0x21); // head and tail stay: read whole
    struct Row {
        const char* name;
        std::optional<FuseMount::Kind> below;
        bool kept; // whether the unchanged files' digests are kept and used
    };
    const Row rows[] = {{"over the local drive", std::nullopt, true}, {"over sshfs", FuseMount::Kind::sshfs, false}};
    QStringList skipped;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray name = row.below ? FuseMount::name(*row.below) : QByteArray("local");
        const QByteArray lower = QFile::encodeName(dir.filePath(QStringLiteral("lower-") + QString::fromUtf8(name)));
        std::optional<FuseMount> drive;
        if (row.below) {
            drive.emplace(QFile::encodeName(dir.filePath(QStringLiteral("backing-") + QString::fromUtf8(name))), lower, *row.below);
            if (!drive->mounted()) {
                skipped << QString::fromUtf8(name + ": " + drive->skipReason());
                continue;
            }
        } else {
            ASSERT_TRUE(drovenkel::testing::makeDir(lower));
        }
        for (const char* file : {"/a.bin", "/b.bin"}) {
            ASSERT_TRUE(drovenkel::testing::writeFile(lower + file, same));
            ASSERT_EQ(::utimensat(AT_FDCWD, (lower + file).constData(), past, 0), 0);
        }
        const QByteArray at = QFile::encodeName(dir.filePath(QStringLiteral("over-") + QString::fromUtf8(name)));
        drovenkel::testing::OverlayVolume overlay(QFile::encodeName(dir.filePath(QStringLiteral("layers-") + QString::fromUtf8(name))),
                                                  at, lower);
        if (!overlay.mounted()) {
            skipped << QString::fromUtf8(name + " below an overlay: " + overlay.skipReason());
            continue;
        }
        HashCache cache = HashCache::empty();
        const auto search = [&] {
            const FSNodePtr root = ScanEngine().scan(QUrl::fromLocalFile(QFile::decodeName(at)), {}, {}).root;
            auto reader = std::make_shared<CountingReader>();
            DuplicateFinder finder(reader, DuplicateFinder::notCloned());
            finder.setHashCache(cache);
            const auto groups = finder.findDuplicates(root->leafNodes(), {});
            cache = finder.currentHashCache();
            return std::pair{groups.size(), reader->opens.load()};
        };
        const auto [groups, opened] = search();
        EXPECT_EQ(groups, 1u);
        EXPECT_EQ(cache.entries.size(), row.kept ? 2 : 0);
        // Unchanged: read as the first time, or not at all.
        EXPECT_EQ(search(), std::pair(size_t(1), row.kept ? 0 : opened));

        // b edited below the overlay (on the server), its length and dates as they were.
        ASSERT_TRUE(drovenkel::testing::writeFile(lower + "/b.bin", edited));
        ASSERT_EQ(::utimensat(AT_FDCWD, (lower + "/b.bin").constData(), past, 0), 0);
        EXPECT_EQ(search().first, 0u);
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
}

TEST_F(DuplicateFinderTest, MergeRules)
{
    const QByteArray same = contentPattern(kSize);
    const Date when = Date::fromSecondsSince1970(1700000000);
    auto a = file(QStringLiteral("a"), same, 1, when);
    auto b = file(QStringLiteral("b"), same, 2, when);
    auto c = file(QStringLiteral("c"), contentPattern(kSize, 4), 3, when);
    const QString digest = ContentHasher::digestOf(same);

    HashCache cache = HashCache::empty();
    // a: full entry without partial digest -> the partial digest is computed and merged in.
    cache.entries.insert(QStringLiteral("1"), {1, when, when, kSize, digest, std::nullopt});
    // c: outdated full entry with a partial digest -> the new partial entry is dropped.
    cache.entries.insert(QStringLiteral("3"), {3, when.addingSeconds(-5), when.addingSeconds(-5), kSize, QStringLiteral("old"), QStringLiteral("oldp")});

    auto reader = std::make_shared<CountingReader>();
    DuplicateFinder finder(reader);
    finder.setHashCache(cache);
    const auto groups = finder.findDuplicates({a, b, c}, {});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].contentHash(), digest);

    const HashCache after = finder.currentHashCache();
    EXPECT_TRUE(after.entries.value(QStringLiteral("1")).partialSha256);
    EXPECT_EQ(after.entries.value(QStringLiteral("1")).sha256, digest);
    EXPECT_EQ(after.entries.value(QStringLiteral("2")).sha256, digest);
    EXPECT_TRUE(after.entries.value(QStringLiteral("2")).partialSha256);
    EXPECT_EQ(after.entries.value(QStringLiteral("3")).partialSha256, QStringLiteral("oldp"));
    EXPECT_FALSE(after.partials.contains(QStringLiteral("3")));
    EXPECT_GT(after.savedAt, cache.savedAt);
    // a was opened for its partial digest only, b twice, c once.
    EXPECT_EQ(reader->opens.load(), 4);
}

TEST_F(DuplicateFinderTest, CancellationLeavesTheCacheAsItWas)
{
    const QByteArray same = contentPattern(kSize);
    std::vector<FSNodePtr> nodes;
    for (int i = 0; i < 20; ++i)
        nodes.push_back(file(QStringLiteral("f%1").arg(i), same, 100 + i));
    DuplicateFinder finder;
    HashCache cache = HashCache::empty();
    cache.partials.insert(QStringLiteral("999"), {Date::fromSecondsSince1970(5), Date::fromSecondsSince1970(5), 1, QStringLiteral("p")});
    finder.setHashCache(cache);
    const Json before = encode(finder.currentHashCache());

    for (const double stopAt : {0.0, 0.3, 0.7}) {
        std::stop_source stop;
        if (stopAt == 0.0)
            stop.request_stop();
        const auto progress = [&](double p) {
            if (p >= stopAt)
                stop.request_stop();
        };
        EXPECT_THROW(finder.findDuplicates(nodes, progress, stop.get_token()), CancellationError) << stopAt;
        EXPECT_EQ(encode(finder.currentHashCache()), before) << stopAt;
        EXPECT_FALSE(logged(QStringLiteral("Duplikat-Suche abgeschlossen")));
    }
}

// Disk images are often sparse and of one size: they are grouped by what they read as, and
// only their data is read. Equal allocation puts a and b in one bucket although their holes
// lie elsewhere.
TEST_F(DuplicateFinderTest, SparseImagesGroupByContentNotByTheirHoles)
{
    constexpr qint64 MiB = 1048576;
    const qint64 length = 256 * MiB;
    const QByteArray data = contentPattern(2 * MiB, 5);
    const QByteArray zeros(64 * 1024, '\0');
    struct Image {
        const char* name;
        QByteArray data;
        qint64 zerosAt;
    };
    const Image images[] = {{"a.img", data, 128 * MiB}, {"b.img", data, 192 * MiB}, {"c.img", contentPattern(2 * MiB, 6), 128 * MiB}};
    std::vector<FSNodePtr> nodes;
    for (const Image& image : images) {
        const QString path = dir.filePath(QString::fromLatin1(image.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(length));
        ASSERT_TRUE(f.seek(64 * MiB));
        f.write(image.data);
        ASSERT_TRUE(f.seek(image.zerosAt));
        f.write(zeros);
        f.close();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        if (st.st_blocks * 512 >= length)
            GTEST_SKIP() << "the temporary folder's file system keeps no holes";
        nodes.push_back(FSNode::create(QUrl::fromLocalFile(path), QString::fromLatin1(image.name), false,
                                       static_cast<qint64>(st.st_blocks) * 512, std::nullopt, std::nullopt));
    }
    ASSERT_EQ(nodes[0]->size(), nodes[1]->size());
    ASSERT_EQ(nodes[0]->size(), nodes[2]->size());

    auto reader = std::make_shared<CountingReader>();
    DuplicateFinder finder(reader, DuplicateFinder::notCloned());
    const auto groups = finder.findDuplicates(nodes, {});
    EXPECT_EQ(groupNames(groups), (std::set<std::set<QString>>{{QStringLiteral("a.img"), QStringLiteral("b.img")}}));
    // Heads and tails, then two images whole: their data, not their holes.
    EXPECT_LT(reader->bytesRead.load(), 8 * MiB);
}
