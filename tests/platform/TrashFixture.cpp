#include "TrashFixture.h"

#include <QSet>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <thread>
#include <sys/ptrace.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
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

FuseMount::FuseMount(const QByteArray& backing, const QByteArray& at, Kind kind)
    : m_backing(backing), m_at(at), m_kind(kind)
{
    if (kind != Kind::fusefat)
        makeDir(backing);
    makeDir(at);
    mount();
}

QByteArray FuseMount::command(const QByteArray& at) const
{
    QByteArray tool;
    switch (m_kind) {
    case Kind::bindfs: tool = "bindfs '" + m_backing + "'"; break;
    case Kind::unionfs: tool = "unionfs '" + m_backing + "=RW'"; break;
    case Kind::fusefat: tool = "fusefat -o rw+ '" + m_backing + "'"; break;
    }
    return tool + " '" + at + "' >/dev/null 2>&1";
}

bool FuseMount::mount()
{
    // A FAT image of its own, made once.
    if (m_kind == Kind::fusefat && !exists(m_backing)
        && ::system(("truncate -s 32M '" + m_backing + "' && PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.vfat '" + m_backing
                     + "' >/dev/null 2>&1")
                        .constData())
            != 0)
        return false;
    m_ran = ::system(command(m_at).constData()) == 0;
    struct statfs fs;
    m_mounted = m_ran && ::statfs(m_at.constData(), &fs) == 0 && fs.f_type == 0x65735546L;
    return m_mounted;
}

namespace {

void unmountFuse(const QByteArray& at)
{
    (void)::system(("fusermount -u '" + at + "' >/dev/null 2>&1 || umount -l '" + at + "'").constData());
}

} // namespace

bool FuseMount::remount(bool anotherDevice)
{
    if (!m_ran)
        return false;
    struct stat before;
    if (::stat(m_at.constData(), &before) != 0)
        return false;
    unmountFuse(m_at);
    // Mounts of its own take device numbers until one has the number just freed, so that ours
    // gets another, as a drive mounted again after a restart may.
    for (int i = 0; anotherDevice && i < 16; ++i) {
        const QByteArray hold = m_at + "-hold-" + QByteArray::number(i);
        makeDir(hold);
        if (::system(command(hold).constData()) != 0)
            break;
        m_holds << hold;
        struct stat held;
        if (::stat(hold.constData(), &held) == 0 && held.st_dev == before.st_dev)
            break;
    }
    // Mounted again at once it gets the number just freed, unless another mount (a test running
    // beside this one) took it meanwhile: then again once that one let it go.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (mount()) {
        struct stat now;
        if (anotherDevice || std::chrono::steady_clock::now() > giveUp
            || (::stat(m_at.constData(), &now) == 0 && now.st_dev == before.st_dev))
            return true;
        unmountFuse(m_at);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

FuseMount::~FuseMount()
{
    if (m_ran)
        unmountFuse(m_at);
    for (const QByteArray& hold : m_holds)
        unmountFuse(hold);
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

} // namespace drovenkel::testing
