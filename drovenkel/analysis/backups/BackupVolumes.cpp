/*
 * Turns what the system reports about a path's volume into a backup medium and into a key that
 * tells volumes apart. The rules work only on the values passed to them, while the two system
 * readers fetch those values from the running machine. The key reader hands both the volume's
 * values and its mount identity to the key rule.
 */
#include "analysis/backups/BackupVolumes.h"

#include "platform/DirectoryAccess.h"

#include <QFile>

namespace drovenkel {

BackupVolumes::Reader BackupVolumes::systemReader()
{
    return [](const QString& path) { return VolumeProbe::system().resourceValues(path); };
}

BackupMedium BackupVolumes::medium(const std::optional<VolumeResourceValues>& values, BackupMedium whenUnreadable)
{
    if (!values)
        return whenUnreadable;
    if (!values->isLocal.value_or(true))
        return BackupMedium::network;
    return values->isInternal.value_or(false) ? BackupMedium::local : BackupMedium::external;
}

BackupMedium BackupVolumes::copyDestinationMedium(const std::optional<VolumeResourceValues>& values)
{
    // Unlike medium(), an unknown is-local value ends here, so a volume reported as internal but
    // without that value is external rather than local.
    if (!values || !values->isLocal)
        return BackupMedium::external;
    if (!*values->isLocal)
        return BackupMedium::network;
    return values->isInternal.value_or(false) ? BackupMedium::local : BackupMedium::external;
}

std::optional<QString> BackupVolumes::volumeKey(const std::optional<VolumeResourceValues>& values,
                                                const std::optional<QString>& mountIdentity)
{
    // The prefixes keep the three kinds of key from matching one another by chance.
    if (values && values->remountURL)
        return QStringLiteral("remount:") + values->remountURL->toString();
    // Lower case, so one UUID written in different case gives one key.
    if (values && values->volumeUUID)
        return QStringLiteral("uuid:") + values->volumeUUID->toLower();
    if (mountIdentity)
        return QStringLiteral("mount:") + *mountIdentity;
    return std::nullopt;
}

BackupVolumes::KeyReader BackupVolumes::systemKeyReader()
{
    return [](const QString& path) -> std::optional<QString> {
        const QByteArray native = QFile::encodeName(path);
        const auto mount = DirectoryAccess::system().mountOf(native.constData(), true);
        if (!mount)
            return std::nullopt; // nothing there
        // The mount id is preferred to the device number, and id7 and dev7 stay distinct.
        const QString identity = mount->mountId ? QStringLiteral("id%1").arg(*mount->mountId)
                                                : QStringLiteral("dev%1").arg(mount->device);
        return volumeKey(VolumeProbe::system().resourceValues(path), identity);
    };
}

} // namespace drovenkel
