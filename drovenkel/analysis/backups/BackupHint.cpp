/*
 * Checks and converts integers to hint priorities, and lists the priorities from most to least
 * urgent.
 */
#include "analysis/backups/BackupHint.h"

namespace drovenkel {

std::optional<BackupHintPriority> backupHintPriorityFromRaw(qint64 raw)
{
    // Checked before the cast; a new priority must widen this range.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<BackupHintPriority>(raw);
}

std::vector<BackupHintPriority> allBackupHintPriorities()
{
    return {BackupHintPriority::critical, BackupHintPriority::warning, BackupHintPriority::recommendation,
            BackupHintPriority::information};
}

} // namespace drovenkel
