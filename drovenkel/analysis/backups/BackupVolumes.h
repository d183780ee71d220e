#pragma once

#include "analysis/backups/BackupEnums.h"
#include "platform/VolumeProbe.h"

#include <QString>
#include <functional>
#include <optional>

namespace drovenkel {

// How the backup analysis reads the volume a path lives on, and the rules that turn a
// volume into a medium. The reader is injectable so that tests can describe any volume.
class BackupVolumes {
public:
    using Reader = std::function<std::optional<VolumeResourceValues>(const QString& path)>;

    // The running system's mount table, read afresh for every question.
    static Reader systemReader();

    // Local and internal → local; local otherwise → external; not local → network. An absent
    // is-local value counts as local. Unreadable values give `whenUnreadable`.
    static BackupMedium medium(const std::optional<VolumeResourceValues>& values, BackupMedium whenUnreadable);
    // For a copy's destination: local only when both values say so; missing or unreadable
    // destinations and an unknown is-local value give external.
    static BackupMedium copyDestinationMedium(const std::optional<VolumeResourceValues>& values);

    // What makes two paths lie on the same volume: the address the volume is mounted from
    // for network shares, else its UUID, else the mount itself. Absent when the path does not
    // exist or lies on no known volume.
    using KeyReader = std::function<std::optional<QString>(const QString& path)>;
    static KeyReader systemKeyReader();
    static std::optional<QString> volumeKey(const std::optional<VolumeResourceValues>& values,
                                            const std::optional<QString>& mountIdentity);
};

} // namespace drovenkel
