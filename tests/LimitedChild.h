#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace drovenkel::testing {

// The status of a child whose body returned, or that could not redirect its error output.
inline constexpr int kLimitedChildBroken = 70;

// How a child under a limit of processes ended, and what it wrote on its error output.
struct LimitedChildOutcome {
    static constexpr int kCannotLimit = 77;

    bool ended = false; // within the deadline; otherwise it was killed
    int status = 0;     // as waitpid gives it
    QByteArray errorOutput;

    bool exitedWith(int code) const { return ended && WIFEXITED(status) && WEXITSTATUS(status) == code; }
    // The child could not take another user or the limit here.
    bool unlimited() const { return exitedWith(kCannotLimit); }
};

// A user no account and, by its number, no other run of a test has: the limit of processes
// counts every process of a user.
inline uid_t unusedUser()
{
    uid_t uid = 61000 + uid_t(::getpid() % 3000);
    while (::getpwuid(uid) || ::getgrgid(gid_t(uid)))
        ++uid;
    return uid;
}

// Forks a child that becomes `user` (when this process may change its user; otherwise it is
// unprivileged already) with at most `processes` processes for that user, which the child is one
// of: with 1 every new thread is refused. The child then runs `body`, which ends it (_Exit or an
// exec; until an exec, a child of a process with threads makes only async-signal-safe calls).
// Its error output is collected; `meanwhile` is called now and then with its process id. A child
// still running at the deadline is killed.
inline LimitedChildOutcome runLimited(uid_t user, rlim_t processes, const std::function<void()>& body,
                                      std::chrono::milliseconds deadline,
                                      const std::function<void(pid_t)>& meanwhile = {})
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return {};
    }
    if (child == 0) {
        if (::dup2(pipeFds[1], STDERR_FILENO) < 0)
            std::_Exit(kLimitedChildBroken);
        const rlimit limit{processes, processes};
        const bool privileged = ::geteuid() == 0;
        const bool limited = (!privileged || (::setgroups(0, nullptr) == 0 && ::setgid(gid_t(user)) == 0))
            && ::setrlimit(RLIMIT_NPROC, &limit) == 0 && (!privileged || ::setuid(user) == 0);
        if (!limited)
            std::_Exit(LimitedChildOutcome::kCannotLimit);
        body();
        std::_Exit(kLimitedChildBroken);
    }
    ::close(pipeFds[1]);
    LimitedChildOutcome outcome;
    const QDeadlineTimer until(deadline);
    bool open = true;
    bool reaped = false;
    while (!(reaped && !open) && !until.hasExpired()) {
        const int wait = int(std::clamp<qint64>(until.remainingTime(), 0, 20));
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&p, open ? 1 : 0, wait);
        if (ready > 0) {
            char buffer[4096];
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0)
                outcome.errorOutput.append(buffer, n);
            else if (n == 0 || errno != EINTR)
                open = false;
        }
        if (!reaped && ::waitpid(child, &outcome.status, WNOHANG) == child)
            reaped = true;
        else if (!reaped && meanwhile)
            meanwhile(child);
    }
    ::close(pipeFds[0]);
    if (!reaped) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &outcome.status, 0);
    }
    outcome.ended = reaped;
    return outcome;
}

} // namespace drovenkel::testing
