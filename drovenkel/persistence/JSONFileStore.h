#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"
#include "persistence/PersistencePolicy.h"
#include "persistence/PersistenceStore.h"
#include "core/CancellationError.h"
#include "platform/DataFolderLock.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>
#include <QUuid>

namespace drovenkel {

class DiagnosticLogger;
struct HashCache;
struct ScanCache;
struct StorageSnapshot2;

// The one owner of the application's own JSON documents in the application-support folder.
// Every operation reads the file it works on afresh and writes a file whole and atomically,
// within a size budget where the document can grow large. Thread-safe: operations run one
// at a time under the store's lock, each doing its whole read, change and write; callers run
// it off the main thread.
//
// Every operation also holds the folder's lock (DataFolderLock), so that two processes of the
// program never interleave their reads and writes of one document.
//
// Documents are pretty-printed with sorted keys; dates are ISO 8601 text in UTC with whole
// seconds. User data that exists but cannot be read is set aside (renamed with a time stamp)
// and logged before anything new is written in its place; caches that cannot be read count
// as absent.
class JSONFileStore : public PersistenceStore {
public:
    using Clock = std::function<Date()>;

    static constexpr const char* cleanupRecordsFile = "cleanup-records.json";
    static constexpr const char* snapshotsFile = "storage-snapshots.json";
    static constexpr const char* snapshots2File = "storage-snapshots2.json";
    static constexpr const char* scanCacheFile = "scan-cache.json";
    static constexpr const char* hashCacheFile = "hash-cache.json";

    // The size budgets of the growing documents (write budget and read limit alike).
    struct Limits {
        qint64 snapshotFileBytes = PersistencePolicy::maxSnapshotFileBytes;
        qint64 scanCacheBytes = PersistencePolicy::maxScanCacheBytes;
        qint64 hashCacheBytes = PersistencePolicy::maxHashCacheBytes;
    };

    // Without a folder: the application-support folder. The folder is created here; a failure
    // shows later as failed writes. `logger` receives the set-aside reports (default: shared).
    explicit JSONFileStore(std::optional<QString> baseDirectory = std::nullopt, Clock clock = {},
                           DiagnosticLogger* logger = nullptr);
    // Other limits than the policy's serve tests only.
    JSONFileStore(std::optional<QString> baseDirectory, Clock clock, DiagnosticLogger* logger, Limits limits);
    ~JSONFileStore() override = default;
    JSONFileStore(const JSONFileStore&) = delete;
    JSONFileStore& operator=(const JSONFileStore&) = delete;

    static JSONFileStore& shared();

    QString baseDirectory() const { return m_baseDirectory; }
    const Limits& limits() const { return m_limits; }
    QString filePath(const char* fileName) const;

    // The bytes of the file when it exists and is at most `maximumBytes` long (the size is
    // taken from its attributes, so an oversized file is never opened); otherwise nothing.
    std::optional<QByteArray> readFileWithinBudget(const QString& path, qint64 maximumBytes) const;

    // Encodes `document` and writes it atomically when it is at most `maximumBytes` long.
    // Throws CancellationError (tested before encoding and before writing),
    // PersistenceStoreError::budgetExceeded or FileSystemError; the previous file then stays.
    void writeWithinBudget(const Json& document, const QString& path, qint64 maximumBytes, std::stop_token stop = {});

    // The store's document form: pretty-printed, keys sorted.
    static QByteArray encodeDocument(const Json& document);

    // ---- "cleanup-records.json": the clean-up protocol, user data. An unreadable protocol
    // makes loading throw; a write sets it aside (and logs it) and starts a new one.

    // Replaces any record with the same id and appends the record at the end.
    void saveCleanupRecord(const CleanupRecord& record, std::stop_token stop = {}) override;
    // Every record, newest first (equal times keep file order). Throws the read or decoding error.
    std::vector<CleanupRecord> loadCleanupRecords() override;
    void deleteCleanupRecord(const QUuid& id, std::stop_token stop = {}) override;
    void clearCleanupRecords(std::stop_token stop = {}) override;

    // ---- "storage-snapshots.json": legacy snapshots, user data, in insertion order. New
    // scans never add to it; it is loaded, edited, pruned and cleared.
    void saveSnapshot(const StorageSnapshot& snapshot, std::stop_token stop = {}) override;
    // The snapshots of the last 90 days, newest first, at most `limit`. Throws the read or
    // decoding error.
    std::vector<StorageSnapshot> loadSnapshots(int limit) override;
    void deleteSnapshot(const QUuid& id, std::stop_token stop = {}) override;
    // Writes empty lists to both snapshot files (the legacy one first).
    void clearSnapshots(std::stop_token stop = {}) override;
    // Removes from both snapshot files what is strictly older than `days` days.
    void pruneSnapshots(int days, std::stop_token stop = {}) override;

    // ---- "storage-snapshots2.json": the storage history, newest first, at most 90 entries of
    // the last 90 days within the budget; only entries of schema version 2 count. Entries of
    // a newer schema (a newer version of the program) stay in the file untouched.

