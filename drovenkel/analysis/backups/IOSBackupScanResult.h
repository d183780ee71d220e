#pragma once

#include "core/IOSBackupEntry.h"
#include "platform/SourceStatus.h"

#include <vector>

namespace drovenkel {

// The device backups found, largest first, and whether their folder could be looked at: an
// empty list means "no backups" only when the status is `available`.
struct IOSBackupScanResult {
    // A plain list counts as read (for callers that supply their own scan).
    IOSBackupScanResult(std::vector<IOSBackupEntry> entries = {}, SourceStatus status = SourceStatus::available()) // NOLINT
        : entries(std::move(entries)), status(std::move(status))
    {
    }

    std::vector<IOSBackupEntry> entries;
    SourceStatus status;

    size_t size() const { return entries.size(); }
};

} // namespace drovenkel
