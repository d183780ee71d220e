#include "TrashFixture.h"

#include <sys/syscall.h>
#include <thread>

namespace drovenkel::testing {
namespace {

// How a drive numbers its entries in stat.
enum class Numbers {
    backing, // kept throughout; links share the number
    byPath, // the path's once mounted again; until then a renamed entry may show either
    perLookup, // kept across a rename, new once the kernel forgot the entry; each name its own
};
// What getdents64 gives.
enum class Dirents {
    asStat,
    unknown, // 0xffffffff for every entry
    hashed, // numbers of its own: a file's kept across a rename, a folder's not
    byPath, // the path's, another after a rename
};
// What a folder holds once the folder is renamed.
enum class Renamed {
    kept,
    lost,
    lagging, // a file just written answers EIO for a moment (its old path)
};
constexpr int kWorks = 0;
constexpr int kIgnored = -1; // the call succeeds and nothing changes

// What a drive does that a Trash meets, as the fixture's comment states it.
struct DriveFacts {
    FuseMount::Kind kind;
    int noReplaceAndExchange; // kWorks or the error
    int link; // kWorks or the error
    bool linksCounted; // st_nlink counts the names
    Renamed renamedFolder;
    Numbers numbers;
    Dirents dirents;
    mode_t fileMode; // 0: as asked
    mode_t folderMode;
    long timeStep; // in nanoseconds
    bool folderTimesOutliveARemount;
    int sticky; // kWorks, kIgnored or the error
    int owner;
};

void PrintTo(const DriveFacts& facts, std::ostream* out)
{
    *out << FuseMount::name(facts.kind).constData();
}

constexpr unsigned long long kUnknownIno = 0xffffffffULL;

ino_t inodeOf(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? st.st_ino : 0;
}

// The number getdents64 gives for `name` in `dir`; 0 when it is not listed.
unsigned long long direntInode(const QByteArray& dir, const QByteArray& name)
{
    struct Entry {
        unsigned long long ino;
        long long off;
        unsigned short reclen;
        unsigned char type;
        char name[1];
    };
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    alignas(8) char buffer[16384];
    unsigned long long found = 0;
    long n;
    while (fd >= 0 && (n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0)
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
            if (name == entry->name)
                found = entry->ino;
            at += entry->reclen;
        }
    if (fd >= 0)
        ::close(fd);
    return found;
}

struct timespec mtimeOf(const QByteArray& path)
{
    struct stat st = {};
    ::lstat(path.constData(), &st);
    return st.st_mtim;
}

long long nanosecondsOf(const struct timespec& t)
{
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

int errorOf(long result)
{
    return result == 0 ? kWorks : errno;
}

int renameFlags(const QByteArray& from, const QByteArray& to, unsigned flags)
{
    return errorOf(::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), flags));
}

// Mount points at or below `root`, from this process's view.
QList<QByteArray> mountsUnder(const QByteArray& root)
{
    QList<QByteArray> found;
    for (const QByteArray& line : readFile("/proc/self/mountinfo").split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && (fields[4] == root || fields[4].startsWith(root + '/')))
            found << fields[4];
    }
    return found;
}

// Loop devices showing `image`.
QList<QByteArray> loopsOf(const QByteArray& image)
{
    QList<QByteArray> found;
    const QByteArray canonical = QFileInfo(QFile::decodeName(image)).canonicalFilePath().toLocal8Bit();
    for (const QByteArray& device : namesIn("/sys/block"))
        if (device.startsWith("loop") && readFile("/sys/block/" + device + "/loop/backing_file").trimmed() == canonical)
            found << device;
    return found;
}

class FuseMountKindTest : public TrashTest, public ::testing::WithParamInterface<DriveFacts> {};

