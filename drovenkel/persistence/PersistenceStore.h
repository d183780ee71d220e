#pragma once

#include "core/CleanupRecord.h"
#include "core/StorageSnapshot.h"

#include <QUuid>
#include <stop_token>
#include <vector>

namespace drovenkel {

// What the clean-up engine needs of the document store: the clean-up protocol and the
// legacy snapshot file. Implementations serialise their own work.
class PersistenceStore {
public:
    virtual ~PersistenceStore() = default;

    virtual void saveCleanupRecord(const CleanupRecord& record, std::stop_token stop = {}) = 0;
    virtual std::vector<CleanupRecord> loadCleanupRecords() = 0;
    virtual void deleteCleanupRecord(const QUuid& id, std::stop_token stop = {}) = 0;
    virtual void clearCleanupRecords(std::stop_token stop = {}) = 0;

    virtual void saveSnapshot(const StorageSnapshot& snapshot, std::stop_token stop = {}) = 0;
    virtual std::vector<StorageSnapshot> loadSnapshots(int limit) = 0;
    virtual void deleteSnapshot(const QUuid& id, std::stop_token stop = {}) = 0;
    virtual void clearSnapshots(std::stop_token stop = {}) = 0;
    virtual void pruneSnapshots(int days, std::stop_token stop = {}) = 0;
};

} // namespace drovenkel
