#include "core/VolumeIdentity.h"

#include "core/StablePathFingerprint.h"
#include "platform/VolumeProbe.h"
#include "core/JsonCoding.h"

namespace drovenkel {

VolumeIdentity::VolumeIdentity(const QUrl& url) : VolumeIdentity(url, VolumeProbe::system()) {}

VolumeIdentity::VolumeIdentity(const QUrl& url, const VolumeProbe& probe)
{
    if (!url.isLocalFile())
        return;
    const auto values = probe.resourceValues(url.toLocalFile());
    if (!values)
        return;
    volumeUUID = values->volumeUUID;
    volumeName = values->volumeName;
    mountPoint = values->remountURL;
    isMounted = volumeUUID.has_value() || mountPoint.has_value();
}

QString VolumeIdentity::volumeKey() const
{
    if (volumeUUID)
        return *volumeUUID;
    return stablePathFingerprint(mountPoint);
}

void to_json(Json& j, const VolumeIdentity& v)
{
    j = Json::object();
    putOptional(j, "volumeUUID", v.volumeUUID);
    putOptional(j, "volumeName", v.volumeName);
    putOptional(j, "mountPoint", v.mountPoint);
    j["isMounted"] = v.isMounted;
}

void from_json(const Json& j, VolumeIdentity& v)
{
    v.volumeUUID = optional<QString>(j, "volumeUUID");
    v.volumeName = optional<QString>(j, "volumeName");
    v.mountPoint = optional<QUrl>(j, "mountPoint");
    v.isMounted = required<bool>(j, "isMounted");
}

} // namespace drovenkel
