#pragma once

#include <QString>

namespace drovenkel {

// Serialises the writers of one of the program's folders across processes: an advisory lock
// (flock) on the file ".lock" in the folder, held for the lifetime of the object. Two runs of
// the program at once (a headless run beside the window) then never interleave a
// read-modify-write of the same file.
//
// Blocks until the lock is held. Within one thread the lock is re-entrant (a store that logs
// while it holds the lock of the log's own folder does not wait for itself); other threads of
// the same process wait like other processes do. When the lock file cannot be opened (a
// folder that cannot be written), the object holds nothing: the writes that follow fail on
// their own.
class DataFolderLock {
public:
    static constexpr const char* fileName = ".lock";

    explicit DataFolderLock(const QString& folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Whether the lock is held (false only when the lock file could not be opened).
    bool isHeld() const { return m_held; }

private:
    QString m_folder;
    bool m_held = false;
};

} // namespace drovenkel
