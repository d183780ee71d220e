// The mount table (/proc/self/mountinfo) and the volume facts looked up in it, and the table
// of mount points read for the folder access.
#include "FuzzTarget.h"
#include "platform/DirectoryAccess.h"
#include "platform/VolumeProbe.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(mount_table)
{
    const QString folder = fuzz::scratchFolder();
    const QByteArray input = fuzz::bytes(data, size);
    int skipped = 0;
    (void)VolumeProbe::parseMountInfo(input, &skipped);
    const VolumeProbe probe(input, folder + QStringLiteral("/no-uuids"));
    for (const auto& mount : probe.mounts()) {
        (void)VolumeProbe::remountURL(mount.fsType, mount.source);
        (void)VolumeProbe::isLocalFileSystemType(mount.fsType);
    }
    (void)probe.resourceValues(folder);
    (void)probe.resourceValues(QStringLiteral("/"));
    (void)DirectoryAccess::mountPointsFromTable(input);
    return 0;
}
