#pragma once

#include "analysis/backups/BackupScanner.h"
#include "analysis/backups/BackupVolumes.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// Carbon Copy Cloner's "CCC SafetyNet" folders at the top of the candidate volumes.
class CCCScanner : public BackupScanner {
public:
    struct Environment {
        std::vector<QString> candidateVolumes;
        // Where the volumes were taken from, named in the status when it is missing; empty
        // when the creator listed the volumes itself.
        QString volumesFolder;
        BackupVolumes::Reader volumeValues; // the system's when empty
    };

    explicit CCCScanner(Environment environment);

    BackupType backupType() const override { return BackupType::carbonCopyCloner; }
    QString sourceName() const override { return QLatin1String(BackupSourceState::kCarbonCopyCloner); }
    BackupScanReport scan(std::stop_token stop) const override;

    // The entry of one volume, when it holds a SafetyNet folder and its values can be read.
    std::optional<BackupEntry> readSafetyNet(const QString& volume) const;

    const std::vector<QString>& candidateVolumes() const { return m_environment.candidateVolumes; }

private:
    Environment m_environment;
};

} // namespace drovenkel
