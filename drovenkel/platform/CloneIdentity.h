#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace drovenkel {

// Copy-on-write clone identity of a file: files that share a non-zero clone identifier with
// a reference count of two or more share their data blocks, so removing one frees nothing.
struct CloneIdentity {
    quint64 cloneID = 0;
    quint32 referenceCount = 0;

    // Reads the identity from the file's extent map (reflink copies on btrfs, XFS and the
    // like). A file counts as a clone only when every one of its extents is shared; its
    // identifier is derived from the device and the whole extent list, so only files that
    // share all their blocks get the same one (the count is then 2: the exact number is
    // not known). Nothing when the map cannot be read or the file shares nothing.
    static std::optional<CloneIdentity> read(const QByteArray& path);

    // Whether files in the folder at `directoryPath` can share extents at all: false for
    // file systems without copy-on-write clones, whose files then need no extent map.
    static bool mayShareExtents(const QByteArray& directoryPath);
};

} // namespace drovenkel
