/*
 * Maps one Time Machine destination to the general backup entry, choosing its address and deriving
 * medium, availability and evidence. The figures are copied, not measured; the one outside lookup
 * is the file-system type of a mounted destination.
 */
#include "analysis/backups/TimeMachineBackupScanner.h"

#include "platform/UuidText.h"
#include "platform/VolumeProbe.h"

namespace drovenkel::TimeMachineBackupScanner {

namespace {

// Without a status, or with an idle one, the connection decides. Stopping still counts as running.
// A phase such as "FindingChanges" is lower-cased, contains "finding" and gives preparing; an
// empty phase gives running.
BackupAvailability availabilityOf(const TimeMachineDestination& d)
{
    if (!d.backupStatus || d.backupStatus->kind == TMBackupStatus::Kind::idle)
        return d.isConnected ? BackupAvailability::available : BackupAvailability::notChecked;
    if (d.backupStatus->kind == TMBackupStatus::Kind::stopping)
        return BackupAvailability::running;
    const QString phase = d.backupStatus->phase.toLower();
    for (const char* word : {"preparing", "scanning", "finding"})
        if (phase.contains(QLatin1String(word)))
            return BackupAvailability::preparing;
    return BackupAvailability::running;
}

BackupMedium mediumOf(TimeMachineDestination::DestinationKind kind)
{
    switch (kind) {
    case TimeMachineDestination::DestinationKind::local: return BackupMedium::local;
    case TimeMachineDestination::DestinationKind::network: return BackupMedium::network;
    // An unknown kind is shown as external.
    case TimeMachineDestination::DestinationKind::external:
    case TimeMachineDestination::DestinationKind::unknown: break;
    }
    return BackupMedium::external;
}

} // namespace

BackupEntry backupEntry(const TimeMachineDestination& d, const FileSystemReader& fileSystem)
{
    BackupEntry e;
    // An id that isn't UUID text gets a new UUID on each call, so such an entry can't be
    // recognised by its id later.
    e.id = uuidFromText(d.id).value_or(newUuid());
    e.type = BackupType::timeMachine;
    e.name = d.name;
    if (d.mountPoint) {
        e.destinationURL = d.mountPoint;
    } else if (d.networkURL) {
        QUrl url = *d.networkURL;
        // Cleared here as well, because a destination may come from from_json, which takes the
        // address as it stands.
        url.setPassword(QString());
        e.destinationURL = url;
    }
    e.size = d.diskUsed;
    e.versionCount = 0;
    e.lastModified = d.latestBackupDate;
    e.oldestEntry = d.oldestBackupDate;
    e.medium = mediumOf(d.kind);
    if (d.mountPoint) {
        const QString path = d.mountPoint->toLocalFile();
        // A given reader replaces the system's lookup entirely; when it returns nothing, there is
        // no second try.
        if (fileSystem) {
            e.filesystem = fileSystem(path);
        } else if (const auto values = VolumeProbe::system().resourceValues(path)) {
            e.filesystem = values->volumeTypeName;
        }
    }
    e.isConnected = d.isConnected;
    e.availability = availabilityOf(d);
    QMap<QString, BackupEvidence> evidence;
    evidence.insert(QLatin1String(BackupEvidence::kDestination),
                    {BackupEvidenceQuality::authoritative, BackupEvidenceSource::systemConfiguration, std::nullopt});
    // A size of 0 is also what a missing count reads as, so only a positive one is called
    // authoritative.
    evidence.insert(QLatin1String(BackupEvidence::kSize),
                    d.diskUsed > 0
                        ? BackupEvidence{BackupEvidenceQuality::authoritative, BackupEvidenceSource::systemConfiguration,
                                         std::nullopt}
                        : BackupEvidence{BackupEvidenceQuality::unavailable, BackupEvidenceSource::systemConfiguration,
                                         BackupUnavailableReason::notRequested});
    e.evidence = evidence;
    return e;
}

} // namespace drovenkel::TimeMachineBackupScanner
