// Edits that keep a file's dates (`cp -p`, `touch -r`, `rsync -t`, editors and sync tools), on
// the drives people mount: a file or folder whose length changed stays where it is on every
// drive.

#include "analysis/cleanup/CleanupEngine.h"
#include "CleanupTrashTest.h"

#include "platform/PathNormalization.h"
#include "scan/ScanEngine.h"

#include <optional>

#include <gmock/gmock.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using ::testing::HasSubstr;

namespace {

constexpr std::time_t kLongAgo = 1600000000;

// Writes `content` at `path` dated `at` (long ago), as a file the scan saw stays dated when it is
// rewritten with its dates put back. A file there is written over from its start, never shorter:
// fusefat refuses to truncate, rclone to write without truncating.
bool writeDated(const QByteArray& path, const QByteArray& content, std::time_t at = kLongAgo)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    bool written = fd >= 0 && ::write(fd, content.constData(), static_cast<size_t>(content.size())) == content.size();
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    written = written || writeFile(path, content);
    const struct timespec dates[2] = {{at, 0}, {at, 0}};
    return written && ::utimensat(AT_FDCWD, path.constData(), dates, 0) == 0;
}

FSNodePtr nodeAtPath(const FSNodePtr& root, const QByteArray& path)
{
    if (!root || root->nativePath() == path)
        return root;
    for (const FSNodePtr& child : root->children())
        if (path.startsWith(child->nativePath() + '/') || path == child->nativePath())
            return nodeAtPath(child, path);
    return {};
}

class EditedSinceTheScan : public CleanupTrashTest {
protected:
    CleanupEngine::Outcome clean(const std::vector<CleanupItem>& items)
    {
        CleanupEngine::Environment env;
        env.guard = {QFile::decodeName(path("home")), &m_exclusions, nullptr};
        FreedesktopTrash::Environment trashEnv = trashEnvironment(userTrash());
        trashEnv.now = {};
        env.trash = FreedesktopTrash(trashEnv);
        return CleanupEngine([](const CleanupRecord&) {}, std::move(env))
            .cleanup(items, QStringLiteral("duplicates"), QStringLiteral("duplicates"), QStringLiteral("Duplikate"));
    }

    // Mounts `kind` at home/drive; the skip reason where it cannot be made.
    QByteArray mountDrive(std::optional<FuseMount::Kind> kind, std::optional<FuseMount>& mount)
    {
        if (!kind)
            return {};
        mount.emplace(path("backing-" + FuseMount::name(*kind)), path("home/drive"), *kind);
        return mount->mounted() ? QByteArray() : mount->skipReason();
    }
    QByteArray baseOn(std::optional<FuseMount::Kind> kind) { return path(kind ? "home/drive" : "home/local"); }
    QByteArray trashOn(std::optional<FuseMount::Kind> kind)
    {
        return kind ? baseOn(kind) + "/.Trash-" + QByteArray::number(::geteuid()) : userTrash();
    }
};

} // namespace

TEST_F(EditedSinceTheScan, AFileOrFolderOfAnotherLengthWithItsDatesPutBackStaysOnEveryDrive)
{
    QStringList skipped;
    for (const auto kind : kEveryDrive) {
        SCOPED_TRACE(driveName(kind));
        std::optional<FuseMount> mount;
        if (const QByteArray reason = mountDrive(kind, mount); !reason.isEmpty()) {
            skipped << QString::fromStdString(driveName(kind)) + QStringLiteral(": ") + QString::fromUtf8(reason);
            continue;
        }
        const QByteArray work = baseOn(kind) + "/work";
        ASSERT_TRUE(makeDir(baseOn(kind)) && makeDir(work) && makeDir(work + "/project"));
        ASSERT_TRUE(writeDated(work + "/report.txt", QByteArray(20, 'r')));
        ASSERT_TRUE(writeDated(work + "/project/notes.txt", QByteArray(20, 'n')));

        const FSNodePtr root = ScanEngine().scan(fileUrlFromNativePath(work), {}, {}).root;
        const FSNodePtr report = nodeAtPath(root, work + "/report.txt");
        const FSNodePtr project = nodeAtPath(root, work + "/project");
        ASSERT_TRUE(report && project);
        CleanupItem file(report->url(), report->size(), PathGuard::Purpose::general, report->expectedFile());
        CleanupItem folder(project->url(), project->size(), PathGuard::Purpose::general, project->expectedFile());
        folder.content = ScannedContent{project->size(), project->newestChangeBelow(), project->entriesBelow(),
                                        project->byteSize()};

        // Change times move with the kernel's clock, in steps of a few milliseconds on some drives.
        ::usleep(20000);
        // Another file of 3,000 bytes in the report's place (rm, then cp -p), and the notes
        // rewritten to 3,000 bytes: on sshfs and exfat-fuse both still take the blocks they took.
        ASSERT_EQ(::unlink((work + "/report.txt").constData()), 0);
        ASSERT_TRUE(writeDated(work + "/report.txt", QByteArray(3000, 'R')));
        ASSERT_TRUE(writeDated(work + "/project/notes.txt", QByteArray(3000, 'N')));

        const auto out = clean({file, folder});
        EXPECT_TRUE(out.trashed.empty());
        ASSERT_EQ(out.failed.size(), 2u);
        EXPECT_THAT(out.failed[0].reason.toStdString(), HasSubstr("\"report.txt\" hat sich seit der Analyse geändert."));
        // fusefat drops what a folder holds when it renames it: no folder moves there at all.
        EXPECT_THAT(out.failed[1].reason.toStdString(),
                    HasSubstr(kind == FuseMount::Kind::fusefat ? "Dieser Datenträger verliert beim Umbenennen eines Ordners"
                                                               : "\"project\" hat sich seit der Analyse geändert."));
        EXPECT_EQ(readFile(work + "/report.txt"), QByteArray(3000, 'R'));
        EXPECT_EQ(readFile(work + "/project/notes.txt"), QByteArray(3000, 'N'));
        EXPECT_EQ(namesIn(trashOn(kind) + "/files"), QList<QByteArray>{});
        removeTree(work);
        removeTree(claimsFolder());
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
}
