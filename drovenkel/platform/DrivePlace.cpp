#include "platform/DrivePlace.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace drovenkel {

std::optional<DrivePlace> DrivePlace::folder() const
{
    if (path == "/")
        return std::nullopt;
    const qsizetype slash = path.lastIndexOf('/');
    return DrivePlace{drive, slash <= 0 ? QByteArray("/") : path.left(slash)};
}

std::optional<DrivePlace> DrivePlace::of(const QByteArray& place, const std::vector<VolumeProbe::Mount>& mounts)
{
    if (!place.startsWith('/'))
        return std::nullopt;
    struct statx st;
    if (::statx(AT_FDCWD, place.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &st) != 0
        || !(st.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    for (const VolumeProbe::Mount& mount : mounts) {
        if (mount.id != st.stx_mnt_id)
            continue;
        // The rest of the place below the mount point; a place the point does not lead to (a
        // table of another view of the mounts) tells nothing.
        QByteArray rest;
        if (mount.point == "/")
            rest = place;
        else if (place == mount.point)
            rest = QByteArray();
        else if (place.startsWith(mount.point) && place[mount.point.size()] == '/')
            rest = place.mid(mount.point.size());
        else
            return std::nullopt;
        QByteArray path = (mount.root == "/" ? QByteArray() : mount.root) + rest;
        if (path.isEmpty())
            path = "/";
        return DrivePlace{QByteArray::number(mount.major) + ':' + QByteArray::number(mount.minor), path};
    }
    return std::nullopt;
}

} // namespace drovenkel
