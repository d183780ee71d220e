#pragma once

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace drovenkel {

// Most urgent first when sorted ascending; coded as the integer raw value.
enum class BackupHintPriority { critical = 0, warning = 1, recommendation = 2, information = 3 };

// 0 to 3; anything else gives no priority.
std::optional<BackupHintPriority> backupHintPriorityFromRaw(qint64 raw);
std::vector<BackupHintPriority> allBackupHintPriorities();

// One entry of the prioritised list of what to do about the backups. The keys name texts of
// the form "backup.hint.<name>.title" / ".subtitle".
struct BackupHint {
    QUuid id; // fresh for every hint built
    BackupHintPriority priority = BackupHintPriority::information;
    QString titleKey;
    std::optional<QString> subtitleKey;

    bool operator==(const BackupHint&) const = default;
};

} // namespace drovenkel
