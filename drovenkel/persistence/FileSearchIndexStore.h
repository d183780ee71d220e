#pragma once

#include "persistence/FileSearchIndex.h"
#include "persistence/PersistencePolicy.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace drovenkel {

// Keeps the file-search index of the last scan in "file-search-index.plist" (a binary
// property list) in the application-support folder. Thread-safe; callers run it off the
// main thread. The index is a cache: whatever cannot be used reads as absent. A write or
// removal that fails is also posted as a StorageNotice, as the other stores' failures are.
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
    // Writes the index of the tree: the document of save(FileSearchIndex::build(root, scanDate)),
    // made without holding every path in memory at once. Throws as save does.
    void save(const FSNode& root, Date scanDate, std::stop_token stop = {});

    // The index of a tree written ahead, before its scan date is known, into a file of its own
    // beside the index; commit() dates it and puts it in place. Dropped uncommitted, it
    // removes its file. The index file itself is not touched until the commit.
    class Prepared {
    public:
        Prepared() = default;
        ~Prepared();
        Prepared(const Prepared&) = delete;
        Prepared& operator=(const Prepared&) = delete;

    private:
        friend class FileSearchIndexStore;
        QByteArray m_path;        // the file written ahead
        int m_fd = -1;
        quint64 m_dateOffset = 0; // where the eight bytes of the scan date lie
        bool m_committed = false;
    };
    // Throws CancellationError (also while writing), PersistenceStoreError (over budget) or
    // FileSystemError.
    std::shared_ptr<Prepared> prepare(const FSNode& root, std::stop_token stop = {}) const;
    // Throws CancellationError, std::range_error (a scan date a property list cannot hold) or
    // FileSystemError; the previous index then stays. A prepared index commits once.
    void commit(Prepared& prepared, Date scanDate, std::stop_token stop = {});

    // The stored index when it was written for exactly this scan (same root path, scan date
    // less than a second apart, version 1); otherwise nothing. Never throws.
    std::optional<FileSearchIndex> load(std::optional<Date> expectedScanDate, const std::optional<QUrl>& expectedRoot) const;

    // Removes the file; a missing file is no failure. Throws FileSystemError when it cannot be
    // removed (a folder stands there, say).
    void remove();

    // The binary property-list form; decoding gives nothing for anything malformed.
    static QByteArray encode(const FileSearchIndex& index);
    static std::optional<FileSearchIndex> decode(const QByteArray& data);

private:
    using Sink = std::function<void(const char* data, qsizetype size)>;
    // The document in pieces to `sink`; more than `maximumBytes` throws the budget error.
    // Both return the offset of the scan date's eight bytes.
    static quint64 write(const FileSearchIndex& index, const Sink& sink, qint64 maximumBytes);
    static quint64 write(const FSNode& root, Date scanDate, const Sink& sink, qint64 maximumBytes,
                         const std::stop_token& stop = {});
    void saveStreamed(const std::function<void(const Sink&, qint64)>& writeDocument, const std::stop_token& stop);
    // The work of saveStreamed and prepare, which tell its failures.
    void streamToFile(const std::function<void(const Sink&, qint64)>& writeDocument, const std::stop_token& stop);
    std::shared_ptr<Prepared> prepareFile(const FSNode& root, const std::stop_token& stop) const;

    // Caller holds the folder. Removes what writers killed mid-write left of the index.
    void removeStaleTemporaries() const;

    QString m_folder;
    QString m_filePath;
    qint64 m_maximumBytes;
    mutable std::mutex m_mutex;
};

} // namespace drovenkel
