#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace drovenkel {

// What the system reports about the volume a path lives on.
struct VolumeResourceValues {
    std::optional<QString> volumeUUID;
    std::optional<QString> volumeName;
    std::optional<QUrl> remountURL; // only for network shares
};

// Answers the volume of a path from a mount table in the format of /proc/self/mountinfo and
// the udev link folders /dev/disk/by-uuid and /dev/disk/by-label. All inputs are injectable,
// so tests can feed fixture mount tables.
class VolumeProbe {
public:
    struct Mount {
        QString mountPoint;
        unsigned major = 0;
        unsigned minor = 0;
        QString fsType;
        QString source;
    };

    // `byUuidFolder` and `byLabelFolder` hold symbolic links named after the UUID or label
    // that point at the device; an empty or missing folder gives no UUIDs or names.
    VolumeProbe(const QByteArray& mountInfo, const QString& byUuidFolder, const QString& byLabelFolder = {});

    // The running system's table, read afresh (mounts come and go).
    static VolumeProbe system();

    // Nothing when the path does not exist or lies on no known mount.
    std::optional<VolumeResourceValues> resourceValues(const QString& path) const;

    const std::vector<Mount>& mounts() const { return m_mounts; }

    // Lines that do not follow the format are skipped and counted in `skippedLines`.
    static std::vector<Mount> parseMountInfo(const QByteArray& text, int* skippedLines = nullptr);

    // The URL a network share is mounted again from; none for local file systems.
    static std::optional<QUrl> remountURL(const QString& fsType, const QString& source);

private:
    struct DeviceLink {
        QString name;       // UUID or label
        QString devicePath; // absolute path of the device the link points at
        std::optional<quint64> device; // device number of the target, when it is a device
    };
    static std::vector<DeviceLink> readLinks(const QString& folder);
    static std::optional<QString> nameForMount(const std::vector<DeviceLink>& links, const Mount& mount);

    std::vector<Mount> m_mounts;
    std::vector<DeviceLink> m_uuids;
    std::vector<DeviceLink> m_labels;
};

} // namespace drovenkel
