// A clean-up as the window makes one, on the drives people mount: a folder with content and a file
// go to the drive's Trash with their info files, stay whole there after the drive was mounted
// again, and are listed and restored whole by trash-cli; a folder replaced after the scan stays.

#include "analysis/cleanup/CleanupEngine.h"
#include "CleanupTrashTest.h"

#include "platform/PathNormalization.h"
#include "scan/ScanEngine.h"

#include <QHash>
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
            // bindfs would show what the kernel kept of an entry for a second, where the look after
            // the kernel forgot asks anew: the scan and the clean-up ask bindfs itself alike.
            mount.emplace(path("backing-" + FuseMount::name(*fuse)), base, *fuse, FuseMount::Links::shown,
                          fuse == FuseMount::Kind::bindfs ? FuseMount::Attributes::uncached
                                                          : FuseMount::Attributes::cached);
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

// rclone writes a file another program opened under a name to that name as the file is closed,
// over what a rename put there meanwhile. A program that takes a name in files/ as soon as its info
// file appears (against the rules) thus overwrites an item renamed onto it, and the item's bytes are
// gone. Here the drive's folder below is written as that close writes it, right after the rename:
// the item is not counted as moved; the reason says what the drive showed and where the entry lies,
// in German and in English; its info file stays. A file that lands whole is counted as moved.
TEST_F(TrashOnDrives, OnRcloneAFileOverwrittenAsItLandsIsNotCountedAsMoved)
{
    const QByteArray backing = path("backing-rclone");
    const QByteArray base = path("home/drive");
    const FuseMount mount(backing, base, FuseMount::Kind::rclone);
    if (!mount.mounted())
        GTEST_SKIP() << mount.skipReason().toStdString();
    const QByteArray work = base + "/work";
    const QByteArray trashAt = base + "/.Trash-" + QByteArray::number(::geteuid());
    ASSERT_TRUE(makeDir(work));
    const struct timespec longAgo[2] = {{1600000000, 0}, {1600000000, 0}};
    for (const char* name : {"bericht.txt", "report.txt", "whole.txt"}) {
        ASSERT_TRUE(writeFile(work + '/' + name, "the user's own words"));
        ASSERT_EQ(::utimensat(AT_FDCWD, (work + '/' + name).constData(), longAgo, 0), 0);
    }
    const auto clean = [&](const QByteArray& name, bool overwritten) {
        CleanupEngine::Environment env;
        env.guard = {QFile::decodeName(path("home")), &m_exclusions, nullptr};
        FreedesktopTrash::Environment trashEnv = trashEnvironment(userTrash());
        trashEnv.now = {};
        if (overwritten)
            trashEnv.afterRename = [&] {
                for (const QByteArray& there : namesIn(trashAt + "/files"))
                    if (there.startsWith(name + '.'))
                        writeFile(backing + trashAt.mid(base.size()) + "/files/" + there, "another program's file");
            };
        env.trash = FreedesktopTrash(trashEnv);
        const std::vector<CleanupItem> items{{urlOfPath(work + '/' + name), 20, PathGuard::Purpose::general,
                                              ExpectedFile::capture(work + '/' + name)}};
        return CleanupEngine([](const CleanupRecord&) {}, std::move(env))
            .cleanup(items, QStringLiteral("large"), QStringLiteral("large"), QStringLiteral("Große Dateien"));
    };
    const auto inTrash = [&](const QByteArray& name) {
        for (const QByteArray& there : namesIn(trashAt + "/files"))
            if (there.startsWith(name + '.'))
                return there;
        return QByteArray();
    };

    const auto german = clean("bericht.txt", true);
    EXPECT_TRUE(german.trashed.empty());
    ASSERT_EQ(german.failed.size(), 1u);
    const QByteArray landedAs = inTrash("bericht.txt");
    ASSERT_FALSE(landedAs.isEmpty());
    EXPECT_THAT(german.failed[0].reason.toStdString(), ::testing::StartsWith("\"bericht.txt\" kam nicht unversehrt im Papierkorb an. Der Datenträger "));
    EXPECT_THAT(german.failed[0].reason.toStdString(),
                HasSubstr("Auf diesem Datenträger geschieht das auch, wenn ein anderes Programm zur selben Zeit unter "
                          "demselben Namen im Papierkorb schreibt; was die Datei enthielt, kann dann verloren sein. Was unter dem "
                          "Namen liegt, bleibt mit seinem Eintrag im Papierkorb-Ordner \""
                          + (trashAt + "/files").toStdString() + "\", als \"" + landedAs.toStdString()
                          + "\"; es zählt nicht als verschoben."));
    EXPECT_TRUE(exists(trashAt + "/info/" + landedAs + ".trashinfo"));

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const auto english = clean("report.txt", true);
    EXPECT_TRUE(english.trashed.empty());
    ASSERT_EQ(english.failed.size(), 1u);
    const QByteArray reportAs = inTrash("report.txt");
    EXPECT_THAT(english.failed[0].reason.toStdString(),
                ::testing::MatchesRegex("\"report\\.txt\" did not arrive whole in the Trash\\. The drive (answers with an error "
                                        "when it is read there|shows it there with another size or modification time "
                                        "than it had as it moved; it may have been edited meanwhile)\\. On this drive "
                                        "that also happens when another program "
                                        "writes under the same name in the Trash at the same moment; what the file held "
                                        "may then be lost\\. What lies under that name stays in the Trash folder \".*/files\" "
                                        "with its entry, as \"report\\.txt\\.[0-9a-f]{16}\"; it is not counted as moved\\."));
    EXPECT_TRUE(exists(trashAt + "/info/" + reportAs + ".trashinfo"));

    // Nothing writes over it: it counts as moved.
    const auto whole = clean("whole.txt", false);
    EXPECT_EQ(whole.trashed, std::vector<QUrl>{urlOfPath(work + "/whole.txt")});
    EXPECT_TRUE(whole.failed.empty());
    EXPECT_EQ(readFile(trashAt + "/files/" + inTrash("whole.txt")), "the user's own words");
}

