#pragma once

#include "analysis/backups/TMScanResult.h"
#include "platform/ChildProcess.h"
#include "platform/PropertyListValue.h"

#include <QMap>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace drovenkel {

// The Time Machine destinations of the machine's preferences, whether they are mounted now,
// the automatic-backup setting and the running status as the status tool reports it.
class TimeMachineScanner {
public:
    struct MountedVolume {
        QString path;
        std::optional<QString> uuid;
    };

    struct Environment {
        QString preferencesPath = QStringLiteral("/Library/Preferences/com.apple.TimeMachine.plist");
        QString statusProgram = QStringLiteral("/usr/bin/tmutil");
        // The status tool may hang on a stalled destination; past this it counts as a time-out.
        std::chrono::milliseconds statusTimeout{20000};
        std::chrono::milliseconds killGrace{2000};
        QString timeMachineMountFolder = QStringLiteral("/Volumes/.timemachine");
        // The mounted volumes with their UUIDs; the system's mount table when empty.
        std::function<std::vector<MountedVolume>()> mountedVolumes;
    };

    struct Preferences {
        std::vector<TimeMachineDestination> destinations;
        std::optional<bool> autoBackup;
        std::optional<QString> lastDestinationID;
    };

    struct StatusRun {
        std::optional<QString> text; // standard output of a run that exited with status 0
        bool timedOut = false;
    };

    static constexpr const char* kToolName = "tmutil";
    static constexpr qint64 kStatusOutputCap = 4 * 1024 * 1024;

    TimeMachineScanner();
    explicit TimeMachineScanner(Environment environment);

    // Never throws. Preferences that give neither destinations nor the automatic-backup setting
    // give `accessDenied` without running the status tool; a status run past its deadline
    // gives `timeout`.
    TMScanResult scan(std::stop_token stop = {}) const;

    Preferences readPreferences() const;
    static TimeMachineDestination parseDestination(const PropertyListValue& dictionary);
    StatusRun runStatus(std::stop_token stop = {}) const;
    static std::optional<TMBackupStatus> parseStatus(const std::optional<QString>& text);
    QMap<QString, QString> mountedVolumesByUUID() const;
    QMap<QString, QString> timeMachineMounts() const;
    // Integers as they are, finite reals cut toward zero and clamped to the 64-bit range,
    // anything else 0; negative counts are clamped to 0.
    static qint64 int64Value(const PropertyListValue* value);

private:
    Environment m_environment;
};

} // namespace drovenkel
