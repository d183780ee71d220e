#pragma once

#include "analysis/backups/BackupEntry.h"
#include "analysis/backups/BackupSourceState.h"

#include <stop_token>
#include <vector>

namespace drovenkel {

// What one scanner found, with whether each place it reads could be read.
struct BackupScanReport {
    std::vector<BackupEntry> entries;
    std::vector<BackupSourceState> sources;
};

// Finds the backups of one tool. `scan` never throws: every problem of its own becomes a
// missing entry, an absent field or a source status. It may be called from any thread, and
// it should end soon after `stop` is requested.
class BackupScanner {
public:
    virtual ~BackupScanner() = default;
    virtual BackupType backupType() const = 0;
    // The source name used when the scanner itself fails or overruns its deadline.
    virtual QString sourceName() const = 0;
    virtual BackupScanReport scan(std::stop_token stop) const = 0;
};

} // namespace drovenkel
