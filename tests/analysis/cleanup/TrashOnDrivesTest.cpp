// A clean-up as the window makes one, on the drives people mount: a folder with content and a file
// go to the drive's Trash with their info files, stay whole there after the drive was mounted
// again, and are listed and restored whole by trash-cli; a folder replaced after the scan stays.

#include "analysis/cleanup/CleanupEngine.h"
#include "CleanupTrashTest.h"

#include "platform/PathNormalization.h"
#include "scan/ScanEngine.h"

#include <QStandardPaths>
#include <optional>

#include <gmock/gmock.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using ::testing::HasSubstr;

namespace {

QUrl urlOfPath(const QByteArray& path)
{
    return fileUrlFromNativePath(path);
}

// The node of a scanned tree at `path`; null when the scan has none.
FSNodePtr scannedNode(const FSNodePtr& root, const QByteArray& path)
{
    if (!root || root->nativePath() == path)
        return root;
    for (const FSNodePtr& child : root->children())
        if (path.startsWith(child->nativePath())
            && (path.size() == child->nativePath().size() || path[child->nativePath().size()] == '/'))
            return scannedNode(child, path);
    return {};
}

class TrashOnDrives : public CleanupTrashTest {
protected:
    // What the window offers for `path` after a scan of `work`: the item with what the scan saw
    // of it, and for a folder what the scan found inside it.
    static CleanupItem scannedItem(const FSNodePtr& root, const QByteArray& path)
    {
        const FSNodePtr node = scannedNode(root, path);
        EXPECT_TRUE(node) << path.constData();
        if (!node)
            return CleanupItem(urlOfPath(path), 0);
        CleanupItem item(node->url(), node->size(), PathGuard::Purpose::general, node->expectedFile());
        if (node->isDirectory())
            item.content = ScannedContent{node->size(), node->newestChangeBelow(), node->entriesBelow(), node->byteSize()};
        return item;
    }

    std::optional<QByteArray> trashTool(const QString& tool, const QStringList& args, const QByteArray& input = {})
    {
        QByteArray error;
        auto out = runTrashTool(m_root, path("home"), path("home/.local/share"), tool, args, input, {}, &error);
        if (!out)
            ADD_FAILURE() << tool.toStdString() << " failed: " << error.toStdString();
        return out;
    }

};

// A folder with a file and a folder inside, and a file of 2 MB, in `work`.
void makeWork(const QByteArray& work)
{
    ASSERT_TRUE(makeDir(work) && makeDir(work + "/project") && makeDir(work + "/project/sub"));
    ASSERT_TRUE(writeFile(work + "/project/notes.txt", "notes"));
    ASSERT_TRUE(writeFile(work + "/project/sub/data.bin", QByteArray(64 * 1024, 'd')));
    QByteArray big(2 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 3);
    ASSERT_TRUE(writeFile(work + "/big.bin", big));
    // Last changed long ago, as the files people clean up are: a drive that gives a file it renames
    // a new time shows it every time.
    const struct timespec longAgo[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (work + "/big.bin").constData(), longAgo, 0), 0);
}

// Whether `at` holds what makeWork put at `name`.
bool isWhole(const QByteArray& at, const QByteArray& name)
{
    if (name == "project")
        return readFile(at + "/notes.txt") == "notes" && readFile(at + "/sub/data.bin") == QByteArray(64 * 1024, 'd');
    const QByteArray content = readFile(at);
    if (content.size() != 2 * 1024 * 1024)
        return false;
    for (qsizetype i = 0; i < content.size(); ++i)
        if (content[i] != char((i * 7919) >> 3))
            return false;
    return true;
}

} // namespace

