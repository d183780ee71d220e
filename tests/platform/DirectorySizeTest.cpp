/*
 * Builds folder trees on disk and checks what a measurement adds up: the files' blocks and bytes,
 * with each inode counted once, symbolic links left out and unreadable folders passed over.
 * Expected block counts come from the file system, through the fixture's allocated() or du,
 * because the blocks a file takes depend on where the test runs. Several trees are measured both
 * serially and in parallel, and both must give the same totals. The last two tests cover the parts
 * below a measurement, the folder walk and the bounded fan-out.
 */
#include "platform/BoundedFanOut.h"
#include "platform/DirectorySize.h"
#include "platform/FolderWalker.h"
#include "scan/TreeFixture.h"

#include <QProcess>
#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace drovenkel;
using drovenkel::testing::ScriptedAccess;
using drovenkel::testing::TreeFixture;

namespace {

// What `find DIR ! -type d` would add up: every non-folder's blocks once per inode.
qint64 expectedAllocated(const TreeFixture& t, const QStringList& files)
{
    qint64 sum = 0;
    // Does not look for shared inodes, so a list may name only one of several hard links to the
    // same file.
    for (const QString& f : files)
        sum += t.allocated(f);
    return sum;
}

// Sets only the two options the tests vary and leaves the rest at their defaults, so one tree can
// be measured both ways in a loop.
DirectoryMeasurement measure(const QString& path, bool parallel, DirectoryAccess* access = nullptr)
{
    DirectoryMeasurement::Options o;
    o.parallel = parallel;
    o.access = access;
    return DirectoryMeasurement::measure(path, o);
}

} // namespace

TEST(DirectorySize, CountsEveryFileOnceWhateverTheDepth)
{
    TreeFixture t;
    t.file(QStringLiteral("top.bin"), 5000);
    t.file(QStringLiteral(".hidden"), 3000);
    t.file(QStringLiteral("a/one.bin"), 7000);
    t.file(QStringLiteral("a/b/c/three.bin"), 9000);
    t.file(QStringLiteral("Tool.app/Contents/MacOS/tool"), 11000); // package contents count
    t.mkdir(QStringLiteral("empty"));
    const qint64 expected = expectedAllocated(
        t, {QStringLiteral("top.bin"), QStringLiteral(".hidden"), QStringLiteral("a/one.bin"),
            QStringLiteral("a/b/c/three.bin"), QStringLiteral("Tool.app/Contents/MacOS/tool")});
    // On a file system that reported no blocks, the comparisons below would pass with 0 on both
    // sides and prove nothing.
    ASSERT_GT(expected, 0);

    for (bool parallel : {false, true}) {
        const DirectoryMeasurement m = measure(t.root(), parallel);
        EXPECT_TRUE(m.rootListed);
        EXPECT_EQ(m.allocatedBytes, expected) << parallel;
        // 35000 bytes of content in all. Unlike the allocated bytes, this does not depend on the
        // file system's block size.
        EXPECT_EQ(m.logicalBytes, 5000 + 3000 + 7000 + 9000 + 11000) << parallel;
        EXPECT_EQ(m.fileCount, 5) << parallel;
        EXPECT_EQ(m.unreadableFolders, 0);
    }
    EXPECT_EQ(allocatedDirectorySize(t.root()), expected);
    EXPECT_EQ(measureDirectory(t.root()), expected);
    EXPECT_EQ(allocatedDirectorySize(t.path(QStringLiteral("empty"))), 0);
}

TEST(DirectorySize, MatchesTheBlocksTheSystemReports)
{
    TreeFixture t;
    // 120 files of 100 to 19108 bytes (100 + 19 * 997 + 5 * 13), so rounding up to whole blocks
    // differs from file to file.
    for (int d = 0; d < 6; ++d)
        for (int f = 0; f < 20; ++f)
            t.file(QStringLiteral("d%1/sub/f%2").arg(d).arg(f), 100 + f * 997 + d * 13);
    // A sum of lengths would count these 50 MiB in full, while du counts only the blocks the file
    // really takes.
    t.sparse(QStringLiteral("d0/sparse"), 50 * 1024 * 1024);
    QProcess du;
    // With -s du prints one line for the whole tree, and with -B1 its figure is in bytes; the
    // figure ends at the tab.
    du.start(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("-B1"), t.root()});
    ASSERT_TRUE(du.waitForFinished(10000));
    const qint64 duBytes = du.readAllStandardOutput().split('\t').value(0).toLongLong();
    // du also counts the folders' own blocks, which a measurement of files leaves out.
    qint64 folders = 0;
    FolderWalker::walk(QFile::encodeName(t.root()), [&](const QByteArray&, const DirectoryEntry& e) {
        if (e.type == DirectoryEntry::Type::directory)
            folders += e.allocatedSize;
        return true;
    });
    struct stat st;
    // The walk reports what lies below the root but not the root itself, whose blocks du does
    // count, so they are added here. st_blocks is in units of 512 bytes whatever the file system's
    // block size.
    ASSERT_EQ(::stat(QFile::encodeName(t.root()).constData(), &st), 0);
    folders += st.st_blocks * 512;
    EXPECT_EQ(measureDirectory(t.root()), duBytes - folders);
}

