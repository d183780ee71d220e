// Which drives keep a change time that an edit with its dates put back still moves, as a look at
// an entry (ExpectedFile::capture) tells it: by the drive's type, and where that does not tell, by
// the entry's own times.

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

// Only the kernel's own file systems known to keep a change time count as keeping one, by the
// mount table's name as by statfs's type; a drive that serves or lays over another may show the
// times of one that keeps none.
TEST(ChangeTimes, AreKeptOnlyByTypesKnownToKeepTheirOwn)
{
    using Kept = ChangeTimes::Kept;
    struct Type {
        const char* name;
        std::optional<unsigned long> magic; // statfs's; none for a FUSE drive's own name
        Kept kept;
    };
    const Type types[] = {
        {"ext4", 0xef53UL, Kept::yes},
        {"xfs", 0x58465342UL, Kept::yes},
        {"btrfs", 0x9123683eUL, Kept::yes},
        {"tmpfs", 0x01021994UL, Kept::yes},
        {"overlay", 0x794c7630UL, Kept::perEntry},
        {"nfs4", 0x6969UL, Kept::perEntry},
        {"cifs", 0xff534d42UL, Kept::perEntry},
        {"smb3", 0xfe534d42UL, Kept::perEntry},
        {"9p", 0x01021997UL, Kept::perEntry},
        {"ntfs3", 0x7366746eUL, Kept::perEntry},
        {"a type never heard of", 0x12345678UL, Kept::perEntry},
        {"vfat", 0x4d44UL, Kept::no},
        {"exfat", 0x2011bab0UL, Kept::no},
        {"fuse.sshfs", std::nullopt, Kept::no},
        {"fuse.rclone", std::nullopt, Kept::no},
        {"fuse.bindfs", std::nullopt, Kept::perEntry},
        {"fuseblk", std::nullopt, Kept::perEntry},
    };
    for (const Type& type : types) {
        SCOPED_TRACE(type.name);
        EXPECT_EQ(ChangeTimes::ofMountType(type.name), type.kept);
        if (type.magic) {
            EXPECT_EQ(ChangeTimes::of(-1, static_cast<long>(*type.magic), std::nullopt), type.kept);
        }
    }
}

// A file written, then rewritten with its dates put back once every drive's time step has passed:
// where a look says the change time tells such an edit, it moved; the drives that only repeat the
// modification time there are told as such, also below an overlay, as a container's home over a
// drive of the server's: the file edited there, looked at through the overlay.
TEST_F(ChangeTimesOnDrives, AnEditWithItsDatesPutBackMovesTheChangeTimeWhereALookSaysItTells)
{
    using Kept = ChangeTimes::Kept;
    struct Drive {
        std::optional<FuseMount::Kind> kind;
        Kept kept; // as the drive's type tells it
        bool tells;
        bool belowAnOverlay = false;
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
        // An overlay is told by its entries: over the local drive the edit moved the change time,
        // over sshfs nothing did.
        {std::nullopt, Kept::perEntry, true, true},
        {FuseMount::Kind::sshfs, Kept::perEntry, false, true},
    };
    std::vector<std::unique_ptr<FuseMount>> mounts;
    std::vector<std::unique_ptr<OverlayVolume>> overlays; // unmounted before the drives below them
    std::vector<QByteArray> files(std::size(drives));
    std::vector<QByteArray> looks(std::size(drives)); // where the file is looked at
    QStringList skipped;
    for (size_t i = 0; i < std::size(drives); ++i) {
        const auto kind = drives[i].kind;
        const QByteArray name = (drives[i].belowAnOverlay ? "overlay-" : "") + (kind ? FuseMount::name(*kind) : QByteArray("local"));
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
        looks[i] = files[i];
        if (drives[i].belowAnOverlay) {
            overlays.push_back(std::make_unique<OverlayVolume>(path("layers-" + name), path("over-" + name), at));
            if (!overlays.back()->mounted()) {
                skipped << QString::fromUtf8(name + ": " + overlays.back()->skipReason());
                files[i].clear();
                continue;
            }
            looks[i] = path("over-" + name) + "/notes.txt";
        }
    }
    // FAT's step is two seconds.
    QThread::msleep(2100);
    for (size_t i = 0; i < std::size(drives); ++i) {
        if (files[i].isEmpty())
            continue;
        SCOPED_TRACE((drives[i].belowAnOverlay ? "an overlay over " : "") + driveName(drives[i].kind));
        const auto before = ExpectedFile::capture(looks[i]);
        ASSERT_TRUE(before);
        ASSERT_TRUE(writeDatedOld(files[i], "other words"));
        const auto after = ExpectedFile::capture(looks[i]);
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
