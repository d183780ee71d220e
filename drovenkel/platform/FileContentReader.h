#pragma once

#include <QByteArray>
#include <memory>
#include <optional>

namespace drovenkel {

// Reads file content for hashing: one descriptor per file, positioned reads.
// Tests substitute their own reader to simulate files that fail to open or to read.
class FileContentReader {
public:
    // How the file will be read; lets the system reader advise the kernel.
    enum class Access { headAndTail, sequential };

    class Handle {
    public:
        virtual ~Handle() = default;
        // The file's length in bytes, or nothing when it cannot be determined.
        virtual std::optional<qint64> length() = 0;
        // Reads up to `size` bytes at `offset`: the number of bytes read, 0 at the end of
        // the file, -1 on a read error.
        virtual qint64 readAt(char* buffer, qint64 size, qint64 offset) = 0;
    };

    virtual ~FileContentReader() = default;

    // Opens the file at `path` (file-system representation) for reading; null when it
    // cannot be opened or is not a regular file.
    virtual std::unique_ptr<Handle> open(const QByteArray& path, Access access) const = 0;

    // Reads until `size` bytes are in or the file ends: the bytes read, or -1 on an error.
    static qint64 readFully(Handle& handle, char* buffer, qint64 size, qint64 offset);

    // The POSIX reader: opened without moving the access time, never through a link; pread, fstat.
    static std::shared_ptr<const FileContentReader> system();
};

} // namespace drovenkel