TEST(DirectorySize, HardLinksCountOncePerMeasurement)
{
    TreeFixture t;
    // One inode gets four names in three folders: x, y and the root. The record of inodes already
    // counted therefore has to span the whole measurement, and in the parallel run its workers
    // too.
    t.file(QStringLiteral("x/original"), 64 * 1024);
    t.hardlink(QStringLiteral("x/original"), QStringLiteral("x/same-folder"));
    t.mkdir(QStringLiteral("y"));
    t.hardlink(QStringLiteral("x/original"), QStringLiteral("y/other-folder"));
    t.hardlink(QStringLiteral("x/original"), QStringLiteral("top-level"));
    const qint64 once = t.allocated(QStringLiteral("x/original"));
    for (bool parallel : {false, true}) {
        const DirectoryMeasurement m = measure(t.root(), parallel);
        EXPECT_EQ(m.allocatedBytes, once) << parallel;
        EXPECT_EQ(m.fileCount, 1) << parallel;
    }
    // Each measurement starts afresh.
    EXPECT_EQ(measureDirectory(t.path(QStringLiteral("y"))), once);
    // Two names in x still count once. Measured separately, x and y together give twice what the
    // root gives, so the sizes of subfolders cannot simply be added up to get their parent's.
    EXPECT_EQ(measureDirectory(t.path(QStringLiteral("x"))), once);
}

TEST(DirectorySize, SymbolicLinksAreNeverFollowed)
{
    TreeFixture outside;
    // The targets lie in a second tree and hold 4 MiB each, so following even one link would far
    // exceed the single file of 4096 bytes.
    outside.file(QStringLiteral("big/data"), 4 * 1024 * 1024);
    outside.file(QStringLiteral("big.bin"), 4 * 1024 * 1024);
    TreeFixture t;
    t.file(QStringLiteral("real"), 4096);
    t.symlink(outside.path(QStringLiteral("big.bin")), QStringLiteral("link-to-file"));
    t.symlink(outside.path(QStringLiteral("big")), QStringLiteral("link-to-folder"));
    t.mkdir(QStringLiteral("sub"));
    t.symlink(outside.path(QStringLiteral("big")), QStringLiteral("sub/deeper-link"));
    for (bool parallel : {false, true})
        EXPECT_EQ(measure(t.root(), parallel).allocatedBytes, t.allocated(QStringLiteral("real"))) << parallel;
    std::set<std::string> seen;
    FolderWalker::walk(QFile::encodeName(t.root()), [&](const QByteArray&, const DirectoryEntry& e) {
        seen.insert(std::string(e.name));
        return true;
    });
    // The walk does not hand links to the visitor at all: none of the three appears here, not even
    // as an entry of its own.
    EXPECT_EQ(seen, (std::set<std::string>{"real", "sub"}));
}

