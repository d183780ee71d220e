#pragma once

#include "analysis/backups/IOSBackupScanResult.h"
#include "platform/DirectoryAccess.h"

#include <QString>
#include <optional>
#include <stop_token>

namespace drovenkel {

// The backups that phones and tablets left in the user's device-backup folder, one entry per
// backup folder, largest first. A backup that cannot be measured is skipped and logged; only a
// backup folder that cannot be listed fails the scan.
class IOSBackupScanner {
public:
    struct Environment {
        QString homeDirectory; // default: the user's home folder
        bool isLibraryAccessAllowed = true;
        DirectoryAccess* access = nullptr; // the system's when null
    };

    struct BackupInfo {
        QString deviceName;
        std::optional<Date> lastBackupDate;
        std::optional<QString> productVersion;
        std::optional<QString> productType;
    };

    static constexpr const char* kComponent = "IOSBackupScanner";
    static constexpr qint64 kInfoCap = 64 * 1024 * 1024;

    IOSBackupScanner();
    explicit IOSBackupScanner(Environment environment);

    // Throws OnDemandAnalysisError::accessDenied when the backup folder exists but cannot be
    // listed, and CancellationError once `stop` is requested.
    IOSBackupScanResult scan(std::stop_token stop = {}) const;

    QString backupFolder() const;
    // Never fails: without a readable "Info.plist" the folder's name stands for the device.
    static BackupInfo readBackup(const QString& backupPath);

private:
    Environment m_environment;
};

} // namespace drovenkel
