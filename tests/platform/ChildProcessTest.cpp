/*
 * Runs real /bin/sh scripts through ChildProcess::run and checks the outcome that comes back: how
 * the child ended, the bytes caught from each pipe and the SourceStatus derived from both.
 * Requests mostly come from shell(), and a test changes single fields such as killGrace or
 * outputCap before the run. Elapsed times are checked as well, because a run that returned the
 * right bytes only after the child's own long sleep would not have stopped it.
 */
#include "platform/ChildProcess.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <thread>

using namespace drovenkel;
using namespace std::chrono_literals;

namespace {

// The script is one argument after -c, so its redirections, traps and loops are the shell's work
// and not that of ChildProcess. A caller that names no timeout gets ten seconds.
ChildProcess::Request shell(const char* script, std::optional<std::chrono::milliseconds> timeout = 10s)
{
    ChildProcess::Request r;
    r.program = QStringLiteral("/bin/sh");
    r.arguments = {QStringLiteral("-c"), QString::fromUtf8(script)};
    r.timeout = timeout;
    return r;
}

} // namespace

TEST(ChildProcess, OutcomesOfOrdinaryRuns)
{
    const auto empty = ChildProcess::run(shell("exit 0"));
    EXPECT_TRUE(empty.launched);
    EXPECT_TRUE(empty.succeeded());
    EXPECT_TRUE(empty.standardOutput.isEmpty());
    EXPECT_EQ(empty.sourceStatus(QStringLiteral("sh")), SourceStatus::available());

    // Exit code 3 is still a normal exit: exitedNormally tells how the child ended, while
    // succeeded() is false for the non-zero code.
    const auto both = ChildProcess::run(shell("printf out; printf err >&2; exit 3"));
    EXPECT_TRUE(both.launched);
    EXPECT_FALSE(both.succeeded());
    EXPECT_TRUE(both.exitedNormally);
    EXPECT_EQ(both.exitCode, 3);
    EXPECT_EQ(both.standardOutput, "out");
    EXPECT_EQ(both.standardError, "err");
    EXPECT_EQ(both.sourceStatus(QStringLiteral("sh")).kind, SourceStatus::Kind::failed);

    // Standard input is empty, so a tool that reads it does not wait for the deadline.
    const auto input = ChildProcess::run(shell("cat; echo done", 5s));
    EXPECT_FALSE(input.timedOut);
    EXPECT_EQ(input.standardOutput, "done\n");
}

TEST(ChildProcess, MissingProgramStartsNothing)
{
    ChildProcess::Request r;
    r.program = QStringLiteral("/nonexistent/softwaretool");
    r.timeout = 30s;
    QElapsedTimer clock;
    clock.start();
    const auto out = ChildProcess::run(r);
    // Far below the 30 s timeout, so a failed start has to be reported at once and not at the
    // deadline.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(out.launched);
    EXPECT_TRUE(out.programMissing);
    const SourceStatus status = out.sourceStatus(QStringLiteral("softwaretool"));
    EXPECT_EQ(status.kind, SourceStatus::Kind::toolMissing);
    EXPECT_EQ(status.detail, QStringLiteral("softwaretool"));

    // There but not executable: a failure to start, not a missing tool.
    r.program = QStringLiteral("/etc/hostname");
    const auto notExecutable = ChildProcess::run(r);
    EXPECT_FALSE(notExecutable.launched);
    EXPECT_FALSE(notExecutable.programMissing);
    EXPECT_EQ(notExecutable.sourceStatus(QStringLiteral("x")).kind, SourceStatus::Kind::failed);
}

TEST(ChildProcess, DeadlineKeepsWhatWasWrittenAndSaysSo)
{
    QElapsedTimer clock;
    clock.start();
    // The deadline falls inside the sleep: "first" is already written by then, "never" is not.
    const auto out = ChildProcess::run(shell("echo first; sleep 30; echo never", 300ms));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(out.timedOut);
    EXPECT_FALSE(out.succeeded());
    EXPECT_EQ(out.standardOutput, "first\n");
    EXPECT_EQ(out.sourceStatus(QStringLiteral("sh")).kind, SourceStatus::Kind::timedOut);
}

TEST(ChildProcess, ChildThatIgnoresTerminationIsKilled)
{
    // The shell ignores SIGTERM and its loop has no end, so only SIGKILL, which cannot be trapped,
    // stops it. That is due after about 200 + 300 = 500 ms.
    auto request = shell("trap '' TERM; echo ready; while :; do sleep 0.05; done", 200ms);
    request.killGrace = 300ms;
    QElapsedTimer clock;
    clock.start();
    const auto out = ChildProcess::run(request);
    // Deadline + grace + a second at most.
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_TRUE(out.timedOut);
    EXPECT_FALSE(out.exitedNormally);
    EXPECT_EQ(out.standardOutput, "ready\n");
}

TEST(ChildProcess, LargeOutputOnBothPipesNeverStallsTheChild)
{
    // 1 MiB on standard error before anything on standard output: a reader that waits for
    // standard output alone would leave the child blocked on a full pipe.
    const auto out = ChildProcess::run(shell("head -c 1048576 /dev/zero >&2; echo end", 10s));
    EXPECT_FALSE(out.timedOut);
    EXPECT_TRUE(out.succeeded());
    EXPECT_EQ(out.standardError.size(), 1048576);
    EXPECT_EQ(out.standardOutput, "end\n");

    // The child writes 300001 bytes against a cap of 1000. The run has to go on reading past the
    // cap, or the child would block on a full pipe until the deadline. Cut output makes the source
    // status failed although the script itself ends well.
    auto capped = shell("head -c 300000 /dev/zero; echo", 10s);
    capped.outputCap = 1000;
    const auto cut = ChildProcess::run(capped);
    EXPECT_TRUE(cut.exitedNormally);
    EXPECT_TRUE(cut.outputTruncated);
    EXPECT_EQ(cut.standardOutput.size(), 1000);
    EXPECT_EQ(cut.sourceStatus(QStringLiteral("sh")).kind, SourceStatus::Kind::failed);
}

TEST(ChildProcess, CancelStopsTheChildFromAnyThread)
{
    std::stop_source stop;
    ChildProcess::Outcome out;
    QElapsedTimer clock;
    clock.start();
    // Worker threads have no event loop of their own; the run must not need one.
    std::thread worker([&] { out = ChildProcess::run(shell("echo started; sleep 30", 60s), stop.get_token()); });
    // Gives the shell time to print "started" before the stop.
    std::this_thread::sleep_for(200ms);
    stop.request_stop();
    // The worker writes out without a lock, so it may be read only after the join.
    worker.join();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(out.cancelled);
    EXPECT_FALSE(out.timedOut);
    EXPECT_EQ(out.standardOutput, "started\n");
    EXPECT_EQ(out.sourceStatus(QStringLiteral("sh")).kind, SourceStatus::Kind::failed);
}
