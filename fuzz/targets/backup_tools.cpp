// The files other backup tools leave: rsnapshot's configuration (and the time in an
// rdiff-backup marker's name), a scheduled copy's settings and a device backup's "Info.plist".
// The first byte picks the reader.
#include "FuzzTarget.h"
#include "analysis/backups/IOSBackupScanner.h"
#include "analysis/backups/RsyncScanner.h"
#include "analysis/backups/SuperDuperScanner.h"

using namespace drovenkel;

namespace {

std::optional<VolumeResourceValues> noVolume(const QString&)
{
    return std::nullopt;
}

} // namespace

DROVENKEL_FUZZ_TARGET(backup_tools)
{
    if (size == 0)
        return 0;
    const QString folder = fuzz::freshFolder();
    const QByteArray input = fuzz::bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        RsyncScanner::Environment env;
        env.rsnapshotConfigPath = fuzz::writeFile(folder, QStringLiteral("rsnapshot.conf"), input);
        env.volumeValues = noVolume;
        (void)RsyncScanner(std::move(env)).scanRsnapshot();
        (void)RsyncScanner::currentMirrorTime(QString::fromUtf8(input));
        break;
    }
    case 1: {
        SuperDuperScanner::Environment env;
        env.homeDirectory = folder;
        env.appPath = folder + QStringLiteral("/missing.app");
        env.volumeValues = noVolume;
        const QString settings = fuzz::writeFile(folder, QStringLiteral("Scheduled Copies/copy.sdsp"), input);
        (void)SuperDuperScanner(std::move(env)).readScheduledCopy(settings);
        break;
    }
    default: {
        fuzz::writeFile(folder, QStringLiteral("Backup/0123abcd/Info.plist"), input);
        (void)IOSBackupScanner::readBackup(folder + QStringLiteral("/Backup/0123abcd"));
        break;
    }
    }
    return 0;
}
