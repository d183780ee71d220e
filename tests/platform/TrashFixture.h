#pragma once

#include "platform/trash/FreedesktopTrash.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace drovenkel::testing {

// Raw-byte file helpers: the names under test need not be valid UTF-8.
inline bool writeFile(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), static_cast<size_t>(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}

inline QByteArray readFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray data;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, n);
    ::close(fd);
    return data;
}

inline bool exists(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

inline mode_t modeOf(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

inline bool makeDir(const QByteArray& path, mode_t mode = 0755)
{
    return ::mkdir(path.constData(), mode) == 0 || errno == EEXIST;
}

// The names in a folder, sorted; none when it cannot be read.
QList<QByteArray> namesIn(const QByteArray& dir);
// Removes a test's own temporary tree, staying on its file system.
void removeTree(const QByteArray& root);

// A tmpfs mounted for one test (root only); unmounted when the test ends.
class ScratchVolume {
public:
    explicit ScratchVolume(const QByteArray& at, const char* options = "size=8m,mode=0755")
        : m_at(at)
    {
        makeDir(at);
        m_mounted = ::geteuid() == 0 && ::mount("drovenkel-test", at.constData(), "tmpfs", 0, options) == 0;
    }
    ~ScratchVolume()
    {
        if (m_mounted)
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    ScratchVolume(const ScratchVolume&) = delete;
    ScratchVolume& operator=(const ScratchVolume&) = delete;

    bool mounted() const { return m_mounted; }
    // Remounted read-only, as a drive after errors, or writable again.
    bool setReadOnly(bool readOnly)
    {
        return m_mounted
            && ::mount(nullptr, m_at.constData(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
    }

private:
    QByteArray m_at;
    bool m_mounted = false;
};

// An overlay of a lower folder and an upper one, as containers and live systems use, for one test
// (root only). The layers are folders of `layers`; the lower one, where given, is `lower` instead
// (another drive's folder, say). Unmounted when the test ends.
class OverlayVolume {
public:
    OverlayVolume(const QByteArray& layers, const QByteArray& at, const QByteArray& lower = {})
        : m_at(at)
    {
        makeDir(layers);
        for (const char* layer : {"/lower", "/upper", "/work"})
            makeDir(layers + layer);
        makeDir(at);
        const QByteArray options = "lowerdir=" + (lower.isEmpty() ? layers + "/lower" : lower) + ",upperdir=" + layers
            + "/upper,workdir=" + layers + "/work";
        if (::geteuid() != 0)
            m_reason = "an overlay needs root";
        else if (::mount("overlay", at.constData(), "overlay", 0, options.constData()) != 0)
            m_reason = "the overlay could not be mounted: " + QByteArray(std::strerror(errno));
        else
            m_mounted = true;
    }
    ~OverlayVolume()
    {
        if (m_mounted)
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    OverlayVolume(const OverlayVolume&) = delete;
    OverlayVolume& operator=(const OverlayVolume&) = delete;

    bool mounted() const { return m_mounted; }
    // Why it is not mounted, for a skip; empty while mounted.
    QByteArray skipReason() const { return m_reason; }

private:
    QByteArray m_at;
    QByteArray m_reason;
    bool m_mounted = false;
};

// A FUSE file system showing `backing` at `at`, for one test, where the machine can mount one.
// Its daemon is the test's child (it unmounts itself should the test die) and is waited for by
// polling statfs; when the test ends the drive is unmounted, its daemon ended and its loop device
// let go. `backing` is a folder, or for fusefat, ntfs and exfat an image file; either is made here
// when missing. sshfs reaches a local sftp-server through a pipe (no network, no sshd); mergerfs
// pools `backing` with otherBranch(); rclone's remote is the local folder; gocryptfs keeps its
// cipher folder in `backing`, set up with a cheap key derivation so that mounts stay quick.
//
// What each drive does that a Trash meets, as Debian 12 has them (FuseMountTest holds it):
//             no-replace  links        stat numbers   getdents64  modes       times   sticky bit,
//             & exchange                              numbers                         owner
// bindfs      EINVAL      yes          the backing's  as stat     as asked    1 ns    kept
// unionfs     EINVAL      yes, apart   per lookup     0xffffffff  as asked    1 ns    kept
// fusefat     EINVAL      EPERM        per lookup     0xffffffff  0700        2 s     ENOSYS
// sshfs       EINVAL      yes, apart   per lookup     0xffffffff  as asked    1 s     kept
// mergerfs    EINVAL      yes, apart   per lookup     its own     as asked    1 ns    kept
// rclone      EINVAL      EIO          by path        by path     0644, 0755  1 ns    ignored
// ntfs-3g     EINVAL      yes          MFT record     as stat     0777        100 ns  ignored
// exfat-fuse  EINVAL      EPERM        per lookup     0xffffffff  0777        1 s     EPERM
// gocryptfs   both work   yes          the backing's  as stat     as asked    1 ns    kept
// - EINVAL: the daemon lacks the call, so a move can neither refuse to replace nor swap. The
//   kernel answers EEXIST for a name that is taken before it asks the drive: only a free name
//   tells whether no-replace works.
// - No drive makes unnamed files (O_TMPFILE: EOPNOTSUPP).
// - Per lookup: numbered as names are looked up, kept across a rename, new once the kernel forgot
//   the entry (forget(), remount()); the two names of a file have two numbers ("apart").
//   getdents64 then gives 0xffffffff for every entry; mergerfs's own follow a file's backing
//   inode, a folder's path. By path: derived from it, so another after a rename, but stat may
//   show a renamed entry's old one (or either by turns) until the drive is mounted again.
// - sshfs shows every file with one link (nlink 1, also after link()).
// - ntfs-3g and rclone take chmod and chown and change nothing; exfat-fuse takes a chmod to the
//   mode it shows: a mode or owner is read back, never assumed.
// - Times are cut down to the step; rclone keeps a folder's only until it is mounted again.
// - fusefat loses what a folder holds when the folder is renamed or moved, gives a file it
//   renames the time of the rename, and leaves broken remnants (short names of none of its
//   entries) when files of a folder of a few dozen are renamed one after another; rclone, for a moment (on a busy machine at times for more than
//   half a minute), answers EIO for a file just written in a folder renamed (it opens the old path).
// - mergerfs moves nothing between branches: a rename or link into a folder that only the other
//   branch holds is EXDEV. Its default makes a new entry on the branch with the most free space,
//   which for two branches on one drive changes with every other writer: the pool here makes it
//   on the first branch that holds its folder (epff), so that a test knows where it lands.
// - Following links (Links::followed: sshfs -o follow_symlinks, bindfs --resolve-symlinks, rclone
//   --copy-links), a drive shows a link of `backing` as what it leads to: a file in a linked folder
//   shows at two places, and a rename at either moves the one file below. bindfs gives both places
//   the backing's number, sshfs and rclone one each. After such a rename sshfs and rclone still
//   list the other place for a while: sshfs answers ENOENT to its open, rclone opens it and
//   answers EIO to its read. A test makes its links in `backing`: bindfs (EPERM) and rclone (EIO)
//   make none then, and sshfs makes one but answers EIO.
// - Two mounts of one `backing` (two FuseMount objects) are two drives, each with a daemon and a
//   device number of its own, and each unmounted on its own.
// - The kernel keeps what a drive answered about an entry for a second (the tools' default) and
//   shows it meanwhile, also where the entry changed below without its look: after link() on
//   mergerfs the first name shows its old change time and link count, and bindfs shows a change
//   made in `backing` a second late. Mounted `uncached` (bindfs and mergerfs), every look asks the
//   drive.
class FuseMount {
public:
    enum class Kind { bindfs, unionfs, fusefat, sshfs, mergerfs, rclone, ntfs, exfat, gocryptfs };
    // Whether the drive shows a link of `backing` as a link or follows it itself (sshfs, bindfs and
    // rclone only: the other kinds do not mount with `followed`, and say so).
    enum class Links { shown, followed };
    // Whether the kernel keeps the drive's answers about an entry for a moment or asks at every look
    // (bindfs and mergerfs only: the other kinds do not mount `uncached`, and say so).
    enum class Attributes { cached, uncached };
    FuseMount(const QByteArray& backing, const QByteArray& at, Kind kind = Kind::bindfs, Links links = Links::shown,
              Attributes attributes = Attributes::cached);
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    // A short name of the kind, letters and digits only.
    static QByteArray name(Kind kind);
    Kind kind() const { return m_kind; }
    // Once the drive is there: its statfs type is FUSE's (fuseblk's is the same).
    bool mounted() const { return m_mounted; }
    // Why it is not mounted, for a skip: no usable /dev/fuse, not root, a tool missing (with the
    // package that brings it), or what the tool said; empty while mounted.
    QByteArray skipReason() const { return m_mounted ? QByteArray() : m_reason; }
    // Unmounted and mounted again, as after a restart: with `anotherDevice` the drive gets another
    // device number, else it is mounted again at once and gets its number back (exfat keeps its
    // loop device; the others wait, 30 s at most, while another mount holds theirs), where the
    // drives that number per lookup number anew. Mounts of its own hold the numbers in the way
    // until the test ends.
    bool remount(bool anotherDevice = true);
    // The kernel forgets every name and inode of the drive that nothing holds open, as under
    // memory pressure: root waits for the drive's requests in flight (a file's release holds its
    // inode) and remounts it with its own flags, which drops this drive's caches alone (where that
    // fails, the machine's); others mount the drive again at once.
    bool forget();
    // mergerfs: the pool's second branch, `backing` + "-2"; empty for the other kinds.
    QByteArray otherBranch() const;

private:
    bool prepare();
    bool attachLoop();
    bool mount();
    void unmount();
    void settle() const;
    // Holds the device numbers below `device`, and `device` itself with `itToo`.
    void holdNumbers(dev_t device, bool itToo);
    QList<QByteArray> command(const QByteArray& at) const;
    // The words that keep the kernel from holding the drive's answers, where asked.
    QList<QByteArray> attributeOptions() const;

    QByteArray m_backing;
    QByteArray m_at;
    Kind m_kind;
    Links m_links;
    Attributes m_attributes;
    QByteArray m_reason;
    bool m_ran = false;
    bool m_mounted = false;
    pid_t m_daemon = -1; // the mount's daemon, our child, where it runs in the foreground
    int m_output = -1; // what the tools said, for the skip reason
    int m_loop = -1; // exfat: the loop device, held open while it must outlast a mount
    QByteArray m_loopDevice;
    QList<QByteArray> m_loops; // every loop device the image was attached to
    QList<QByteArray> m_holds; // mounts that hold device numbers for `remount`
    std::vector<std::unique_ptr<FuseMount>> m_heldBy; // where tmpfs cannot hold them (not root)
};

// The drives a test of the Trash runs on: the home's own (none), then every kind of FUSE mount.
inline const std::optional<FuseMount::Kind> kEveryDrive[] = {
    std::nullopt,
    FuseMount::Kind::sshfs,
    FuseMount::Kind::mergerfs,
    FuseMount::Kind::rclone,
    FuseMount::Kind::ntfs,
    FuseMount::Kind::exfat,
    FuseMount::Kind::gocryptfs,
    FuseMount::Kind::bindfs,
    FuseMount::Kind::unionfs,
    FuseMount::Kind::fusefat,
};
inline std::string driveName(std::optional<FuseMount::Kind> kind)
{
    return kind ? FuseMount::name(*kind).toStdString() : std::string("the home's own drive");
}

// Runs `work` in a child that is killed right after its `call`th call that changes a file system
// (makes, names, renames, removes, writes to or flushes an entry, or sets its times), counted over
// all its threads: the syscall has taken effect, and nothing after it runs. `finished` where the
// work made fewer such calls; `unavailable` where its calls cannot be followed here (no ptrace, or
// a processor whose calls this does not read).
enum class CallKill { killed, finished, broken, unavailable };
CallKill killedAfterCall(int call, const std::function<void()>& work);

// Runs a Trash tool (trash-list, trash-restore, gio, …) with HOME `home` and XDG_DATA_HOME `xdg`,
// `input` on its standard input, in `workingDir`; its standard output, or none where it is not
// installed, did not start or end in time, or failed (with what it said in `error`). The trash
// tools look into every mounted drive's Trash: where a private view of the mounts can be had, they
// see only the drives mounted below `testRoot` and the system's, none that tests beside this one
// mount and take away meanwhile.
std::optional<QByteArray> runTrashTool(const QByteArray& testRoot, const QByteArray& home, const QByteArray& xdg,
                                       const QString& tool, const QStringList& args, const QByteArray& input = {},
                                       const QByteArray& workingDir = {}, QByteArray* error = nullptr);

#define SKIP_UNLESS_MOUNTED(volume)                                                                     \
    if (!(volume).mounted())                                                                            \
    GTEST_SKIP() << "another file system is needed: runs as root, where a tmpfs can be mounted"

// A temporary folder with a home trash of its own.
class TrashTest : public ::testing::Test {
protected:
    static constexpr std::time_t kNow = 1700000000;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QFile::encodeName(m_dir.path());
    }
    // Names that are not UTF-8 are beyond QDir's reach: the folder is emptied byte-wise.
    void TearDown() override { removeTree(m_root); }

    QByteArray path(const QByteArray& relative) const { return m_root + '/' + relative; }
    QByteArray homeTrash() const { return path("xdg/Trash"); }
    // Where batches note the info files they write ahead.
    QByteArray claimsFolder() const { return path("claims"); }
    FreedesktopTrash::Environment trashEnvironment(const QByteArray& homeTrash) const
    {
        FreedesktopTrash::Environment env(homeTrash, ::geteuid(), [] { return kNow; });
        env.claimsFolder = claimsFolder();
        return env;
    }
    FreedesktopTrash trash() const { return FreedesktopTrash(trashEnvironment(homeTrash())); }

    QTemporaryDir m_dir{QStringLiteral("/tmp/drovenkel-trash-XXXXXX")};
    QByteArray m_root;
};

} // namespace drovenkel::testing
