#pragma once

#include "analysis/backups/BackupScanner.h"
#include "analysis/backups/BackupVolumes.h"
#include "platform/DirectoryAccess.h"

#include <QString>
#include <optional>

namespace drovenkel {

// SuperDuper!'s scheduled copies: one entry per settings file that names a destination.
class SuperDuperScanner : public BackupScanner {
public:
    struct Environment {
        QString homeDirectory; // default: the user's home folder
        // Default: <home>/Library/Application Support/SuperDuper!/Scheduled Copies
        std::optional<QString> scheduledDirectory;
        bool requiresInstalledApp = true;
        QString appPath = QStringLiteral("/Applications/SuperDuper!.app");
        BackupVolumes::Reader volumeValues; // the system's when empty
        DirectoryAccess* access = nullptr;
    };

    static constexpr qint64 kSettingsCap = 8 * 1024 * 1024;

    SuperDuperScanner();
    explicit SuperDuperScanner(Environment environment);

    BackupType backupType() const override { return BackupType::superDuper; }
    QString sourceName() const override { return QLatin1String(BackupSourceState::kSuperDuper); }
    BackupScanReport scan(std::stop_token stop) const override;

    std::optional<BackupEntry> readScheduledCopy(const QString& settingsPath) const;

    const QString& scheduledDirectory() const { return m_scheduledDirectory; }

private:
    Environment m_environment;
    QString m_scheduledDirectory;
};

} // namespace drovenkel
