#include "TrashFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <thread>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/user.h>
#include <sys/wait.h>

namespace drovenkel::testing {

QList<QByteArray> namesIn(const QByteArray& dir)
{
    QList<QByteArray> names;
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return names;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

void removeTree(const QByteArray& root)
{
    if (!root.startsWith("/tmp/drovenkel-"))
        return;
    ::nftw(
        root.constData(),
        [](const char* path, const struct stat* st, int type, struct FTW*) {
            if (type == FTW_DP || type == FTW_D)
                ::chmod(path, 0700);
            if (type == FTW_DP)
                ::rmdir(path);
            else if (S_ISDIR(st->st_mode) == 0)
                ::unlink(path);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kFuseMagic = 0x65735546L; // fuseblk's too
constexpr auto kPatience = std::chrono::seconds(20); // a mount or a tool on a loaded machine
const QByteArray kSftpServer = "/usr/lib/openssh/sftp-server";
const QByteArray kPassword = "echo drovenkel"; // gocryptfs runs it and reads the password

bool isFuse(const QByteArray& at)
{
    struct statfs fs;
    return ::statfs(at.constData(), &fs) == 0 && fs.f_type == kFuseMagic;
}

dev_t deviceOf(const QByteArray& path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 ? st.st_dev : 0;
}

// Short, growing pauses between two looks at something another process does.
class Poll {
public:
    explicit Poll(std::chrono::milliseconds patience) : m_until(Clock::now() + patience) {}
    bool again()
    {
        if (Clock::now() > m_until)
            return false;
        std::this_thread::sleep_for(m_pause);
        m_pause = std::min(m_pause * 2, std::chrono::microseconds(20000));
        return true;
    }

private:
    Clock::time_point m_until;
    std::chrono::microseconds m_pause{500};
};

// A program by name, in PATH or where Debian keeps the administrator's tools.
QByteArray toolPath(const QByteArray& tool)
{
    for (const QByteArray& dir : (qgetenv("PATH") + ":/usr/sbin:/sbin:/usr/bin:/bin").split(':'))
        if (!dir.isEmpty() && ::access((dir + '/' + tool).constData(), X_OK) == 0)
            return dir + '/' + tool;
    return {};
}

// Starts `argv` (its first word a path) with no input, its output into `output`. It gets SIGTERM
// should the thread that started it end first: a FUSE daemon then unmounts its drive.
pid_t start(const QList<QByteArray>& argv, int output)
{
    std::vector<char*> args;
    for (const QByteArray& arg : argv)
        args.push_back(const_cast<char*>(arg.constData()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
            ::_exit(126);
        ::dup2(devNull, 0);
        ::dup2(output >= 0 ? output : devNull, 1);
        ::dup2(output >= 0 ? output : devNull, 2);
        ::close_range(3, ~0U, 0);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(devNull);
    return child;
}

// Whether a child has ended (reaped here; one that killedAfterCall's wait took counts too).
bool ended(pid_t child, int* status = nullptr)
{
    int ignored;
    const pid_t r = ::waitpid(child, status ? status : &ignored, WNOHANG);
    return r == child || (r < 0 && errno == ECHILD);
}

// Waits for a child to end, ending it where it does not by itself.
void reap(pid_t child, std::chrono::milliseconds patience)
{
    for (const int signal : {0, SIGTERM, SIGKILL}) {
        if (signal != 0)
            ::kill(child, signal);
        for (Poll poll(signal == 0 ? patience : std::chrono::milliseconds(5000));;) {
            if (ended(child))
                return;
            if (!poll.again())
                break;
        }
    }
}

// The last line a tool wrote into `output` since `from`.
QByteArray lastWords(int output, off_t from)
{
    struct stat st;
    if (output < 0 || ::fstat(output, &st) != 0 || st.st_size <= from)
        return "(it said nothing)";
    QByteArray text(static_cast<qsizetype>(std::min<off_t>(st.st_size - from, 1 << 16)), '\0');
    const ssize_t n = ::pread(output, text.data(), static_cast<size_t>(text.size()), st.st_size - text.size());
    text.truncate(std::max<ssize_t>(n, 0));
    QList<QByteArray> lines = text.trimmed().split('\n');
    return lines.last().trimmed().left(300);
}

off_t sizeOf(int fd)
{
    struct stat st;
    return fd >= 0 && ::fstat(fd, &st) == 0 ? st.st_size : 0;
}

// Runs a tool to its end; false, with what it said, where it failed.
bool run(const QList<QByteArray>& argv, int output, QByteArray* reason)
{
    const off_t from = sizeOf(output);
    const QByteArray tool = argv.first().mid(argv.first().lastIndexOf('/') + 1);
    const pid_t child = start(argv, output);
    if (child < 0) {
        *reason = tool + " could not be started";
        return false;
    }
    int status = 0;
    for (Poll poll(kPatience); !ended(child, &status);) {
        if (!poll.again()) {
            reap(child, std::chrono::milliseconds(0));
            *reason = tool + " did not finish within 20 s";
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    *reason = tool + " failed: " + lastWords(output, from);
    return false;
}

// Unmounts a FUSE drive (or a hold), lazily where it stays busy.
void unmountAt(const QByteArray& at, int output)
{
    if (::geteuid() == 0) {
        for (Poll poll(std::chrono::milliseconds(1000));;) {
            if (::umount2(at.constData(), UMOUNT_NOFOLLOW) == 0 || errno != EBUSY)
                return;
            if (!poll.again())
                break;
        }
        ::umount2(at.constData(), MNT_DETACH | UMOUNT_NOFOLLOW);
        return;
    }
    QByteArray fusermount = toolPath("fusermount");
    if (fusermount.isEmpty())
        fusermount = toolPath("fusermount3");
    QByteArray ignored;
    if (!run({fusermount, "-u", at}, output, &ignored))
        run({fusermount, "-uz", at}, output, &ignored);
}

// Whether a mount has the device number.
bool holdsDevice(dev_t device)
{
    const QByteArray number = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    for (const QByteArray& line : readFile("/proc/self/mountinfo").split('\n'))
        if (line.split(' ').value(2) == number)
            return true;
    return false;
}

// The file a loop device shows, empty once it is let go.
QByteArray loopBacking(const QByteArray& device)
{
    const QByteArray name = device.mid(device.lastIndexOf('/') + 1);
    return readFile("/sys/block/" + name + "/loop/backing_file").trimmed();
}

// Waits until a loop device no longer shows `image`: its last user closed it, and what was written
// through it reached the image. Else it is let go here.
void letGo(const QByteArray& device, const QByteArray& image)
{
    const QString canonical = QFileInfo(QFile::decodeName(image)).canonicalFilePath();
    const QByteArray shown = canonical.isEmpty() ? image : QFile::encodeName(canonical);
    for (Poll poll(std::chrono::milliseconds(10000)); loopBacking(device) == shown && poll.again();) {
    }
    const int loop = loopBacking(device) == shown ? ::open(device.constData(), O_RDONLY | O_CLOEXEC) : -1;
    if (loop >= 0) {
        ::ioctl(loop, LOOP_CLR_FD, 0);
        ::close(loop);
    }
}

} // namespace

FuseMount::FuseMount(const QByteArray& backing, const QByteArray& at, Kind kind, Links links, Attributes attributes)
    : m_backing(backing), m_at(at), m_kind(kind), m_links(links), m_attributes(attributes)
{
    m_output = ::memfd_create("drovenkel-fuse-output", MFD_CLOEXEC);
    makeDir(at);
    if (prepare())
        mount();
}

QByteArray FuseMount::name(Kind kind)
{
    switch (kind) {
    case Kind::bindfs: return "bindfs";
    case Kind::unionfs: return "unionfs";
    case Kind::fusefat: return "fusefat";
    case Kind::sshfs: return "sshfs";
    case Kind::mergerfs: return "mergerfs";
    case Kind::rclone: return "rclone";
    case Kind::ntfs: return "ntfs3g";
    case Kind::exfat: return "exfat";
    case Kind::gocryptfs: return "gocryptfs";
    }
    return {};
}

QByteArray FuseMount::otherBranch() const
{
    return m_kind == Kind::mergerfs ? m_backing + "-2" : QByteArray();
}

bool FuseMount::prepare()
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_reason = "no usable /dev/fuse here: FUSE is needed";
        return false;
    }
    if (m_links == Links::followed && m_kind != Kind::sshfs && m_kind != Kind::bindfs && m_kind != Kind::rclone) {
        m_reason = name(m_kind) + " cannot follow links itself: only sshfs, bindfs and rclone do here";
        return false;
    }
    if (m_attributes == Attributes::uncached && m_kind != Kind::bindfs && m_kind != Kind::mergerfs) {
        m_reason = name(m_kind) + " is not mounted uncached here: only bindfs and mergerfs are";
        return false;
    }
    if ((m_kind == Kind::ntfs || m_kind == Kind::exfat) && ::geteuid() != 0) {
        m_reason = name(m_kind) + " is mounted here by root only (ntfs-3g asks for it, exfat for a loop device)";
        return false;
    }
    // The tools each kind needs, with the package that brings them.
    QList<std::pair<QByteArray, QByteArray>> tools;
    switch (m_kind) {
    case Kind::bindfs: tools = {{"bindfs", "bindfs"}}; break;
    case Kind::unionfs: tools = {{"unionfs", "unionfs-fuse"}}; break;
    case Kind::fusefat: tools = {{"fusefat", "fusefat"}, {"mkfs.vfat", "dosfstools"}}; break;
    case Kind::sshfs: tools = {{"sshfs", "sshfs"}}; break;
    case Kind::mergerfs: tools = {{"mergerfs", "mergerfs"}}; break;
    case Kind::rclone: tools = {{"rclone", "rclone"}}; break;
    case Kind::ntfs: tools = {{"ntfs-3g", "ntfs-3g"}, {"mkntfs", "ntfs-3g"}}; break;
    case Kind::exfat: tools = {{"mount.exfat-fuse", "exfat-fuse"}, {"mkfs.exfat", "exfatprogs"}}; break;
    case Kind::gocryptfs: tools = {{"gocryptfs", "gocryptfs"}}; break;
    }
    // Others than root mount and unmount through it.
    if (::geteuid() != 0 && toolPath("fusermount3").isEmpty())
        tools.append(std::pair<QByteArray, QByteArray>("fusermount", "fuse3"));
    for (const auto& [tool, package] : tools)
        if (toolPath(tool).isEmpty()) {
            m_reason = tool + " is missing: scripts/install-deps installs " + package;
            return false;
        }
    if (m_kind == Kind::sshfs && ::access(kSftpServer.constData(), X_OK) != 0) {
        m_reason = kSftpServer + " is missing: scripts/install-deps installs openssh-sftp-server";
        return false;
    }

    switch (m_kind) {
    case Kind::fusefat:
    case Kind::ntfs:
    case Kind::exfat: {
        if (exists(m_backing))
            return true;
        // A sparse image of its own, made once.
        const int fd = ::open(m_backing.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool sized = fd >= 0 && ::ftruncate(fd, 32 << 20) == 0;
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        const QList<QByteArray> mkfs = m_kind == Kind::fusefat ? QList<QByteArray>{toolPath("mkfs.vfat"), m_backing}
            : m_kind == Kind::ntfs ? QList<QByteArray>{toolPath("mkntfs"), "-q", "-F", "-f", m_backing}
                                   : QList<QByteArray>{toolPath("mkfs.exfat"), m_backing};
        if (!sized) {
            m_reason = "the image " + m_backing + " could not be made: " + ::strerror(error);
        } else if (run(mkfs, m_output, &m_reason)) {
            return true;
        }
        ::unlink(m_backing.constData());
        return false;
    }
    case Kind::mergerfs:
        makeDir(otherBranch());
        break;
    default:
        break;
    }
    makeDir(m_backing);
    if (m_kind == Kind::gocryptfs && !exists(m_backing + "/gocryptfs.conf"))
        // The cheapest key derivation: a mount takes a fraction of a second, not one or two.
        return run({toolPath("gocryptfs"), "-init", "-q", "-scryptn", "10", "-extpass", kPassword, m_backing},
                   m_output, &m_reason);
    return true;
}

QList<QByteArray> FuseMount::command(const QByteArray& at) const
{
    using Words = QList<QByteArray>;
    // The drive's own option to follow links, where a test asks for it.
    const auto following = [&](const Words& option) { return m_links == Links::followed ? option : Words(); };
    switch (m_kind) {
    case Kind::bindfs: return Words{toolPath("bindfs"), "-f"} + following({"--resolve-symlinks"}) + Words{m_backing, at};
    case Kind::unionfs: return {toolPath("unionfs"), "-f", m_backing + "=RW", at};
    case Kind::fusefat: return {toolPath("fusefat"), "-f", "-o", "rw+", m_backing, at};
    // sshfs passes its own words to the command after it: sh takes them as its arguments.
    case Kind::sshfs:
        return Words{toolPath("sshfs"), "-f", "-o", "ssh_command=sh -c " + kSftpServer}
            + following({"-o", "follow_symlinks"}) + Words{"localhost:" + m_backing, at};
    case Kind::mergerfs:
        return {toolPath("mergerfs"), "-f", "-o", "category.create=epff", m_backing + ':' + otherBranch(), at};
    // No config file and, with its cache off, no cache: nothing is written in the home. The umask
    // of a login shell, so that its modes do not follow the test's.
    case Kind::rclone:
        return Words{toolPath("rclone"), "mount", "--config", "/dev/null", "--umask", "022"}
            + following({"--copy-links"}) + Words{m_backing, at};
    case Kind::ntfs: return {toolPath("ntfs-3g"), "-o", "no_detach", m_backing, at};
    // It has no quiet foreground: it goes to the background once mounted, and its end shows when
    // it lets the loop device go.
    case Kind::exfat: return {toolPath("mount.exfat-fuse"), m_loopDevice, at};
    case Kind::gocryptfs:
        return {toolPath("gocryptfs"), "-fg", "-q", "-nosyslog", "-extpass", kPassword, m_backing, at};
    }
    return {};
}

QList<QByteArray> FuseMount::attributeOptions() const
{
    if (m_attributes == Attributes::cached)
        return {};
    // Both take options after the folders, too.
    return {"-o", m_kind == Kind::mergerfs ? "cache.attr=0" : "attr_timeout=0"};
}

bool FuseMount::attachLoop()
{
    const int image = ::open(m_backing.constData(), O_RDWR | O_CLOEXEC);
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    m_reason = "no loop device for " + m_backing + ": " + ::strerror(errno);
    // Another process may take the free device first: then the next one.
    for (int attempt = 0; image >= 0 && control >= 0 && attempt < 32; ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        const QByteArray device = "/dev/loop" + QByteArray::number(number);
        const int loop = number < 0 ? -1 : ::open(device.constData(), O_RDWR | O_CLOEXEC);
        if (loop < 0) {
            m_reason = "no loop device for " + m_backing + ": " + ::strerror(errno);
            break;
        }
        // Let go by itself once the mount and we no longer hold it, whatever becomes of the test.
        struct loop_config config = {};
        config.fd = static_cast<__u32>(image);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        std::memcpy(config.info.lo_file_name, m_backing.constData(),
                    std::min<size_t>(static_cast<size_t>(m_backing.size()), LO_NAME_SIZE - 1));
        if (::ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
            m_loop = loop;
            m_loopDevice = device;
            m_loops << device;
            break;
        }
        m_reason = device + " did not take " + m_backing + ": " + ::strerror(errno);
        ::close(loop);
        if (errno != EBUSY)
            break;
    }
    if (image >= 0)
        ::close(image);
    if (control >= 0)
        ::close(control);
    return m_loop >= 0;
}

bool FuseMount::mount()
{
    m_mounted = false;
    const dev_t before = deviceOf(m_at);
    const off_t from = sizeOf(m_output);
    if (m_kind == Kind::exfat) {
        if (m_loop < 0 && !attachLoop())
            return false;
        const bool ran = run(command(m_at), m_output, &m_reason);
        // From here on the mount alone holds the loop device.
        ::close(m_loop);
        m_loop = -1;
        if (!ran)
            return false;
        m_ran = true;
    } else {
        m_daemon = start(command(m_at) + attributeOptions(), m_output);
        if (m_daemon < 0) {
            m_reason = name(m_kind) + " could not be started";
            return false;
        }
        m_ran = true;
    }
    for (Poll poll(kPatience);;) {
        if (isFuse(m_at) && deviceOf(m_at) != before) {
            m_mounted = true;
            return true;
        }
        if (m_daemon > 0 && ended(m_daemon)) {
            m_daemon = -1;
            m_reason = name(m_kind) + " did not mount: " + lastWords(m_output, from);
            return false;
        }
        if (!poll.again()) {
            m_reason = name(m_kind) + " did not mount within 20 s: " + lastWords(m_output, from);
            unmount();
            return false;
        }
    }
}

void FuseMount::unmount()
{
    if (m_ran)
        unmountAt(m_at, m_output);
    if (m_daemon > 0)
        reap(m_daemon, std::chrono::milliseconds(10000));
    m_daemon = -1;
    m_mounted = false;
}

bool FuseMount::remount(bool anotherDevice)
{
    if (!m_ran)
        return false;
    struct stat before;
    if (::stat(m_at.constData(), &before) != 0)
        return false;
    if (m_kind == Kind::exfat) {
        // The loop device is the device: held open across the unmount it is mounted again; else
        // the image goes on another one, taken while the mount still holds the first, and used
        // once the first is let go (what the daemon wrote through it is in the image then).
        const QByteArray first = m_loopDevice;
        if (anotherDevice)
            attachLoop();
        else
            m_loop = ::open(m_loopDevice.constData(), O_RDWR | O_CLOEXEC);
        if (m_loop < 0)
            return false;
        unmount();
        if (anotherDevice)
            letGo(first, m_backing);
        return mount();
    }
    unmount();
    // Device numbers are handed out lowest first. For another one, ours is held first. Mounted
    // again at once it gets ours back, unless another mount (a test running beside this one) took
    // it meanwhile or let a lower one go: then the lower ones are held, or ours waited for, for
    // 30 s at most.
    const dev_t ours = before.st_dev;
    if (anotherDevice)
        holdNumbers(ours, true);
    for (Poll poll(std::chrono::milliseconds(30000));;) {
        if (!mount())
            return false;
        const dev_t got = deviceOf(m_at);
        if ((got == ours) != anotherDevice)
            return true;
        unmount();
        if (anotherDevice || minor(got) < minor(ours))
            holdNumbers(ours, anotherDevice);
        do {
            if (!poll.again())
                return mount();
        } while (!anotherDevice && holdsDevice(ours));
    }
}

void FuseMount::holdNumbers(dev_t device, bool itToo)
{
    // Root holds them with a tmpfs, which draws from the same numbers as FUSE.
    for (int i = 0; i < 16; ++i) {
        const QByteArray hold = m_at + "-hold-" + QByteArray::number(m_holds.size() + m_heldBy.size());
        makeDir(hold);
        if (::geteuid() == 0) {
            if (::mount("drovenkel-hold", hold.constData(), "tmpfs", 0, "size=4k") != 0)
                return;
            m_holds << hold;
        } else {
            m_heldBy.push_back(std::make_unique<FuseMount>(m_backing, hold, m_kind, m_links, m_attributes));
            if (!m_heldBy.back()->mounted())
                return;
        }
        const dev_t held = deviceOf(hold);
        if (minor(held) < minor(device))
            continue;
        // Past it, another mount has it now.
        if (held != device || !itToo) {
            if (::geteuid() == 0)
                unmountAt(m_holds.takeLast(), m_output);
            else
                m_heldBy.pop_back();
        }
        return;
    }
}

bool FuseMount::forget()
{
    if (!m_mounted)
        return false;
    if (::geteuid() != 0)
        return remount(false);
    settle();
    // A remount with the flags it has drops the drive's unused names, and FUSE keeps no inode
    // without one: this drive alone forgets, not every test beside it. Else the machine's caches
    // go (2: names and inodes; twice, as an inode whose last name went in the first pass was just
    // used).
    struct statvfs vfs;
    const std::pair<unsigned long, unsigned long> flags[] = {
        {ST_RDONLY, MS_RDONLY}, {ST_NOSUID, MS_NOSUID}, {ST_NODEV, MS_NODEV}, {ST_NOEXEC, MS_NOEXEC},
        {ST_SYNCHRONOUS, MS_SYNCHRONOUS}, {ST_NOATIME, MS_NOATIME}, {ST_NODIRATIME, MS_NODIRATIME},
        {ST_RELATIME, MS_RELATIME}};
    unsigned long again = MS_REMOUNT;
    const bool known = ::statvfs(m_at.constData(), &vfs) == 0;
    for (const auto& [st, ms] : flags)
        again |= (vfs.f_flag & st) ? ms : 0;
    if ((vfs.f_flag & (ST_NOATIME | ST_RELATIME)) == 0)
        again |= MS_STRICTATIME;
    bool dropped = known && ::mount(nullptr, m_at.constData(), nullptr, again, nullptr) == 0;
    if (!dropped) {
        const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
        dropped = fd >= 0 && ::write(fd, "2", 1) == 1 && ::write(fd, "2", 1) == 1;
        if (fd >= 0)
            ::close(fd);
    }
    // A request after the forgets, so that they are read before the next look-up.
    struct statfs fs;
    ::statfs(m_at.constData(), &fs);
    return dropped || remount(false);
}

void FuseMount::settle() const
{
    // The FUSE control file system counts the requests of each drive still unanswered, in a
    // folder named by the kernel's form of its device number.
    const dev_t device = deviceOf(m_at);
    const QByteArray connection = QByteArray::number((major(device) << 20) | minor(device));
    QByteArray controls = "/sys/fs/fuse/connections";
    QByteArray own;
    if (!exists(controls + '/' + connection)) {
        char folder[] = "/tmp/drovenkel-fusectl-XXXXXX";
        if (!::mkdtemp(folder))
            return;
        own = folder;
        if (::mount("drovenkel-fusectl", folder, "fusectl", 0, nullptr) != 0) {
            ::rmdir(folder);
            return;
        }
        controls = own;
    }
    for (Poll poll(std::chrono::milliseconds(5000));
         readFile(controls + '/' + connection + "/waiting").trimmed() != "0" && poll.again();) {
    }
    if (!own.isEmpty()) {
        ::umount2(own.constData(), MNT_DETACH);
        ::rmdir(own.constData());
    }
}

FuseMount::~FuseMount()
{
    unmount();
    if (m_loop >= 0)
        ::close(m_loop);
    // Each loop device goes once its mount's daemon has ended.
    for (const QByteArray& device : m_loops)
        letGo(device, m_backing);
    for (const QByteArray& hold : m_holds)
        unmountAt(hold, m_output);
    m_heldBy.clear();
    if (m_output >= 0)
        ::close(m_output);
}

namespace {

#if defined(__x86_64__)
// Whether the call a thread stopped after changed a file system: it succeeded, and it makes,
// names, renames, removes, writes, flushes or sets the times of an entry. A kill after any other
// call is the same as one after the change before it.
bool changedFiles(pid_t thread)
{
    struct user_regs_struct regs;
    if (::ptrace(PTRACE_GETREGS, thread, nullptr, &regs) != 0)
        return false;
    const auto result = static_cast<long long>(regs.rax);
    if (result < 0 && result > -4096)
        return false;
    const auto creates = [](unsigned long long flags) {
        return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    };
    switch (regs.orig_rax) {
    case SYS_open: return creates(regs.rsi);
    case SYS_openat: return creates(regs.rdx);
    case SYS_creat:
    case SYS_mkdir:
    case SYS_mkdirat:
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_link:
    case SYS_linkat:
    case SYS_unlink:
    case SYS_unlinkat:
    case SYS_rmdir:
    case SYS_symlink:
    case SYS_symlinkat:
    case SYS_utimensat:
    case SYS_utimes:
    case SYS_futimesat:
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_syncfs:
    case SYS_truncate:
    case SYS_ftruncate:
    case SYS_fallocate:
    case SYS_chmod:
    case SYS_fchmod:
    case SYS_fchmodat: return true;
    default: return false;
    }
}
#endif

} // namespace

CallKill killedAfterCall(int call, const std::function<void()>& work)
{
#if defined(__x86_64__)
    const pid_t child = ::fork();
    if (child < 0)
        return CallKill::broken;
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            std::_Exit(71);
        ::raise(SIGSTOP);
        work();
        std::_Exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        const bool untraceable = WIFEXITED(status) && WEXITSTATUS(status) == 71;
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return untraceable ? CallKill::unavailable : CallKill::broken;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL);
    ::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    QSet<pid_t> inCall; // threads stopped inside a call: the next stop is its end
    int counted = 0;
    bool killing = false;
    for (;;) {
        const pid_t thread = ::waitpid(-1, &status, __WALL);
        if (thread < 0) {
            if (errno == EINTR)
                continue;
            return CallKill::broken;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (thread != child)
                continue;
            if (killing)
                return CallKill::killed;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? CallKill::finished : CallKill::broken;
        }
        if (!WIFSTOPPED(status) || killing)
            continue;
        const int signal = WSTOPSIG(status);
        int deliver = 0;
        if (signal == (SIGTRAP | 0x80)) {
            const bool ends = inCall.contains(thread);
            if (ends)
                inCall.remove(thread);
            else
                inCall.insert(thread);
            if (ends && changedFiles(thread) && ++counted == call) {
                killing = true;
                ::kill(child, SIGKILL);
                continue;
            }
        } else if (signal == SIGTRAP && (status >> 16) == PTRACE_EVENT_CLONE) {
            // A thread made: it is traced from its first stop on.
        } else if (signal == SIGSTOP) {
            // A new thread's first stop; the work is never stopped otherwise.
        } else {
            deliver = signal;
        }
        ::ptrace(PTRACE_SYSCALL, thread, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
#else
    (void)call;
    (void)work;
    return CallKill::unavailable;
#endif
}

namespace {

// In a mount namespace of its own: every drive mounted in a temporary or runtime folder is taken
// away but this test's own, then the tool runs.
constexpr char kOwnMountsOnly[] =
    "awk '{print $2}' /proc/self/mounts | while read -r at; do case \"$at\" in "
    "\"$DROVENKEL_TEST_ROOT\"|\"$DROVENKEL_TEST_ROOT\"/*) ;; "
    "/tmp/*|/var/tmp/*|/run/*|/mnt/*|/media/*) umount -l \"$at\" 2>/dev/null ;; esac; done; exec \"$@\"";

// Whether this process may have a private view of the mounts (root, where the system allows it).
bool privateMountsWork()
{
    static const bool works = [] {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty() || ::geteuid() != 0)
            return false;
        QProcess p;
        p.start(unshare, {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                          QStringLiteral("true")});
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return works;
}

} // namespace

std::optional<QByteArray> runTrashTool(const QByteArray& testRoot, const QByteArray& home, const QByteArray& xdg,
                                       const QString& tool, const QStringList& args, const QByteArray& input,
                                       const QByteArray& workingDir, QByteArray* error)
{
    QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return std::nullopt;
    QStringList arguments = args;
    if (tool.startsWith(QStringLiteral("trash")) && privateMountsWork()) {
        arguments = QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                QStringLiteral("sh"), QStringLiteral("-c"), QString::fromLatin1(kOwnMountsOnly),
                                QStringLiteral("sh"), program}
            + args;
        program = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QFile::decodeName(home));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QFile::decodeName(xdg));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("DROVENKEL_TEST_ROOT"), QFile::decodeName(testRoot));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QFile::decodeName(workingDir.isEmpty() ? testRoot : workingDir));
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return std::nullopt;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = p.readAllStandardError();
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

} // namespace drovenkel::testing
