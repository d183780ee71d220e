#pragma once

#include "analysis/backups/BackupScanner.h"
#include "platform/DirectoryAccess.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// Arq backups: one entry per folder of Arq's support folder, while the application is
// installed. Arq's own data format is not read, so every entry is incomplete.
class ArqScanner : public BackupScanner {
public:
    struct Environment {
        QString homeDirectory;                   // default: the user's home folder
        std::optional<QString> supportDirectory; // default: <home>/Library/Application Support/Arq
        std::optional<std::vector<QString>> appPaths;
        DirectoryAccess* access = nullptr;
    };

    static constexpr const char* kComponent = "ArqScanner";

    ArqScanner();
    explicit ArqScanner(Environment environment);

    BackupType backupType() const override { return BackupType::arq; }
    QString sourceName() const override { return QLatin1String(BackupSourceState::kArq); }
    BackupScanReport scan(std::stop_token stop) const override;

    const QString& supportDirectory() const { return m_supportDirectory; }
    const std::vector<QString>& appPaths() const { return m_appPaths; }

private:
    QString m_supportDirectory;
    std::vector<QString> m_appPaths;
    DirectoryAccess* m_access = nullptr;
};

} // namespace drovenkel
