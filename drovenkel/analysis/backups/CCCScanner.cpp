/*
 * Looks for a SafetyNet folder at the top of the candidate volumes and turns hits into backup
 * entries. scan() first settles whether the volumes folder is there, then walks the candidates
 * until a stop is requested, and readSafetyNet() builds an entry from the volume's values. The
 * contents of the SafetyNet folder are not read, so an entry tells where a backup lies but not how
 * large or how old it is.
 */
#include "analysis/backups/CCCScanner.h"
#include "core/StandardizedPath.h"
#include "platform/UuidText.h"

#include <QFileInfo>

namespace drovenkel {

CCCScanner::CCCScanner(Environment environment) : m_environment(std::move(environment)) {}

BackupScanReport CCCScanner::scan(std::stop_token stop) const
{
    BackupScanReport report;
    const auto source = QLatin1String(BackupSourceState::kCarbonCopyCloner);
    // An empty volumesFolder skips this check, since there is then no folder whose absence could
    // be reported.
    if (!m_environment.volumesFolder.isEmpty() && !QFileInfo::exists(m_environment.volumesFolder)) {
        report.sources.push_back({source, SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"),
                                                                         m_environment.volumesFolder)});
        return report;
    }
    for (const QString& volume : m_environment.candidateVolumes) {
        if (stop.stop_requested())
            break;
        if (!QFileInfo::exists(volume + QStringLiteral("/CCC SafetyNet")))
            continue;
        if (auto e = readSafetyNet(volume))
            report.entries.push_back(std::move(*e));
    }
    report.sources.push_back({source, SourceStatus::available()});
    return report;
}

// This method does not look for the SafetyNet folder itself; scan() has done so before the call.
std::optional<BackupEntry> CCCScanner::readSafetyNet(const QString& volume) const
{
    const auto values = m_environment.volumeValues ? m_environment.volumeValues(volume)
                                                   : BackupVolumes::systemReader()(volume);
    if (!values)
        return std::nullopt;
    BackupEntry e;
    e.id = newUuid();
    e.type = BackupType::carbonCopyCloner;
    // The slash goes first because fileName() of "/Volumes/Disk/" is empty. For "/" the component
    // stays empty, and the path itself becomes the fallback name.
    const QString lastComponent = QFileInfo(withoutTrailingSlash(volume)).fileName();
    e.name = values->volumeName.value_or(lastComponent.isEmpty() ? volume : lastComponent);
    e.destinationURL = QUrl::fromLocalFile(volume);
    e.medium = BackupVolumes::medium(values, BackupMedium::external);
    e.filesystem = values->volumeTypeName;
    e.isConnected = true;
    e.availability = BackupAvailability::available;
    e.evidence = QMap<QString, BackupEvidence>{
        {QLatin1String(BackupEvidence::kDestination),
         {BackupEvidenceQuality::observed, BackupEvidenceSource::destinationMetadata, std::nullopt}},
        {QLatin1String(BackupEvidence::kSize),
         {BackupEvidenceQuality::unavailable, BackupEvidenceSource::backupMetadata,
          BackupUnavailableReason::unsupportedVersion}}};
    return e;
}

} // namespace drovenkel
