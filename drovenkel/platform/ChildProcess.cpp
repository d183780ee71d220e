/*
 * Starts a program through QProcess and polls it until it ends, with short waits between emptying
 * both pipes. The first reason to stop is the one kept: once SIGTERM is sent, neither the token
 * nor the deadline is looked at again, only the grace period. An Outcome collects the plain facts
 * of the run, and sourceStatus later reduces them to one status.
 */
#include "platform/ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <sys/stat.h>

namespace drovenkel {

namespace {

// The longest wait between two looks at the token and the clock, so a stop is noticed up to about
// this much late.
constexpr int kPollMs = 25;

void appendCapped(QByteArray& into, const QByteArray& more, qint64 cap, bool& truncated)
{
    if (more.isEmpty())
        return;
    // With a cap of 10, 8 bytes held and 5 arriving, 2 are kept and 3 dropped.
    const qint64 room = cap - into.size();
    if (room >= more.size()) {
        into.append(more);
        return;
    }
    if (room > 0)
        into.append(more.constData(), static_cast<qsizetype>(room));
    truncated = true;
}

bool fileExists(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

SourceStatus ChildProcess::Outcome::sourceStatus(const QString& toolName) const
{
    if (!launched)
        return programMissing ? SourceStatus::toolMissing(QStringLiteral("source.reason.toolMissing"), toolName)
                              : SourceStatus::failed(QStringLiteral("source.reason.toolNotStarted"), toolName);
    // Tested before succeeded(), which is false for these runs too and would hide the particular
    // reason.
    if (timedOut)
        return SourceStatus::timedOut(QStringLiteral("source.reason.toolTimedOut"), toolName);
    if (cancelled)
        return SourceStatus::failed(QStringLiteral("source.reason.toolCancelled"), toolName);
    if (!succeeded())
        return SourceStatus::failed(QStringLiteral("source.reason.toolFailed"), toolName);
    return SourceStatus::available();
}

ChildProcess::Outcome ChildProcess::run(const Request& request, std::stop_token stop)
{
    Outcome out;
    if (request.program.isEmpty() || !fileExists(request.program)) {
        out.programMissing = true;
        out.launchError = QStringLiteral("No such file or directory");
        return out;
    }
    if (stop.stop_requested()) {
        out.cancelled = true;
        return out;
    }

    QProcess process;
    process.setProgram(request.program);
    process.setArguments(request.arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    // Waits without limit; the deadline is counted only from the clock started below.
    if (!process.waitForStarted(-1)) {
        out.launchError = process.errorString();
        // Looked up again, as the program may have vanished since the first check.
        out.programMissing = !fileExists(request.program);
        return out;
    }
    out.launched = true;

    const auto drain = [&] {
        appendCapped(out.standardOutput, process.readAllStandardOutput(), request.outputCap, out.outputTruncated);
        appendCapped(out.standardError, process.readAllStandardError(), request.outputCap, out.outputTruncated);
    };

    QElapsedTimer clock;
    clock.start();
    std::optional<qint64> terminatedAt;
    bool killed = false;
    for (;;) {
        const bool finished = process.waitForFinished(kPollMs);
        drain();
        // waitForFinished also returns false for a process that has already ended, so the state is
        // asked too.
        if (finished || process.state() == QProcess::NotRunning)
            break;
        const qint64 now = clock.elapsed();
        if (!terminatedAt) {
            // Cancellation comes first: a run both cancelled and overdue counts as cancelled.
            if (stop.stop_requested())
                out.cancelled = true;
            else if (request.timeout && now >= request.timeout->count())
                out.timedOut = true;
            if (out.cancelled || out.timedOut) {
                process.terminate();
                terminatedAt = now;
            }
        } else if (!killed && now - *terminatedAt >= request.killGrace.count()) {
            // The grace period runs from the SIGTERM: with a timeout of 5000 ms and a grace of
            // 2000 ms this happens at about 7000 ms.
            process.kill();
            killed = true;
        }
    }
    drain();
    out.exitedNormally = process.exitStatus() == QProcess::NormalExit;
    out.exitCode = process.exitCode();
    return out;
}

} // namespace drovenkel
