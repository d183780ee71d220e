/*
 * Turns a folder of property-list settings files into backup entries, one for each file that names
 * a destination. The constructor settles the folder once; scan checks for the app, lists the
 * folder and hands each file with a fitting suffix to readScheduledCopy. Every way out of scan
 * adds one source state to the report, so a caller can tell a missing app or folder from a folder
 * that holds no copies. A settings file that can't be used is left out without failing the scan.
 */
#include "analysis/backups/SuperDuperScanner.h"

#include "core/StandardizedPath.h"
#include "analysis/backups/BackupFolderListing.h"
#include "platform/PropertyListReader.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFileInfo>

namespace drovenkel {

namespace {

// The spaced key is asked first, so it wins when a file holds both spellings.
std::optional<QString> text(const PropertyListValue& settings, const char* spaced, const char* camel)
{
    if (auto v = settings.string(QLatin1String(spaced)))
        return v;
    return settings.string(QLatin1String(camel));
}

std::optional<Date> date(const PropertyListValue& settings, const char* spaced, const char* camel)
{
    if (auto v = settings.date(QLatin1String(spaced)))
        return v;
    return settings.date(QLatin1String(camel));
}

} // namespace

SuperDuperScanner::SuperDuperScanner() : SuperDuperScanner(Environment{}) {}

SuperDuperScanner::SuperDuperScanner(Environment environment) : m_environment(std::move(environment))
{
    // An empty home means the user's own. A folder given in the environment wins over the one
    // built from the home; with home /Users/a and none given, the folder is
    // /Users/a/Library/Application Support/SuperDuper!/Scheduled Copies.
    const QString home = m_environment.homeDirectory.isEmpty() ? QDir::homePath() : m_environment.homeDirectory;
    m_scheduledDirectory = m_environment.scheduledDirectory.value_or(
        home + QStringLiteral("/Library/Application Support/SuperDuper!/Scheduled Copies"));
}

BackupScanReport SuperDuperScanner::scan(std::stop_token stop) const
{
    BackupScanReport report;
    const auto source = QLatin1String(BackupSourceState::kSuperDuper);
    // Checked before the folder, so settings left behind by a removed app give no entries while
    // requiresInstalledApp is set.
    if (m_environment.requiresInstalledApp && !QFileInfo::exists(m_environment.appPath)) {
        report.sources.push_back({source, SourceStatus::toolMissing(QStringLiteral("source.reason.toolMissing"),
                                                                     QStringLiteral("SuperDuper!"))});
        return report;
    }
    const auto items = BackupFolderListing::list(m_scheduledDirectory, BackupFolderListing::Hidden::include,
                                                 m_environment.access);
    // A failed listing alone doesn't say why: a folder that exists is reported as denied, an
    // absent one as not on this system.
    if (!items) {
        report.sources.push_back(
            {source, QFileInfo::exists(m_scheduledDirectory)
                         ? SourceStatus::accessDenied(QStringLiteral("source.reason.folderUnreadable"), m_scheduledDirectory)
                         : SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"), m_scheduledDirectory)});
        return report;
    }
    for (const auto& item : *items) {
        if (stop.stop_requested())
            break;
        // The suffix is the part after the last dot and the comparison minds case: "Daily.sdsp" is
        // read, "Daily.SDSP" is passed over.
        const QString extension = QFileInfo(item.name).suffix();
        if (extension != QLatin1String("sdsp") && extension != QLatin1String("plist"))
            continue;
        if (auto e = readScheduledCopy(m_scheduledDirectory + QLatin1Char('/') + item.name))
            report.entries.push_back(std::move(*e));
    }
    report.sources.push_back({source, SourceStatus::available()});
    return report;
}

std::optional<BackupEntry> SuperDuperScanner::readScheduledCopy(const QString& settingsPath) const
{
    PropertyListReader::Limits limits;
    limits.maxBytes = kSettingsCap;
    const auto parsed = PropertyListReader::readFile(settingsPath, limits);
    if (!parsed.ok() || !parsed.value->isDictionary())
        return std::nullopt;
    const PropertyListValue& settings = *parsed.value;
    // The destination is the one key an entry can't do without; source, task name and date may be
    // missing.
    const auto destination = text(settings, "Destination Path", "destinationPath");
    if (!destination)
        return std::nullopt;
    const auto sourcePath = text(settings, "Source Path", "sourcePath");
    const auto taskName = text(settings, "Task Name", "taskName");

    const bool exists = QFileInfo::exists(*destination);
    // Stays empty for an offline destination, so the medium is then decided without volume values.
    std::optional<VolumeResourceValues> values;
    if (exists)
        values = m_environment.volumeValues ? m_environment.volumeValues(*destination)
                                            : BackupVolumes::systemReader()(*destination);
    BackupEntry e;
    e.id = newUuid();
    e.type = BackupType::superDuper;
    // "/Volumes/Backup/" is named "Backup", as "/Volumes/Backup" is.
    e.name = taskName.value_or(QFileInfo(withoutTrailingSlash(*destination)).fileName());
    if (sourcePath)
        e.sourceURL = QUrl::fromLocalFile(*sourcePath);
    e.destinationURL = QUrl::fromLocalFile(*destination);
    e.lastModified = date(settings, "Last Successful Copy", "lastSuccessfulCopy");
    e.medium = BackupVolumes::copyDestinationMedium(values);
    e.isConnected = exists;
    e.availability = exists ? BackupAvailability::available : BackupAvailability::offline;
    // The destination comes straight from the settings file. The size is marked as not requested
    // because nothing here measures it.
    e.evidence = QMap<QString, BackupEvidence>{
        {QLatin1String(BackupEvidence::kDestination),
         {BackupEvidenceQuality::authoritative, BackupEvidenceSource::providerConfiguration, std::nullopt}},
        {QLatin1String(BackupEvidence::kSize),
         {BackupEvidenceQuality::unavailable, BackupEvidenceSource::destinationMetadata,
          BackupUnavailableReason::notRequested}}};
    return e;
}

} // namespace drovenkel
