#pragma once

#include "analysis/backups/BackupScanner.h"

#include <chrono>
#include <memory>
#include <stop_token>
#include <vector>

namespace drovenkel {

// Runs the backup scanners side by side and merges what they found into one list sorted by
// name. Results are taken in the order of the scanner list, whatever order the scanners finish
// in, so a merge never depends on timing. A scanner that has not answered by the deadline is
// asked to stop and left behind: its entries are missing and its source says it timed out.
class BackupScanCoordinator {
public:
    static constexpr std::chrono::milliseconds kDefaultDeadline{30000};
    static constexpr const char* kComponent = "BackupScanCoordinator";

    explicit BackupScanCoordinator(std::vector<std::shared_ptr<const BackupScanner>> scanners,
                                   std::chrono::milliseconds deadline = kDefaultDeadline);

    // Carbon Copy Cloner on the volumes of "/Volumes", SuperDuper! and Arq in the user's
    // library, rsnapshot's configuration and rdiff-backup repositories at the top of the home
    // folder and of mounted removable and network volumes.
    static BackupScanCoordinator makeDefault();

    BackupScanReport scanAll(std::stop_token stop = {}) const;

    // Drops local snapshots, merges entries of one destination (a generic one gives way to one
    // of a named tool, otherwise the first collected stays) and sorts by name, file-browser
    // style; equal names keep the collected order.
    static std::vector<BackupEntry> mergeBackupEntries(const std::vector<BackupEntry>& collected);
    // The destination path with "." and ".." resolved, else the id's canonical text.
    static QString mergeKey(const BackupEntry& entry);

    const std::vector<std::shared_ptr<const BackupScanner>>& scanners() const { return m_scanners; }

private:
    std::vector<std::shared_ptr<const BackupScanner>> m_scanners;
    std::chrono::milliseconds m_deadline;
};

} // namespace drovenkel