TEST_F(TrashOnDrives, AFolderAndAFileGoToTheDrivesTrashWholeAndComeBackWithTrashCli)
{
    if (QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("trash-restore")).isEmpty())
        GTEST_SKIP() << "trash-cli is not installed (scripts/install-deps installs it)";
    QStringList skipped;
    for (const auto fuse : kEveryDrive) {
        SCOPED_TRACE(driveName(fuse));
        std::optional<FuseMount> mount;
        const QByteArray base = path(fuse ? "home/drive" : "home/local");
        if (fuse) {
            mount.emplace(path("backing-" + FuseMount::name(*fuse)), base, *fuse);
            if (!mount->mounted()) {
                skipped << QString::fromStdString(driveName(fuse)) + QStringLiteral(": ") + QString::fromUtf8(mount->skipReason());
                continue;
            }
        }
        // fusefat drops what a folder holds when it renames the folder: no folder moves there.
        const bool foldersMove = fuse != FuseMount::Kind::fusefat;
        ASSERT_TRUE(makeDir(base));
        const QByteArray work = base + "/work";
        const QByteArray trashAt = fuse ? base + "/.Trash-" + QByteArray::number(::geteuid()) : userTrash();

        for (const bool forgotten : {false, true}) {
            SCOPED_TRACE(forgotten ? "after the kernel forgot the drive's entries" : "right away");
            makeWork(work);
            const FSNodePtr root = ScanEngine().scan(urlOfPath(work), {}, {}).root;
            ASSERT_TRUE(root);
            const std::vector<CleanupItem> items{scannedItem(root, work + "/project"), scannedItem(root, work + "/big.bin")};
            if (forgotten && mount) {
                ASSERT_TRUE(mount->forget());
            }
            const auto out = cleanUpOnDrive(items);
            if (foldersMove) {
                EXPECT_EQ(out.trashed.size(), 2u);
                for (const auto& failed : out.failed)
                    ADD_FAILURE() << failed.url.toString().toStdString() << ": " << failed.reason.toStdString();
            } else {
                EXPECT_EQ(out.trashed, std::vector<QUrl>{urlOfPath(work + "/big.bin")});
                for (const auto& failed : out.failed) {
                    if (failed.url == urlOfPath(work + "/project")) {
                        EXPECT_THAT(failed.reason.toStdString(),
                                    HasSubstr("Dieser Datenträger verliert beim Umbenennen eines Ordners, was darin liegt"));
                    } else {
                        ADD_FAILURE() << failed.url.toString().toStdString() << ": " << failed.reason.toStdString();
                    }
                }
                EXPECT_TRUE(isWhole(work + "/project", "project"));
            }
            if (forgotten && mount) {
                ASSERT_TRUE(mount->remount()); // as after a restart
            }
            // In the drive's Trash, each with the info file that restores it, whole.
            const auto entries = FreedesktopTrash::entries(trashAt);
            EXPECT_EQ(entries.size(), foldersMove ? 2u : 1u);
            QList<QByteArray> moved;
            for (const auto& entry : entries) {
                const QByteArray name = entry.originalPath.mid(entry.originalPath.lastIndexOf('/') + 1);
                EXPECT_EQ(entry.originalPath, work + '/' + name);
                EXPECT_TRUE(isWhole(entry.trashedPath, name)) << entry.trashedPath.constData();
                EXPECT_FALSE(exists(entry.originalPath));
                moved << entry.originalPath;
            }
            EXPECT_EQ(namesIn(trashAt + "/files").size(), entries.size());

            // trash-cli lists them, and restores each whole.
            const auto listing = trashTool(QStringLiteral("trash-list"), {});
            ASSERT_TRUE(listing);
            for (const QByteArray& original : moved) {
                EXPECT_TRUE(listing->contains(' ' + original + '\n')) << original.constData() << " in\n" << listing->constData();
                ASSERT_TRUE(trashTool(QStringLiteral("trash-restore"), {QFile::decodeName(original)}, "0\n"));
                const QByteArray name = original.mid(original.lastIndexOf('/') + 1);
                EXPECT_TRUE(isWhole(original, name)) << original.constData();
            }
            EXPECT_EQ(namesIn(trashAt + "/files"), QList<QByteArray>{});
            EXPECT_EQ(namesIn(trashAt + "/info"), QList<QByteArray>{});
            removeTree(work);
        }

        // A folder replaced after the scan, by another with other content, stays.
        makeWork(work);
        const FSNodePtr root = ScanEngine().scan(urlOfPath(work), {}, {}).root;
        ASSERT_TRUE(root);
        const CleanupItem project = scannedItem(root, work + "/project");
        removeTree(work + "/project");
        ASSERT_TRUE(makeDir(work + "/project") && writeFile(work + "/project/other.txt", "another project"));
        const auto out = cleanUpOnDrive({project});
        EXPECT_TRUE(out.trashed.empty());
        ASSERT_EQ(out.failed.size(), 1u);
        EXPECT_THAT(out.failed[0].reason.toStdString(),
                    HasSubstr(foldersMove ? "\"project\" hat sich seit der Analyse geändert."
                                                : "Dieser Datenträger verliert beim Umbenennen eines Ordners"));
        EXPECT_EQ(readFile(work + "/project/other.txt"), "another project");
        EXPECT_EQ(namesIn(trashAt + "/files"), QList<QByteArray>{});
        removeTree(work);
        removeTree(claimsFolder());
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
}
