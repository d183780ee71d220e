#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>
#include <vector>

namespace drovenkel {

// What the system reports about the volume a path lives on.
struct VolumeResourceValues {
    std::optional<QString> volumeUUID;
    std::optional<QString> volumeName;
    std::optional<QUrl> remountURL; // only for network shares
    // The file-system type as the mount table names it ("ext4", "btrfs", "nfs4", "vfat").
    std::optional<QString> volumeTypeName;
    // False for network and remote file systems.
    std::optional<bool> isLocal;
    // Whether the block device behind the volume is neither removable nor attached by USB;
    // absent when there is no block device (network, memory and virtual file systems) or
    // the device folder cannot be read.
    std::optional<bool> isInternal;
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
        uint64_t id = 0;  // as statx's STATX_MNT_ID gives it
        QByteArray root;  // the folder of its file system mounted here, raw bytes
        QByteArray point; // `mountPoint`, raw bytes
    };

    // `byUuidFolder` and `byLabelFolder` hold symbolic links named after the UUID or label
    // that point at the device; an empty or missing folder gives no UUIDs or names.
    // `blockDeviceFolder` is laid out as /sys/dev/block ("major:minor" links into the device
    // tree); without it nothing is known about removable or USB devices.
    VolumeProbe(const QByteArray& mountInfo, const QString& byUuidFolder, const QString& byLabelFolder = {},
                const QString& blockDeviceFolder = {});

    // The running system's table, read afresh (mounts come and go).
    static VolumeProbe system();
    // The running system's mounts alone (none where the table cannot be read).
    static std::vector<Mount> systemMounts();
    // The type the running system's table gives the mount `id` (as STATX_MNT_ID gives it): "ext4",
    // "fuse.sshfs", "fuseblk"; none where the table or the mount is not there.
    static std::optional<QString> mountType(uint64_t id);
    // The type of the mount the open `fd` (any kind, O_PATH too) lies on, read once per mount where
    // the system gives mounts unique ids (`uniqueId`, STATX_MNT_ID_UNIQUE, where the caller has it).
    static std::optional<QString> mountTypeOf(int fd, std::optional<uint64_t> uniqueId = std::nullopt);

    // Nothing when the path does not exist or lies on no known mount.
    std::optional<VolumeResourceValues> resourceValues(const QString& path) const;

    const std::vector<Mount>& mounts() const { return m_mounts; }

    // Lines that do not follow the format are skipped and counted in `skippedLines`.
    static std::vector<Mount> parseMountInfo(const QByteArray& text, int* skippedLines = nullptr);

    // The URL a network share is mounted again from; none for local file systems.
    static std::optional<QUrl> remountURL(const QString& fsType, const QString& source);
    // Whether a file system of this type keeps its data on this machine.
    static bool isLocalFileSystemType(const QString& fsType);
    // The type name shown and compared: the kernel's name, FAT and exFAT as the backup advice
    // names them ("MS-DOS (FAT32)", "MS-DOS (FAT)", "ExFAT").
    static QString typeName(const QString& fsType);

private:
    struct DeviceLink {
        QString name;       // UUID or label
        QString devicePath; // absolute path of the device the link points at
        std::optional<quint64> device; // device number of the target, when it is a device
    };
    static std::vector<DeviceLink> readLinks(const QString& folder);
    static std::optional<QString> nameForMount(const std::vector<DeviceLink>& links, const Mount& mount);
    std::optional<bool> isInternalDevice(const Mount& mount) const;

    std::vector<Mount> m_mounts;
    std::vector<DeviceLink> m_uuids;
    std::vector<DeviceLink> m_labels;
    QString m_blockDeviceFolder;
};

} // namespace drovenkel
