#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace drovenkel {

class VolumeProbe;

// Which volume a path lives on, so that results can be recognised again when the volume is
// mounted elsewhere or under another name.
struct VolumeIdentity {
    std::optional<QString> volumeUUID;
    std::optional<QString> volumeName;
    std::optional<QUrl> mountPoint; // the URL to mount the volume again (network shares)
    bool isMounted = false;         // the volume answered with a UUID or a remount URL

    VolumeIdentity() = default;
    VolumeIdentity(std::optional<QString> volumeUUID, std::optional<QString> volumeName,
                   std::optional<QUrl> mountPoint, bool isMounted)
        : volumeUUID(std::move(volumeUUID)), volumeName(std::move(volumeName)),
          mountPoint(std::move(mountPoint)), isMounted(isMounted) {}

    // Reads the identity of the volume `url` lives on; never fails: a path that does not
    // exist or a volume that does not answer gives an identity with nothing known.
    explicit VolumeIdentity(const QUrl& url);
    VolumeIdentity(const QUrl& url, const VolumeProbe& probe);

    // The UUID text, else the fingerprint of the mount point ("unknown" without one).
    QString volumeKey() const;

    bool operator==(const VolumeIdentity&) const = default;
};

void to_json(Json& j, const VolumeIdentity& v);
void from_json(const Json& j, VolumeIdentity& v);

} // namespace drovenkel
