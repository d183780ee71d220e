// Which drives keep a change time that an edit with its dates put back still moves, as a look at
// an entry (ExpectedFile::capture) tells it: by the drive's type in the mount table, and where that
// does not tell, by the entry's own times.

#include "TrashFixture.h"

#include "platform/ExpectedFile.h"

#include <QThread>
#include <memory>

namespace drovenkel::testing {
namespace {

constexpr struct timespec kDatesOfOld[2] = {{1600000000, 0}, {1600000000, 0}};

bool writeDatedOld(const QByteArray& path, const QByteArray& content)
{
    return writeFile(path, content) && ::utimensat(AT_FDCWD, path.constData(), kDatesOfOld, 0) == 0;
}

class ChangeTimesOnDrives : public TrashTest {};

} // namespace

// A file written, then rewritten with its dates put back once every drive's time step has passed:
// where a look says the change time tells such an edit, it moved; the drives that only repeat the
// modification time there are told as such.
TEST_F(ChangeTimesOnDrives, AnEditWithItsDatesPutBackMovesTheChangeTimeWhereALookSaysItTells)
{
    using Kept = ChangeTimes::Kept;
    struct Drive {
        std::optional<FuseMount::Kind> kind;
        Kept kept; // as the mount table's type tells it
        bool tells;
    };
    const Drive drives[] = {
        {std::nullopt, Kept::yes, true},
        {FuseMount::Kind::sshfs, Kept::no, false},   // SFTP has no change time
        {FuseMount::Kind::rclone, Kept::no, false},  // the modification time in its place
        {FuseMount::Kind::fusefat, Kept::no, false}, // FAT keeps none
        // "fuseblk", as ntfs-3g: exFAT keeps none, and each entry shows it.
        {FuseMount::Kind::exfat, Kept::perEntry, false},
        {FuseMount::Kind::ntfs, Kept::perEntry, true}, // NTFS keeps one of its own
        // The drives below theirs keep one.
        {FuseMount::Kind::mergerfs, Kept::perEntry, true},
        {FuseMount::Kind::unionfs, Kept::perEntry, true},
        {FuseMount::Kind::bindfs, Kept::perEntry, true},
        {FuseMount::Kind::gocryptfs, Kept::perEntry, true},
    };
    std::vector<std::unique_ptr<FuseMount>> mounts;
    std::vector<QByteArray> files(std::size(drives));
    QStringList skipped;
    for (size_t i = 0; i < std::size(drives); ++i) {
        const auto kind = drives[i].kind;
        const QByteArray name = kind ? FuseMount::name(*kind) : QByteArray("local");
        const QByteArray at = path(name);
        if (kind) {
            mounts.push_back(std::make_unique<FuseMount>(path("backing-" + name), at, *kind));
            if (!mounts.back()->mounted()) {
                skipped << QString::fromUtf8(name + ": " + mounts.back()->skipReason());
                continue;
            }
        } else {
            ASSERT_TRUE(makeDir(at));
        }
        files[i] = at + "/notes.txt";
        ASSERT_TRUE(writeDatedOld(files[i], "first words"));
    }
    // FAT's step is two seconds.
    QThread::msleep(2100);
    for (size_t i = 0; i < std::size(drives); ++i) {
        if (files[i].isEmpty())
            continue;
        SCOPED_TRACE(driveName(drives[i].kind));
        const auto before = ExpectedFile::capture(files[i]);
        ASSERT_TRUE(before);
        ASSERT_TRUE(writeDatedOld(files[i], "other words"));
        const auto after = ExpectedFile::capture(files[i]);
        ASSERT_TRUE(after && after->modified && after->changed && before->changed);
        EXPECT_EQ(*after->modified, *before->modified);
        EXPECT_EQ(after->changeTimes, drives[i].kept);
        EXPECT_EQ(after->changeTimeTellsEdits(), drives[i].tells);
        if (after->changeTimeTellsEdits()) {
            EXPECT_NE(*after->changed, *before->changed);
        }
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
}

} // namespace drovenkel::testing