    // Replaces the entry with the same id, keeps the window, the count and the byte budget
    // (dropping the oldest first). Throws CancellationError, PersistenceStoreError when one
    // entry alone is over budget, or FileSystemError; the previous file then stays.
    void saveSnapshot2(const StorageSnapshot2& snapshot, std::stop_token stop = {});
    // The entries of the window, newest first, at most `limit`. Never fails.
    std::vector<StorageSnapshot2> loadSnapshots2(int limit) const;
    // The same, only the entries whose volume key is `volumeKey`.
    std::vector<StorageSnapshot2> loadSnapshots2Filtered(const QString& volumeKey, int limit) const;
    // The schema-2 entries in file order; an unreadable file reads as empty.
    std::vector<StorageSnapshot2> readSnapshots2File() const;
    // Drops the last (oldest) entries until the list fits the budget; never below one entry.
    std::vector<StorageSnapshot2> trimSnapshots2ToBudget(std::vector<StorageSnapshot2> snapshots) const;
    // The key a snapshot is filed under per volume: its coverage's volume key when it has
    // one, else its scope id.
    static QString volumeKey(const StorageSnapshot2& snapshot);

    // ---- "scan-cache.json": a cache; whatever cannot be used reads as absent.

    // Writes the document within the budget. A save that fails (a full disk, a budget
    // exceeded, a cancel) throws and leaves the older file as it was.
    void saveScanCache(const ScanCache& cache, std::stop_token stop = {});
    // The stored document through the version gate, when its scan is strictly younger than
    // `maximumAgeHours`; otherwise nothing. Never throws. A file that cannot be read (damaged,
    // cut off, over the budget, of a version this program does not know) is set aside whole
    // and a notice posted, so the user hears why no results are shown; an old one stays.
    std::optional<ScanCache> loadScanCache(int maximumAgeHours = PersistencePolicy::scanCacheMaxAgeHours);
    // Removes the file; any failure is ignored.
    void deleteScanCache();

    // ---- "hash-cache.json": a cache; whatever cannot be read gives an empty cache.
    void saveHashCache(const HashCache& cache, std::stop_token stop = {});
    // The stored cache, or an empty one saved now.
    HashCache loadHashCache() const;
    // Removes the file; any failure is ignored.
    void deleteHashCache();

private:
    // What a write must do first: move an unreadable file of user data out of the way.
    struct SetAside {
        bool needed;
        QString reason;
        QMap<QString, QString> context; // more to log with it (how many entries were dropped)
    };

    Date now() const { return m_clock(); }
    // Caller holds the folder. Removes what writers killed mid-write left of our documents.
    void removeStaleTemporariesLocked();
    // Logs a file that could not be read, with the reason.
    void logUnreadable(const QString& path, const QString& reason, QMap<QString, QString> context = {}) const;
    // Caller holds m_mutex. Logs why the saved results cannot be read, sets the file aside and
    // posts the notice (where it was kept, or nothing when it could not be moved).
    void setAsideUnreadableResults(const QString& path, const QString& reason);
    // Caller holds m_mutex. Moves the file aside and logs it; throws FileSystemError when
    // the file cannot be moved, so that nothing overwrites it.
    void setAsideIfNeeded(const QString& path, const SetAside& setAside);
    // Caller holds m_mutex. The budgeted write with an optional set-aside right before the
    // atomic replacement (after every test that could still stop the write).
    void writeBytesLocked(const Json& document, const QString& path, std::optional<qint64> maximumBytes,
                          const std::stop_token& stop, const SetAside& setAside = SetAside{false, {}, {}});

    // Caller holds m_mutex. The current snapshot file, decoded entry by entry; `unusable` tells
    // whether a file exists that could not be read whole (too long, unreadable, not a list, or
    // entries that do not decode, which are left out).
    // Entries a newer version of the program wrote (a higher schema version) go to `newer` as
    // they stand, so that a write carries them through unchanged.
    std::vector<StorageSnapshot2> readSnapshots2Locked(SetAside* unusable, std::vector<Json>* newer = nullptr) const;
    // Caller holds m_mutex. Writes the list and, after it, the entries of a newer version.
    void writeSnapshots2Locked(const std::vector<StorageSnapshot2>& list, const std::vector<Json>& newer,
                               const std::stop_token& stop, const SetAside& setAside);
    std::vector<StorageSnapshot2> loadSnapshots2Locked(const std::optional<QString>& volumeKey, int limit) const;
    Date snapshotCutoff() const;

    // Caller holds m_mutex. Writes an empty list in place of a file, setting an unreadable
    // file aside first.
    template <typename T>
    void clearListFileLocked(const QString& path, const std::stop_token& stop, std::optional<qint64> maximumBytes);

    // Caller holds m_mutex. Reads and decodes a list file of user data; a missing file is an
    // empty list. Throws the read or decoding error.
    template <typename T>
    std::vector<T> readListFileLocked(const QString& path) const;
    // The same for a loader: an unreadable file is logged before the error is thrown.
    template <typename T>
    std::vector<T> loadListFileLocked(const QString& path) const;

    // Caller holds m_mutex. The list-file update: read (an unreadable file is set aside
    // before the write), change, test for cancellation, encode, test again, write.
    template <typename T>
    void updateListFileLocked(const QString& path, const std::function<void(std::vector<T>&)>& change,
                              const std::stop_token& stop);

    // One operation at a time on the folder: within the process under the store's mutex, across
    // processes (and other stores of the same folder) under the folder's lock.
    struct Serial {
        explicit Serial(const JSONFileStore& store) : mutex(store.m_mutex), folder(store.m_baseDirectory) {}
        std::lock_guard<std::mutex> mutex;
        DataFolderLock folder;
    };

    mutable std::mutex m_mutex;
    QString m_baseDirectory;
    Clock m_clock;
    DiagnosticLogger* m_logger;
    Limits m_limits;
};

} // namespace drovenkel