TEST(DirectorySize, UnreadableFoldersLeaveTheRestCounted)
{
    TreeFixture t;
    t.file(QStringLiteral("ok/a"), 8192);
    t.file(QStringLiteral("ok/locked/b"), 8192);
    t.file(QStringLiteral("locked/c"), 8192);
    t.file(QStringLiteral("flaky/d"), 8192);
    t.file(QStringLiteral("flaky/e"), 8192);
    ScriptedAccess access;
    for (const char* p : {"ok/locked", "locked"}) {
        const std::string path = QFile::encodeName(t.path(QLatin1String(p))).toStdString();
        access.bulkFailures.insert(path);
        access.bulkError = EACCES;
    }
    // This one breaks off in the middle of a bulk read and is read again entry by entry:
    // nothing it showed before the break may count twice.
    ScriptedAccess flaky;
    // bulkError keeps the fixture's default here, so this failure is not the EACCES of a locked
    // folder.
    flaky.bulkFailures.insert(QFile::encodeName(t.path(QStringLiteral("flaky"))).toStdString());
    const qint64 each = t.allocated(QStringLiteral("ok/a"));
    for (bool parallel : {false, true}) {
        const DirectoryMeasurement m = measure(t.root(), parallel, &access);
        EXPECT_TRUE(m.rootListed);
        // Five files of equal size, of which b and c lie in the locked folders; a, d and e remain.
        // With the flaky access all five count, d and e once each despite the second reading.
        EXPECT_EQ(m.allocatedBytes, 3 * each) << parallel;
        EXPECT_EQ(m.unreadableFolders, 2) << parallel;
        EXPECT_EQ(measure(t.root(), parallel, &flaky).allocatedBytes, 5 * each) << parallel;
    }
    // The root itself unreadable, missing or a plain file: nothing.
    ScriptedAccess rootLocked;
    rootLocked.bulkFailures.insert(QFile::encodeName(t.root()).toStdString());
    rootLocked.bulkError = EACCES;
    EXPECT_FALSE(measure(t.root(), true, &rootLocked).rootListed);
    // The size alone is 0 here, just as for an empty folder; rootListed is what shows that the
    // root could not be read.
    EXPECT_EQ(allocatedDirectorySize(t.root(), {}, &rootLocked), 0);
    EXPECT_EQ(measureDirectory(t.path(QStringLiteral("missing"))), 0);
    EXPECT_EQ(allocatedDirectorySize(t.path(QStringLiteral("ok/a"))), 0);
}

TEST(FolderWalker, PackagesAsLeavesAndStopping)
{
    TreeFixture t;
    t.file(QStringLiteral("Tool.app/Contents/Info.plist"), 10);
    // Upper case on purpose of the check: the suffix has to mark a package whatever its case, or
    // "lib" would be seen below.
    t.file(QStringLiteral("Kit.FRAMEWORK/lib"), 10);
    t.file(QStringLiteral("plain/file"), 10);
    std::set<std::string> seen;
    FolderWalker::Options options;
    // Packages are still handed to the visitor but not entered, so Contents, Info.plist and lib
    // stay out of what is seen.
    options.descendIntoPackages = false;
    const auto outcome = FolderWalker::walk(
        QFile::encodeName(t.root()),
        [&](const QByteArray&, const DirectoryEntry& e) {
            seen.insert(std::string(e.name));
            return true;
        },
        options);
    EXPECT_TRUE(outcome.rootListed);
    EXPECT_EQ(seen, (std::set<std::string>{"Tool.app", "Kit.FRAMEWORK", "plain", "file"}));

    std::stop_source stop;
    // Requested before the walk starts. The visitor below returns true throughout, so cancelled
    // can come only from the token.
    stop.request_stop();
    options.stop = stop.get_token();
    EXPECT_TRUE(FolderWalker::walk(QFile::encodeName(t.root()), [](auto&, auto&) { return true; }, options).cancelled);
    DirectoryMeasurement::Options m;
    m.stop = stop.get_token();
    EXPECT_TRUE(DirectoryMeasurement::measure(t.root(), m).cancelled);
}

TEST(BoundedFanOut, NestedFanOutsFinishAndStayBounded)
{
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    std::atomic<int> done{0};
    // Every outer item fans out again, as a bundle analysis measures its folders: with more
    // items than pool threads at both levels this would deadlock on a plain pool.
    BoundedFanOut::forEach(16, [&](size_t) {
        BoundedFanOut::forEach(16, [&](size_t) {
            const int now = ++running;
            int p = peak.load();
            // Raises peak to now unless another thread has already set it as high. A failed
            // exchange loads the current peak into p, so the next round compares with the newer
            // value.
            while (now > p && !peak.compare_exchange_weak(p, now)) {
            }
            // Keeps each item running for a while, so that items overlap and peak shows how many
            // really run at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --running;
            ++done;
        });
    });
    // 16 outer items times 16 inner ones: each inner item has run by the time the outer call
    // returns.
    EXPECT_EQ(done.load(), 256);
    // The pool's threads plus the calling thread.
    EXPECT_LE(peak.load(), BoundedFanOut::sharedPool().maxThreadCount() + 1);

    std::atomic<int> calls{0};
    EXPECT_THROW(BoundedFanOut::forEach(100,
                                        [&](size_t i) {
                                            ++calls;
                                            if (i == 3)
                                                throw std::runtime_error("item 3");
                                            // Slows the other items down, so the failure of item 3
                                            // comes while many of the 100 are still waiting to be
                                            // handed out.
                                            std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                        }),
                 std::runtime_error);
    // Items not yet handed out when the failure came are skipped.
    EXPECT_LT(calls.load(), 50);
}
