#pragma once

#include "platform/SourceStatus.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <stop_token>

namespace drovenkel {

// Runs a system tool as a child process and tells plainly how the run ended, so that a
// cut-off or failed run is never read as an empty answer. Both output pipes are read while
// the child runs (a child that fills a pipe never stalls), its standard input is empty, and
// at the deadline or on cancellation it is sent SIGTERM and, if it is still there after a
// grace period, SIGKILL. Synchronous: call it off the main thread.
class ChildProcess {
public:
    struct Request {
        QString program; // absolute path
        QStringList arguments;
        // None means no deadline; every run of a system tool should have one.
        std::optional<std::chrono::milliseconds> timeout;
        std::chrono::milliseconds killGrace{2000};
        // Bytes kept per stream; more is read and dropped, and `outputTruncated` set.
        qint64 outputCap = 4 * 1024 * 1024;
    };

    struct Outcome {
        bool launched = false;
        bool programMissing = false; // no file at the program's path
        QString launchError;         // the system's text when the launch failed
        bool timedOut = false;
        bool cancelled = false;
        bool exitedNormally = false; // false after a signal (also ours)
        int exitCode = -1;           // meaningful when exitedNormally
        QByteArray standardOutput;
        QByteArray standardError;
        bool outputTruncated = false;

        // Launched, not stopped by us, exited normally with status 0.
        bool succeeded() const
        {
            return launched && !timedOut && !cancelled && exitedNormally && exitCode == 0 && !outputTruncated;
        }
        // How a source read through this run stands: `toolMissing` without the program,
        // `timedOut`, `failed` for a launch failure, cancellation, signal, non-zero status or
        // cut-off output, else `available`. The reasons name `toolName`.
        SourceStatus sourceStatus(const QString& toolName) const;
    };

    static Outcome run(const Request& request, std::stop_token stop = {});
};

} // namespace drovenkel
