#pragma once

#include "analysis/backups/BackupEntry.h"
#include "analysis/backups/TimeMachineDestination.h"

#include <QString>
#include <functional>
#include <optional>

namespace drovenkel {

// Turns a Time Machine destination into a backup entry.
namespace TimeMachineBackupScanner {

// The file-system type name of the volume at a path; the system's mount table when empty.
using FileSystemReader = std::function<std::optional<QString>(const QString& path)>;

BackupEntry backupEntry(const TimeMachineDestination& destination, const FileSystemReader& fileSystem = {});

} // namespace TimeMachineBackupScanner

} // namespace drovenkel
