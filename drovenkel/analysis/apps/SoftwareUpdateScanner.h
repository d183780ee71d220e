#pragma once

#include "core/SoftwareUpdate.h"
#include "platform/ChildProcess.h"
#include "platform/SourceStatus.h"

#include <QString>
#include <chrono>
#include <optional>
#include <stop_token>
#include <vector>

namespace drovenkel {

// The pending operating-system updates, as the system's software-update tool lists them.
// A run that could not start, failed, was cut off or timed out says so in the status; its
// partial list is kept but never passes for "no updates".
class SoftwareUpdateScanner {
public:
    struct Result {
        std::vector<SoftwareUpdate> updates; // in the tool's order
        SourceStatus status;
    };

    struct Environment {
        QString program = QStringLiteral("/usr/sbin/softwareupdate");
        std::chrono::milliseconds timeout{30000};
        std::chrono::milliseconds killGrace{2000};
    };

    static constexpr const char* kToolName = "softwareupdate";
    static constexpr qint64 kOutputCap = 4 * 1024 * 1024;

    SoftwareUpdateScanner();
    explicit SoftwareUpdateScanner(Environment environment);

    // Runs the tool with "--list". Throws CancellationError when `stop` ended the run.
    Result scan(std::stop_token stop = {}) const;

    // Standard output unless it is empty, else standard error; UTF-8, or Latin-1 when the
    // bytes are not valid UTF-8. Absent when the tool did not start.
    static std::optional<QString> outputText(const ChildProcess::Outcome& outcome);
    static std::vector<SoftwareUpdate> parseUpdates(const QString& text);
    static std::optional<SoftwareUpdate> parseUpdateDetails(const QString& line, const QString& label);
    // A whole number of KiB ("2048KiB", "+3", "2048 KiB"); absent for anything else.
    static std::optional<qint64> parseKiB(const QString& text);

private:
    Environment m_environment;
};

} // namespace drovenkel