// Each kind of drive mounted, written, renamed and read, forgotten by the kernel and mounted
// again, showing the facts a Trash relies on; nothing stays mounted or attached after it.
TEST_P(FuseMountKindTest, ShowsWhatATrashMeetsAndLeavesNothingBehind)
{
    const DriveFacts& facts = GetParam();
    const bool image = facts.kind == FuseMount::Kind::fusefat || facts.kind == FuseMount::Kind::ntfs
        || facts.kind == FuseMount::Kind::exfat;
    const QByteArray backing = path(image ? "drive.img" : "backing");
    const QByteArray d = path("drive");
    const bool root = ::geteuid() == 0;
    {
        FuseMount fuse(backing, d, facts.kind);
        if (!fuse.mounted())
            GTEST_SKIP() << fuse.skipReason().constData();
        EXPECT_TRUE(fuse.skipReason().isEmpty());

        // Made with modes no drive shows by itself.
        const int made = ::open((d + "/file").constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(made, 0);
        ASSERT_EQ(::write(made, "the file's bytes", 16), 16);
        ASSERT_EQ(::close(made), 0);
        ASSERT_EQ(::mkdir((d + "/folder").constData(), 0700), 0);
        ASSERT_TRUE(writeFile(d + "/folder/inner", "inside"));
        EXPECT_EQ(modeOf(d + "/file"), facts.fileMode ? facts.fileMode : 0600);
        EXPECT_EQ(modeOf(d + "/folder"), facts.folderMode ? facts.folderMode : 0700);
        const mode_t folderMode = modeOf(d + "/folder");

        // Held open, the entries stay known to the kernel whatever else wants memory meanwhile.
        const int fileHeld = ::open((d + "/file").constData(), O_PATH | O_CLOEXEC);
        const int folderHeld = ::open((d + "/folder").constData(), O_PATH | O_CLOEXEC);
        ASSERT_GE(fileHeld, 0);
        ASSERT_GE(folderHeld, 0);
        const ino_t file = inodeOf(d + "/file");
        const ino_t folder = inodeOf(d + "/folder");
        const unsigned long long fileDirent = direntInode(d, "file");
        const unsigned long long folderDirent = direntInode(d, "folder");
        ASSERT_NE(file, 0u);
        ASSERT_NE(folder, 0u);
        const auto expectDirents = [&](const char* when) {
            SCOPED_TRACE(when);
            const unsigned long long f = direntInode(d, "file2"), g = direntInode(d, "folder2");
            switch (facts.dirents) {
            case Dirents::asStat:
                EXPECT_EQ(f, inodeOf(d + "/file2"));
                EXPECT_EQ(g, inodeOf(d + "/folder2"));
                break;
            case Dirents::unknown:
                EXPECT_EQ(f, kUnknownIno);
                EXPECT_EQ(g, kUnknownIno);
                break;
            case Dirents::hashed:
                EXPECT_NE(f, inodeOf(d + "/file2"));
                EXPECT_NE(g, inodeOf(d + "/folder2"));
                EXPECT_EQ(f, fileDirent); // its backing inode
                EXPECT_NE(g, folderDirent); // its path, renamed
                EXPECT_NE(g, kUnknownIno);
                break;
            case Dirents::byPath:
                EXPECT_NE(f, fileDirent);
                EXPECT_NE(g, folderDirent);
                EXPECT_NE(f, kUnknownIno);
                EXPECT_NE(g, kUnknownIno);
                break;
            }
        };
        if (facts.dirents == Dirents::asStat || facts.dirents == Dirents::byPath) {
            EXPECT_EQ(fileDirent, file);
            EXPECT_EQ(folderDirent, folder);
        }

        // A rename, and what it does to the numbers.
        ASSERT_EQ(::rename((d + "/file").constData(), (d + "/file2").constData()), 0);
        ASSERT_EQ(::rename((d + "/folder").constData(), (d + "/folder2").constData()), 0);
        const QByteArray inner = facts.renamedFolder == Renamed::lost ? "" : "inside";
        EXPECT_EQ(readFile(d + "/file2"), "the file's bytes");
        // rclone catches up within moments, within seconds on a busy machine, and there now and
        // then not within half a minute: until then the file cannot be read at all (EIO), and
        // once it can, it holds its bytes.
        const auto readBack = [](const QByteArray& at, QByteArray& bytes) {
            const int fd = ::open(at.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            char buffer[64];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            ::close(fd);
            if (n < 0)
                return false;
            bytes = QByteArray(buffer, n);
            return true;
        };
        QByteArray innerNow;
        bool readable = readBack(d + "/folder2/inner", innerNow);
        for (int i = 0; !readable && facts.renamedFolder == Renamed::lagging && i < 3000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            readable = readBack(d + "/folder2/inner", innerNow);
        }
        if (readable || facts.renamedFolder != Renamed::lagging) {
            EXPECT_EQ(innerNow, inner);
        }
        EXPECT_EQ(namesIn(d), (QList<QByteArray>{"file2", "folder2"}));
        if (facts.numbers != Numbers::byPath) {
            EXPECT_EQ(inodeOf(d + "/file2"), file);
            EXPECT_EQ(inodeOf(d + "/folder2"), folder);
        }
        expectDirents("after a rename");
        ::close(fileHeld);
        ::close(folderHeld);

        // No-replace and exchange, both or neither; nothing changes where they fail.
        ASSERT_TRUE(writeFile(d + "/other", "another file"));
        ASSERT_TRUE(makeDir(d + "/folder3"));
        if (facts.noReplaceAndExchange == kWorks) {
            EXPECT_EQ(renameFlags(d + "/file2", d + "/other", RENAME_NOREPLACE), EEXIST);
            EXPECT_EQ(renameFlags(d + "/file2", d + "/file3", RENAME_NOREPLACE), kWorks);
            EXPECT_EQ(renameFlags(d + "/file3", d + "/file2", RENAME_NOREPLACE), kWorks);
            EXPECT_EQ(renameFlags(d + "/folder2", d + "/folder3", RENAME_EXCHANGE), kWorks);
            EXPECT_TRUE(exists(d + "/folder3/inner"));
            EXPECT_EQ(renameFlags(d + "/folder2", d + "/folder3", RENAME_EXCHANGE), kWorks);
        } else {
            EXPECT_EQ(renameFlags(d + "/file2", d + "/file3", RENAME_NOREPLACE), facts.noReplaceAndExchange);
            // The kernel finds the name taken before it asks the drive.
            EXPECT_EQ(renameFlags(d + "/file2", d + "/other", RENAME_NOREPLACE), EEXIST);
            EXPECT_EQ(renameFlags(d + "/folder2", d + "/folder3", RENAME_EXCHANGE), facts.noReplaceAndExchange);
        }
        EXPECT_EQ(readFile(d + "/file2"), "the file's bytes");
        EXPECT_EQ(readFile(d + "/other"), "another file");
        EXPECT_EQ(exists(d + "/folder2/inner"), !inner.isEmpty());
        EXPECT_EQ(namesIn(d + "/folder3"), QList<QByteArray>{});
        ASSERT_EQ(::unlink((d + "/other").constData()), 0);
        ASSERT_EQ(::rmdir((d + "/folder3").constData()), 0);

        // No unnamed files anywhere.
        const int unnamed = ::open(d.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        EXPECT_EQ(unnamed < 0 ? errno : kWorks, EOPNOTSUPP);
        if (unnamed >= 0)
            ::close(unnamed);

        // A second name for the file.
        EXPECT_EQ(errorOf(::link((d + "/file2").constData(), (d + "/link").constData())), facts.link);
        if (facts.link == kWorks) {
            EXPECT_EQ(readFile(d + "/link"), "the file's bytes");
            struct stat st = {};
            ASSERT_EQ(::lstat((d + "/link").constData(), &st), 0);
            EXPECT_EQ(st.st_nlink, facts.linksCounted ? 2u : 1u);
            if (facts.numbers == Numbers::perLookup) {
                EXPECT_NE(st.st_ino, inodeOf(d + "/file2"));
            } else {
                EXPECT_EQ(st.st_ino, inodeOf(d + "/file2"));
            }
            ASSERT_EQ(::unlink((d + "/link").constData()), 0);
        }
        EXPECT_FALSE(exists(d + "/link"));

        // Times set on both, cut down to the drive's step.
        const struct timespec set = {1600000003, 123456789};
        const struct timespec times[2] = {set, set};
        ASSERT_EQ(::utimensat(AT_FDCWD, (d + "/file2").constData(), times, 0), 0);
        ASSERT_EQ(::utimensat(AT_FDCWD, (d + "/folder2").constData(), times, 0), 0);
        const long long kept = nanosecondsOf(set) / facts.timeStep * facts.timeStep;
        const auto expectTimes = [&](const char* when, bool folderKept) {
            SCOPED_TRACE(when);
            EXPECT_EQ(nanosecondsOf(mtimeOf(d + "/file2")), kept);
            if (folderKept) {
                EXPECT_EQ(nanosecondsOf(mtimeOf(d + "/folder2")), kept);
            } else {
                EXPECT_NE(nanosecondsOf(mtimeOf(d + "/folder2")), kept);
            }
        };
        expectTimes("as set", true);

        // The sticky bit and the owner, kept, taken and dropped, or refused.
        const int sticky = errorOf(::chmod((d + "/folder2").constData(), 01700));
        EXPECT_EQ(sticky, facts.sticky == kIgnored ? kWorks : facts.sticky);
        const mode_t stickyMode = facts.sticky == kWorks ? 01700 : folderMode;
        EXPECT_EQ(modeOf(d + "/folder2"), stickyMode);
        const uid_t owner = root && facts.owner == kWorks ? 4321 : ::geteuid();
        if (root) {
            const int chown = errorOf(::chown((d + "/file2").constData(), 4321, 4321));
            EXPECT_EQ(chown, facts.owner == kIgnored ? kWorks : facts.owner);
        }
        const auto expectOwnerAndModes = [&](const char* when) {
            SCOPED_TRACE(when);
            struct stat st = {};
            ASSERT_EQ(::lstat((d + "/file2").constData(), &st), 0);
            EXPECT_EQ(st.st_uid, owner);
            EXPECT_EQ(modeOf(d + "/folder2"), stickyMode);
        };
        expectOwnerAndModes("as set");

        // The kernel forgets: the bytes and the facts stay, numbers per lookup go. A forget that
        // meets a lookup in flight may leave the entry known: a busy daemon gets a moment more.
        const ino_t fileNow = inodeOf(d + "/file2");
        const ino_t folderNow = inodeOf(d + "/folder2");
        ASSERT_TRUE(fuse.forget());
        EXPECT_EQ(readFile(d + "/file2"), "the file's bytes");
        EXPECT_EQ(readFile(d + "/folder2/inner"), inner);
        const auto renumbered = [&] {
            return inodeOf(d + "/file2") != fileNow && inodeOf(d + "/folder2") != folderNow;
        };
        if (facts.numbers == Numbers::backing) {
            EXPECT_EQ(inodeOf(d + "/file2"), fileNow);
            EXPECT_EQ(inodeOf(d + "/folder2"), folderNow);
        } else if (facts.numbers == Numbers::perLookup && root) {
            for (int i = 0; i < 10 && !renumbered(); ++i) {
                ASSERT_TRUE(fuse.forget());
                std::this_thread::sleep_for(std::chrono::milliseconds(10 << i / 2));
            }
            EXPECT_TRUE(renumbered()) << "the kernel forgot, yet the numbers stayed";
        }
        expectDirents("after a forget");
        expectTimes("after a forget", true);
        expectOwnerAndModes("after a forget");

        // Mounted again on another device: what reached the drive is there.
        const unsigned long long fileByPath = direntInode(d, "file2");
        const unsigned long long folderByPath = direntInode(d, "folder2");
        const dev_t device = [&] {
            struct stat st = {};
            ::stat(d.constData(), &st);
            return st.st_dev;
        }();
        ASSERT_TRUE(fuse.remount());
        ASSERT_TRUE(fuse.mounted());
        struct stat now = {};
        ASSERT_EQ(::stat(d.constData(), &now), 0);
        EXPECT_NE(now.st_dev, device);
        EXPECT_EQ(readFile(d + "/file2"), "the file's bytes");
        EXPECT_EQ(readFile(d + "/folder2/inner"), inner);
        EXPECT_EQ(namesIn(d), (QList<QByteArray>{"file2", "folder2"}));
        if (facts.numbers == Numbers::backing) {
            EXPECT_EQ(inodeOf(d + "/file2"), fileNow);
            EXPECT_EQ(inodeOf(d + "/folder2"), folderNow);
        } else if (facts.numbers == Numbers::byPath) {
            EXPECT_EQ(inodeOf(d + "/file2"), fileByPath);
            EXPECT_EQ(inodeOf(d + "/folder2"), folderByPath);
        }
        expectDirents("after a remount");
        expectTimes("after a remount", facts.folderTimesOutliveARemount);
        expectOwnerAndModes("after a remount");
        // And at once: a loop device is kept for it; a number from the kernel's pool only while
        // no mount beside this test takes it meanwhile.
        const dev_t second = now.st_dev;
        ASSERT_TRUE(fuse.remount(false));
        ASSERT_EQ(::stat(d.constData(), &now), 0);
        if (facts.kind == FuseMount::Kind::exfat) {
            EXPECT_EQ(now.st_dev, second);
        }
        EXPECT_EQ(readFile(d + "/folder2/inner"), inner);
    }
    EXPECT_EQ(mountsUnder(m_root), QList<QByteArray>{});
    if (image) {
        EXPECT_EQ(loopsOf(backing), QList<QByteArray>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    FuseMounts, FuseMountKindTest,
    ::testing::Values(
        // kind, no-replace & exchange, link, links counted, what a renamed folder holds, numbers,
        // getdents64, file and folder modes, time step, folder times outlive a remount, sticky
        // bit, owner
        DriveFacts{FuseMount::Kind::bindfs, EINVAL, kWorks, true, Renamed::kept,
                   Numbers::backing, Dirents::asStat, 0, 0, 1, true, kWorks, kWorks},
        DriveFacts{FuseMount::Kind::unionfs, EINVAL, kWorks, true, Renamed::kept,
                   Numbers::perLookup, Dirents::unknown, 0, 0, 1, true, kWorks, kWorks},
        DriveFacts{FuseMount::Kind::fusefat, EINVAL, EPERM, false, Renamed::lost,
                   Numbers::perLookup, Dirents::unknown, 0700, 0700, 2000000000, true, ENOSYS, ENOSYS},
        DriveFacts{FuseMount::Kind::sshfs, EINVAL, kWorks, false, Renamed::kept,
                   Numbers::perLookup, Dirents::unknown, 0, 0, 1000000000, true, kWorks, kWorks},
        DriveFacts{FuseMount::Kind::mergerfs, EINVAL, kWorks, true, Renamed::kept,
                   Numbers::perLookup, Dirents::hashed, 0, 0, 1, true, kWorks, kWorks},
        DriveFacts{FuseMount::Kind::rclone, EINVAL, EIO, false, Renamed::lagging,
                   Numbers::byPath, Dirents::byPath, 0644, 0755, 1, false, kIgnored, kIgnored},
        DriveFacts{FuseMount::Kind::ntfs, EINVAL, kWorks, true, Renamed::kept,
                   Numbers::backing, Dirents::asStat, 0777, 0777, 100, true, kIgnored, kIgnored},
        DriveFacts{FuseMount::Kind::exfat, EINVAL, EPERM, false, Renamed::kept,
                   Numbers::perLookup, Dirents::unknown, 0777, 0777, 1000000000, true, EPERM, EPERM},
        DriveFacts{FuseMount::Kind::gocryptfs, kWorks, kWorks, true, Renamed::kept,
                   Numbers::backing, Dirents::asStat, 0, 0, 1, true, kWorks, kWorks}),
    [](const ::testing::TestParamInfo<DriveFacts>& info) { return FuseMount::name(info.param.kind).toStdString(); });

class FuseMountTest : public TrashTest {};

// Mounted uncached, the kernel asks the drive at every look: right after link() on mergerfs the
// first name shows the second and the change time that gave it, and a change made in bindfs's
// backing shows at once. The other kinds are not mounted so, and say why.
TEST_F(FuseMountTest, MountedUncachedEveryLookAsksTheDrive)
{
    QStringList skipped;
    {
        SCOPED_TRACE("mergerfs");
        FuseMount pool(path("pool-backing"), path("pool"), FuseMount::Kind::mergerfs, FuseMount::Links::shown, FuseMount::Attributes::uncached);
        if (pool.mounted()) {
            const QByteArray item = path("pool/item");
            ASSERT_TRUE(writeFile(item, "the item"));
            struct stat st = {};
            ASSERT_EQ(::lstat(item.constData(), &st), 0); // the kernel has its answer now
            ASSERT_EQ(::link(item.constData(), path("pool/second").constData()), 0);
            struct stat below = {};
            ASSERT_EQ(::lstat(item.constData(), &st), 0);
            ASSERT_EQ(::lstat(path("pool-backing/item").constData(), &below), 0);
            EXPECT_EQ(st.st_nlink, 2u);
            EXPECT_EQ(nanosecondsOf(st.st_ctim), nanosecondsOf(below.st_ctim));
        } else {
            skipped << QString::fromUtf8(pool.skipReason());
        }
    }
    {
        SCOPED_TRACE("bindfs");
        FuseMount bindfs(path("bind-backing"), path("bind"), FuseMount::Kind::bindfs, FuseMount::Links::shown, FuseMount::Attributes::uncached);
        if (bindfs.mounted()) {
            const QByteArray item = path("bind/item");
            ASSERT_TRUE(writeFile(item, "the item"));
            mtimeOf(item); // the kernel has its answer now
            const struct timespec set = {1600000003, 0};
            const struct timespec times[2] = {set, set};
            ASSERT_EQ(::utimensat(AT_FDCWD, path("bind-backing/item").constData(), times, 0), 0);
            EXPECT_EQ(nanosecondsOf(mtimeOf(item)), nanosecondsOf(set));
        } else {
            skipped << QString::fromUtf8(bindfs.skipReason());
        }
    }
    {
        FuseMount other(path("union-backing"), path("union"), FuseMount::Kind::unionfs, FuseMount::Links::shown, FuseMount::Attributes::uncached);
        EXPECT_FALSE(other.mounted());
        EXPECT_EQ(other.skipReason(), "unionfs is not mounted uncached here: only bindfs and mergerfs are");
        EXPECT_EQ(mountsUnder(path("union")), QList<QByteArray>{});
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
}

// A mergerfs pool moves nothing between its branches: a move or link into a folder that only the
// other branch holds is refused (EXDEV) and leaves the item in place; where the item's branch
// holds the folder too, the move is made there.
TEST_F(FuseMountTest, AMergerfsPoolMovesNothingIntoAFolderOnlyItsOtherBranchHolds)
{
    const QByteArray backing = path("backing");
    ASSERT_TRUE(makeDir(backing));
    ASSERT_TRUE(makeDir(backing + "-2"));
    ASSERT_TRUE(writeFile(backing + "/item", "the item"));
    ASSERT_TRUE(makeDir(backing + "/folder"));
    ASSERT_TRUE(makeDir(backing + "-2/Trash"));
    FuseMount pool(backing, path("pool"), FuseMount::Kind::mergerfs);
    if (!pool.mounted())
        GTEST_SKIP() << pool.skipReason().constData();
    ASSERT_EQ(pool.otherBranch(), backing + "-2");
    const QByteArray p = path("pool");
    EXPECT_EQ(namesIn(p), (QList<QByteArray>{"Trash", "folder", "item"}));

    EXPECT_EQ(errorOf(::rename((p + "/item").constData(), (p + "/Trash/item").constData())), EXDEV);
    EXPECT_EQ(errorOf(::rename((p + "/folder").constData(), (p + "/Trash/folder").constData())), EXDEV);
    EXPECT_EQ(errorOf(::link((p + "/item").constData(), (p + "/Trash/link").constData())), EXDEV);
    EXPECT_EQ(readFile(p + "/item"), "the item");
    EXPECT_TRUE(exists(p + "/folder"));
    EXPECT_EQ(namesIn(p + "/Trash"), QList<QByteArray>{});

    ASSERT_TRUE(makeDir(backing + "/Trash"));
    EXPECT_EQ(errorOf(::rename((p + "/item").constData(), (p + "/Trash/item").constData())), kWorks);
    EXPECT_EQ(errorOf(::rename((p + "/folder").constData(), (p + "/Trash/folder").constData())), kWorks);
    EXPECT_EQ(readFile(backing + "/Trash/item"), "the item");
    EXPECT_TRUE(exists(backing + "/Trash/folder"));
    EXPECT_EQ(namesIn(backing + "-2/Trash"), QList<QByteArray>{});
}

// A drive that follows links itself shows a file of a linked folder at two places, one file below:
// a rename at either moves it, and the other place then no longer reads, whatever the drive still
// lists there. Links are made below the drive, which makes none itself.
TEST_F(FuseMountTest, ADriveThatFollowsLinksShowsAFileOfALinkedFolderAtTwoPlaces)
{
    const struct {
        FuseMount::Kind kind;
        bool oneNumber; // both places show the backing's number
        int opensGone;  // what an open of the other place answers after the rename: kWorks or the error
        int makesLink;  // what making a link on the drive answers: kWorks or the error
        bool linkMadeBelow;
    } drives[] = {
        {FuseMount::Kind::sshfs, false, ENOENT, EIO, true},
        {FuseMount::Kind::bindfs, true, ENOENT, EPERM, false},
        {FuseMount::Kind::rclone, false, kWorks, EIO, false},
    };
    QStringList skipped;
    for (const auto& drive : drives) {
        SCOPED_TRACE(FuseMount::name(drive.kind).constData());
        const QByteArray backing = path("backing-" + FuseMount::name(drive.kind));
        ASSERT_TRUE(makeDir(backing) && makeDir(backing + "/photos"));
        ASSERT_TRUE(writeFile(backing + "/photos/IMG_7.jpg", "the photo"));
        ASSERT_EQ(::symlink("photos", (backing + "/album").constData()), 0);
        const QByteArray d = path("drive");
        FuseMount fuse(backing, d, drive.kind, FuseMount::Links::followed);
        if (!fuse.mounted()) {
            skipped << QString::fromUtf8(FuseMount::name(drive.kind) + ": " + fuse.skipReason());
            continue;
        }
        struct stat album, photo, other;
        ASSERT_EQ(::lstat((d + "/album").constData(), &album), 0);
        EXPECT_TRUE(S_ISDIR(album.st_mode));
        ASSERT_EQ(::lstat((d + "/photos/IMG_7.jpg").constData(), &photo), 0);
        ASSERT_EQ(::lstat((d + "/album/IMG_7.jpg").constData(), &other), 0);
        EXPECT_EQ(photo.st_ino == other.st_ino, drive.oneNumber);
        EXPECT_EQ(readFile(d + "/album/IMG_7.jpg"), "the photo");

        EXPECT_EQ(errorOf(::rename((d + "/album/IMG_7.jpg").constData(), (d + "/moved").constData())), kWorks);
        EXPECT_EQ(readFile(backing + "/moved"), "the photo");
        EXPECT_FALSE(exists(backing + "/photos/IMG_7.jpg"));
        errno = 0;
        const int fd = ::open((d + "/photos/IMG_7.jpg").constData(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(fd < 0 ? errno : kWorks, drive.opensGone);
        if (fd >= 0) {
            char byte;
            EXPECT_EQ(errorOf(::read(fd, &byte, 1) < 0 ? -1 : 0), EIO);
            ::close(fd);
        }

        EXPECT_EQ(errorOf(::symlink("photos", (d + "/link").constData())), drive.makesLink);
        EXPECT_EQ(exists(backing + "/link"), drive.linkMadeBelow);
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
}

// Two mounts of one folder are two drives: what one writes the other reads, and each is
// unmounted, and its daemon ended, on its own.
TEST_F(FuseMountTest, TwoMountsOfOneFolderStandApart)
{
    const QByteArray backing = path("backing");
    const QByteArray first = path("first"), second = path("second");
    auto one = std::make_unique<FuseMount>(backing, first, FuseMount::Kind::sshfs);
    if (!one->mounted())
        GTEST_SKIP() << one->skipReason().constData();
    FuseMount other(backing, second, FuseMount::Kind::sshfs);
    ASSERT_TRUE(other.mounted()) << other.skipReason().constData();
    struct stat a, b;
    ASSERT_TRUE(::stat(first.constData(), &a) == 0 && ::stat(second.constData(), &b) == 0);
    EXPECT_NE(a.st_dev, b.st_dev);
    ASSERT_TRUE(writeFile(first + "/file", "written through the first"));
    EXPECT_EQ(readFile(second + "/file"), "written through the first");

    one.reset();
    EXPECT_EQ(mountsUnder(m_root), QList<QByteArray>{second});
    ASSERT_TRUE(writeFile(second + "/file", "written through the second"));
    EXPECT_EQ(readFile(backing + "/file"), "written through the second");
}

// A reason names what is missing rather than mounting something else, and a drive that cannot be
// mounted leaves no daemon, mount or loop device behind.
TEST_F(FuseMountTest, ADriveThatCannotBeMountedSaysWhyAndLeavesNothing)
{
    // An image that is none: the tool refuses it and says so.
    const QByteArray image = path("broken.img");
    ASSERT_TRUE(writeFile(image, QByteArray(1 << 20, 'x')));
    for (const FuseMount::Kind kind : {FuseMount::Kind::ntfs, FuseMount::Kind::exfat}) {
        SCOPED_TRACE(FuseMount::name(kind).constData());
        {
            FuseMount fuse(image, path("drive"), kind);
            EXPECT_FALSE(fuse.mounted());
            EXPECT_FALSE(fuse.skipReason().isEmpty());
            EXPECT_FALSE(fuse.forget());
        }
        EXPECT_EQ(mountsUnder(m_root), QList<QByteArray>{});
        EXPECT_EQ(loopsOf(image), QList<QByteArray>{});
        EXPECT_EQ(readFile(image), QByteArray(1 << 20, 'x'));
    }
    // Nor is a drive that cannot follow links mounted as one that shows them, where that is asked.
    {
        FuseMount pool(path("pool-backing"), path("pool"), FuseMount::Kind::mergerfs, FuseMount::Links::followed);
        EXPECT_FALSE(pool.mounted());
        EXPECT_FALSE(pool.skipReason().isEmpty());
    }
    EXPECT_EQ(mountsUnder(m_root), QList<QByteArray>{});
}

} // namespace
} // namespace drovenkel::testing
