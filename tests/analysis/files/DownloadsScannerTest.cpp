/*
 * Checks which files DownloadsScanner lists, in what order and with what details, for the two ways
 * it gets its input. The first two tests build a tree of nodes in memory and pass it to
 * scanDirectory(), the last one lays files out on disk and calls scan(). In both cases the result
 * is a flat list of files from any depth, so the tests compare names in order and then look at
 * single entries by index.
 */
#include "MemoryTree.h"
#include "scan/TreeFixture.h"

#include "analysis/files/DownloadsScanner.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::memtree;

namespace {

// Keeps the order of the entries, so comparing the result also checks the sorting.
QStringList names(const std::vector<DownloadEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.name;
    return out;
}

} // namespace

TEST(DownloadsScanner, FromTheTreeListsFilesAtAnyDepthLargestFirst)
{
    FSNodePtr home = root(QStringLiteral("/home/u"));
    FSNode* downloads = dir(home.get(), "Downloads");
    file(dir(dir(dir(downloads, "a"), "b"), "c"), "deep.iso", 3000);
    file(downloads, "Tool.app", 9000); // a package leaf: one item with its total
    dir(downloads, "empty");
    file(downloads, "nothing.txt", 0);
    FSNode* link = file(downloads, "second-link.bin", 0);
    link->setHardlinkDuplicate(true);
    file(downloads, "X.GZ", 500);
    file(downloads, "first.mp3", 42);
    file(downloads, "second.mp3", 42);
    file(home.get(), "outside.iso", 99999);
    sumSizes(home.get());

    // Five of the files remain. The empty folder, nothing.txt and the second hard link all have
    // size 0, and outside.iso lies beside the folder, although it would be the largest.
    const auto entries = DownloadsScanner::scanDirectory(home, QUrl::fromLocalFile(QStringLiteral("/home/u/Downloads/")));
    // Equal sizes keep the order of the leaf walk, which meets the last child first.
    EXPECT_EQ(names(entries), (QStringList{QStringLiteral("Tool.app"), QStringLiteral("deep.iso"), QStringLiteral("X.GZ"),
                                           QStringLiteral("second.mp3"), QStringLiteral("first.mp3")}));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[1].url, QUrl::fromLocalFile(QStringLiteral("/home/u/Downloads/a/b/c/deep.iso")));
    EXPECT_EQ(entries[1].fileType, DownloadEntry::FileType::archive);
    EXPECT_EQ(entries[2].fileType, DownloadEntry::FileType::archive) << "the extension is compared in lower case";
    EXPECT_EQ(entries[3].fileType, DownloadEntry::FileType::audio);
    EXPECT_NE(entries[3].id, entries[4].id);
}

TEST(DownloadsScanner, FolderOutsideTheTreeOrWithoutFilesGivesNothing)
{
    FSNodePtr home = root(QStringLiteral("/home/u"));
    dir(home.get(), "Downloads");
    FSNode* docs = dir(home.get(), "Documents");
    file(docs, "Downloads", 100); // a file named like the folder is not the folder
    sumSizes(home.get());
    // "/home/uu" begins with the same characters as the root "/home/u", so comparing paths as
    // plain text prefixes would wrongly accept it. "/home" is above the root and therefore not in
    // the tree. For "/home/u" the single entry is the 100-byte file in Documents.
    const struct {
        const char* folder;
        bool found;
        size_t entries;
    } cases[] = {
        // An empty folder is its own only leaf; with size 0 it is dropped.
        {"/home/u/Downloads", true, 0},
        {"/home/u/Downloads/", true, 0},
        {"/home/u", true, 1},
        {"/home/other/Downloads", false, 0},
        {"/home/u/Documents/Downloads", false, 0},
        {"/home/uu/Downloads", false, 0},
        {"/home", false, 0},
    };
    for (const auto& c : cases) {
        const QUrl folder = QUrl::fromLocalFile(QString::fromUtf8(c.folder));
        EXPECT_EQ(bool(DownloadsScanner::findNode(folder, home)), c.found) << c.folder;
        EXPECT_EQ(DownloadsScanner::scanDirectory(home, folder).size(), c.entries) << c.folder;
    }

    // Without a folder: the home folder's Downloads.
    FSNodePtr realHome = root(QDir::homePath());
    // Exists only in memory, under the real home path, so the user's own Downloads folder plays no
    // part.
    file(dir(realHome.get(), "Downloads"), "setup.bin", 10);
    EXPECT_EQ(DownloadsScanner::defaultFolder(), QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Downloads")));
    EXPECT_EQ(DownloadsScanner::scanDirectory(realHome).size(), 1u);
}

TEST(DownloadsScanner, OnDiskHiddenFilesCountLinksAndPackagesDoNot)
{
    drovenkel::testing::TreeFixture t;
    t.file(QStringLiteral("Downloads/.hidden.zip"), 8192);
    t.file(QStringLiteral("Downloads/sub/movie.mkv"), 20000);
    t.file(QStringLiteral("Downloads/Tool.app/Contents/big.bin"), 50000);
    t.sparse(QStringLiteral("Downloads/sparse.img"), 1 << 20);
    t.file(QStringLiteral("elsewhere/large.iso"), 100000);
    t.symlink(t.path(QStringLiteral("elsewhere/large.iso")), QStringLiteral("Downloads/link.iso"));

    // The 1 MiB sparse image, the package and the linked file are all larger than the two files
    // expected here, so any of them would come first if it were listed.
    const auto entries = DownloadsScanner::scan(QUrl::fromLocalFile(t.path(QStringLiteral("Downloads"))));
    EXPECT_EQ(names(entries), (QStringList{QStringLiteral("movie.mkv"), QStringLiteral(".hidden.zip")}));
    ASSERT_EQ(entries.size(), 2u);
    // The size is what the file takes up on disk, which can differ from the 20000 bytes written.
    EXPECT_EQ(entries[0].size, t.allocated(QStringLiteral("Downloads/sub/movie.mkv")));
    EXPECT_EQ(entries[0].fileType, DownloadEntry::FileType::video);
    EXPECT_TRUE(entries[0].lastModified.has_value());

    // A folder that does not exist gives an empty list, the same as one without files.
    EXPECT_TRUE(DownloadsScanner::scan(QUrl::fromLocalFile(t.path(QStringLiteral("missing")))).empty());
}
