#pragma once

#include <QString>
#include <QtGlobal>

namespace drovenkel {

// Size and free space of the file system a path lives on, in bytes.
struct FileSystemCapacity {
    qint64 capacity = 0;
    qint64 available = 0; // what an ordinary user may still write

    // The file system's figures (statvfs); both 0 when the call fails. Products that do not
    // fit 64 bits saturate.
    static FileSystemCapacity of(const QString& path);
    // The arithmetic of `of`, for any reported block counts.
    static FileSystemCapacity fromBlocks(quint64 blockSize, quint64 totalBlocks, quint64 availableBlocks);
};

} // namespace drovenkel