// rclone answers for a moment with another modification time for a file just written than the one
// it settles on (the moment asked, while it holds the file in flight, and the kernel keeps such an
// answer for a while). Empty and short files cleaned up right after they are made, as a request
// without a scan makes them go, count as moved and lie whole in the Trash with their info files;
// twice, the second time with the drive's Trash there already.
TEST_F(TrashOnDrives, OnRcloneFilesCleanedUpRightAfterTheyAreMadeCountAsMoved)
{
    const QByteArray base = path("home/drive");
    const FuseMount mount(path("backing-rclone"), base, FuseMount::Kind::rclone);
    if (!mount.mounted())
        GTEST_SKIP() << mount.skipReason().toStdString();
    const QByteArray work = base + "/work";
    const QByteArray trashAt = base + "/.Trash-" + QByteArray::number(::geteuid());
    ASSERT_TRUE(makeDir(work));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<CleanupItem> items;
        QHash<QByteArray, QByteArray> made;
        for (int i = 0; i < 20; ++i) {
            const QByteArray name = (i % 2 ? "short" : "empty") + QByteArray::number(round) + '-' + QByteArray::number(i);
            const QByteArray bytes = i % 2 ? "a few bytes, " + QByteArray::number(i) : QByteArray();
            ASSERT_TRUE(writeFile(work + '/' + name, bytes));
            made.insert(work + '/' + name, bytes);
            items.emplace_back(urlOfPath(work + '/' + name), bytes.size());
        }
        CleanupEngine::Environment env;
        env.guard = {QFile::decodeName(path("home")), &m_exclusions, nullptr};
        env.trash = FreedesktopTrash(trashEnvironment(userTrash()));
        const auto out = CleanupEngine([](const CleanupRecord&) {}, std::move(env))
                             .cleanup(items, QStringLiteral("large"), QStringLiteral("large"), QStringLiteral("Große Dateien"));
        QStringList reasons;
        for (const auto& failed : out.failed)
            reasons << failed.reason;
        EXPECT_EQ(out.trashed.size(), items.size()) << reasons.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(out.failed.empty());
        size_t found = 0;
        for (const auto& entry : FreedesktopTrash::entries(trashAt)) {
            if (!made.contains(entry.originalPath))
                continue;
            ++found;
            EXPECT_EQ(readFile(entry.trashedPath), made.value(entry.originalPath)) << entry.trashedPath.constData();
            EXPECT_FALSE(exists(entry.originalPath)) << entry.originalPath.constData();
        }
        EXPECT_EQ(found, items.size());
    }
}
