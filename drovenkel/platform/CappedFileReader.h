#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace drovenkel {

// Why a file could not be read.
enum class FileReadError {
    notFound,       // nothing at the path (or a component is not a folder)
    accessDenied,   // no permission
    notRegularFile, // a folder, FIFO, device, socket, or a link where links are refused
    tooLarge,       // longer than the cap
    readFailed,     // an I/O error while reading
};

struct FileReadResult {
    QByteArray data;                    // the whole file; empty on an error
    std::optional<FileReadError> error; // absent on success
    int errorNumber = 0;                // the C library's error number, when there was one

    bool ok() const { return !error.has_value(); }
};

// Reads whole files of other programs and of the user: regular files only, never more than
// a cap, never blocking on a FIFO or a device (opened non-blocking, checked with fstat
// before the first read), read in a loop until the end.
class CappedFileReader {
public:
    enum class Links { follow, refuse };

    // `maxBytes` is the largest length accepted; a longer file gives `tooLarge` (also when it
    // grows while being read). With `Links::refuse` a symbolic link as the last component
    // gives `notRegularFile`.
    static FileReadResult read(const QByteArray& path, qint64 maxBytes, Links links = Links::follow);
    static FileReadResult read(const QString& path, qint64 maxBytes, Links links = Links::follow);

    // The error for a C library error number of open(2) or read(2).
    static FileReadError errorForErrno(int errorNumber);
};

} // namespace drovenkel
