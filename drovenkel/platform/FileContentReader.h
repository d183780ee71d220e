#pragma once

#include <QByteArray>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace drovenkel {

// Reads file content for hashing: one descriptor per file, positioned reads.
// Tests substitute their own reader to simulate files that fail to open or to read.
class FileContentReader {
public:
    // How the file will be read; lets the system reader advise the kernel.
    enum class Access { headAndTail, sequential };

    static constexpr qint64 kToTheEnd = std::numeric_limits<qint64>::max();
    struct DataRun {
        qint64 begin;
        qint64 end;
    };

    class Handle {
    public:
        virtual ~Handle() = default;
        // The file's length in bytes, or nothing when it cannot be determined.
        virtual std::optional<qint64> length() = 0;
        // Reads up to `size` bytes at `offset`: the number of bytes read, 0 at the end of
        // the file, -1 on a read error.
        virtual qint64 readAt(char* buffer, qint64 size, qint64 offset) = 0;
        // The first stretch of data at or after `offset`: bytes before `begin` are a hole,
        // which reads as zeros and need not be read. `end` is kToTheEnd when the data runs to
        // the end of the file; `begin` is kToTheEnd when only a hole follows. Readers that
        // cannot tell holes say that everything is data.
        virtual DataRun dataAt(qint64 offset) { return {offset, kToTheEnd}; }
    };

    virtual ~FileContentReader() = default;

    // Opens the file at `path` (file-system representation) for reading; null when it
    // cannot be opened or is not a regular file.
    virtual std::unique_ptr<Handle> open(const QByteArray& path, Access access) const = 0;

    // Reads until `size` bytes are in or the file ends: the bytes read, or -1 on an error.
    // Holes are filled with zeros without reading them.
    static qint64 readFully(Handle& handle, char* buffer, qint64 size, qint64 offset);

    // Where the file system says the next data or the next hole begins (lseek with SEEK_DATA or
    // SEEK_HOLE): the offset, or -1 with errno set.
    using HoleLookup = std::function<qint64(int fd, qint64 offset, int whence)>;

    // The POSIX reader: opened without moving the access time, never through a link; pread, fstat,
    // holes found with SEEK_DATA and SEEK_HOLE, asked only for a file with fewer allocated
    // blocks than its length (any other is read whole).
    static std::shared_ptr<const FileContentReader> system();
    // The same, asking `lookup` where holes are (tests: a file system that answers wrongly).
    static std::shared_ptr<const FileContentReader> system(HoleLookup lookup);
};

} // namespace drovenkel
