#pragma once

#include "persistence/FileSearchIndex.h"
#include "persistence/PersistencePolicy.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <mutex>
#include <optional>
#include <stop_token>

namespace drovenkel {

// Keeps the file-search index of the last scan in "file-search-index.plist" (a binary
// property list) in the application-support folder. Thread-safe; callers run it off the
// main thread. The index is a cache: whatever cannot be used reads as absent.
class FileSearchIndexStore {
public:
    // Without a folder: the application-support folder. The folder is created (a failure
    // shows later as a failed save). `maximumBytes` is the budget in both directions.
    explicit FileSearchIndexStore(std::optional<QString> directory = std::nullopt,
                                  qint64 maximumBytes = PersistencePolicy::maxSearchIndexBytes);

    static FileSearchIndexStore& shared();

    QString filePath() const { return m_filePath; }

    // Writes the index whole and atomically. Throws CancellationError, PersistenceStoreError
    // (over budget), std::range_error (a scan date a property list cannot hold) or
    // FileSystemError; in every case the previous file stays.
    void save(const FileSearchIndex& index, std::stop_token stop = {});

    // The stored index when it was written for exactly this scan (same root path, scan date
    // less than a second apart, version 1); otherwise nothing. Never throws.
    std::optional<FileSearchIndex> load(std::optional<Date> expectedScanDate, const std::optional<QUrl>& expectedRoot) const;

    // Removes the file; a missing file or a failure is ignored.
    void remove();

    // The binary property-list form; decoding gives nothing for anything malformed.
    static QByteArray encode(const FileSearchIndex& index);
    static std::optional<FileSearchIndex> decode(const QByteArray& data);

private:
    QString m_filePath;
    qint64 m_maximumBytes;
    mutable std::mutex m_mutex;
};

} // namespace drovenkel
