#pragma once

#include "analysis/backups/BackupScanner.h"
#include "analysis/backups/BackupVolumes.h"
#include "platform/DirectoryAccess.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// rsync-style backups: the snapshot root of rsnapshot's configuration and rdiff-backup
// repositories directly inside the search folders. Reads settings and listings; measures an
// rsnapshot root and an rdiff-backup repository within a budget of entries.
class RsyncScanner : public BackupScanner {
public:
    struct Environment {
        QString rsnapshotConfigPath = QStringLiteral("/etc/rsnapshot.conf");
        std::vector<QString> rdiffSearchDirectories;
        BackupVolumes::Reader volumeValues; // the system's when empty
        DirectoryAccess* access = nullptr;  // the system's when null
    };

    struct RdiffFacts {
        std::optional<Date> lastBackup;
    };

    explicit RsyncScanner(Environment environment);

    BackupType backupType() const override { return BackupType::rsync; }
    QString sourceName() const override { return QLatin1String(BackupSourceState::kRsnapshot); }
    BackupScanReport scan(std::stop_token stop) const override;

    // At most one entry, with the status of the configuration.
    BackupScanReport scanRsnapshot(std::stop_token stop = {}) const;

    // What the snapshot folders of an rsnapshot root ("daily.0", "alpha.3", …) tell: how many,
    // the newest and oldest, and the space they take with hard links counted once (none when
    // the tree is larger than the budget or the scan stops).
    struct RsyncFacts {
        qint64 versions = 0;
        std::optional<Date> newest;
        std::optional<Date> oldest;
        std::optional<qint64> size;
    };
    static RsyncFacts rsnapshotFacts(const QString& root, std::stop_token stop = {});
    static constexpr qint64 kMeasureBudget = 500000;
    // The space below `root` with hard links counted once; none past the budget or on a stop.
    static std::optional<qint64> measure(const QString& root, std::stop_token stop = {});
    BackupScanReport scanRdiffBackups(std::stop_token stop = {}) const;

    // The value of the first "snapshot_root" line that holds a tab.
    static std::optional<QString> snapshotRoot(const QString& configText);
    // Whether an rsnapshot root holds a snapshot folder yet ("<interval>.<number>").
    static bool hasRsnapshotSnapshot(const QString& root);
    // The newest complete backup, from the "current_mirror.<time>.data" marker in
    // "rdiff-backup-data". An interrupted run leaves a second, newer marker; the older one is
    // then the last complete backup.
    RdiffFacts rdiffRepositoryFacts(const QString& repositoryPath) const;
    // The time in a marker's name ("2026-12-12T14:42:31Z", also with an offset or with
    // dashes in place of colons); absent for any other name.
    static std::optional<Date> currentMirrorTime(const QString& fileName);

    static constexpr qint64 kConfigCap = 4 * 1024 * 1024;

    const std::vector<QString>& rdiffSearchDirectories() const { return m_environment.rdiffSearchDirectories; }
    const QString& rsnapshotConfigPath() const { return m_environment.rsnapshotConfigPath; }

private:
    std::optional<VolumeResourceValues> volumeValues(const QString& path) const;

    Environment m_environment;
};

} // namespace drovenkel
