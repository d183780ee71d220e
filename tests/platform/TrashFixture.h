#pragma once

#include "platform/trash/FreedesktopTrash.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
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

// A FUSE file system showing `backing` at `at`, for one test, where the machine can mount one;
// unmounted when the test ends. bindfs passes the backing folder's inode numbers on; unionfs
// hands out numbers of its own in the order entries are looked up; fusefat shows a FAT image
// (`backing` is then the image file, made here): no links, no no-replace rename, times in steps
// of two seconds.
class FuseMount {
public:
    enum class Kind { bindfs, unionfs, fusefat };
    FuseMount(const QByteArray& backing, const QByteArray& at, Kind kind = Kind::bindfs);
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool mounted() const { return m_mounted; }
    // Unmounted and mounted again, as after a restart: with `anotherDevice` the drive gets another
    // device number, else it is mounted again at once and gets its number back (while no other
    // mount takes it meanwhile), where unionfs numbers its inodes anew.
    bool remount(bool anotherDevice = true);

private:
    bool mount();
    QByteArray command(const QByteArray& at) const;

    QByteArray m_backing;
    QByteArray m_at;
    Kind m_kind;
    bool m_ran = false;
    bool m_mounted = false;
    QList<QByteArray> m_holds; // mounts that hold device numbers for `remount`
};

// Runs `work` in a child that is killed right after its `call`th call that changes a file system
// (makes, names, renames, removes, writes to or flushes an entry, or sets its times), counted over
// all its threads: the syscall has taken effect, and nothing after it runs. `finished` where the
// work made fewer such calls; `unavailable` where its calls cannot be followed here (no ptrace, or
// a processor whose calls this does not read).
enum class CallKill { killed, finished, broken, unavailable };
CallKill killedAfterCall(int call, const std::function<void()>& work);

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
