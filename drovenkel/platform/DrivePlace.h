#pragma once

#include "platform/VolumeProbe.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace drovenkel {

// Where an entry lies on its file system: the file system and the path from its top. It is the
// same however the entry is reached, through another mount of the drive or of a folder of it (a
// bind mount) as well. On a drive whose inode numbers tell nothing (FUSE, an overlay) two entries
// are one only where their drive places are: two places of one drive are two names, and a
// second name of a file keeps its content when the other goes.
struct DrivePlace {
    QByteArray drive; // the file system, by the device the mount table gives it
    QByteArray path;  // from the file system's top

    bool operator==(const DrivePlace&) const = default;
    // One text for both, to look places up by.
    QByteArray key() const { return drive + '\0' + path; }
    // The folder this lies in; none at the file system's top.
    std::optional<DrivePlace> folder() const;

    // Of the entry at `place`, a real path (no links in the folders on the way; a link at the end
    // is not followed), through the mount the system reaches it by, as `mounts` lists it; none
    // where that cannot be told (the entry gone, a mount missing from the list).
    static std::optional<DrivePlace> of(const QByteArray& place, const std::vector<VolumeProbe::Mount>& mounts);
};

} // namespace drovenkel
