#pragma once

#include "platform/SourceStatus.h"

#include <QString>

namespace drovenkel {

// Whether one place the backup analysis looks at could be looked at. An empty list of
// backups only means "none" for the sources whose status is `available`.
struct BackupSourceState {
    // A stable name; its label is "backup.source." + name.
    QString source;
    SourceStatus status;

    static constexpr const char* kTimeMachine = "timeMachine";
    static constexpr const char* kLocalSnapshots = "localSnapshots";
    static constexpr const char* kCarbonCopyCloner = "carbonCopyCloner";
    static constexpr const char* kSuperDuper = "superDuper";
    static constexpr const char* kRsnapshot = "rsnapshot";
    static constexpr const char* kRdiffBackup = "rdiffBackup";
    static constexpr const char* kArq = "arq";

    bool operator==(const BackupSourceState&) const = default;
};

} // namespace drovenkel
