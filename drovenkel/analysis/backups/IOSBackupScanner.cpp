/*
 * Measures the folders inside the device-backup folder and describes each from its Info.plist.
 * scan() first sorts out the cases without a list: access not allowed and a missing folder return
 * a status, a folder that cannot be listed throws. Each folder that can be measured and takes up
 * space is then read through readBackup() and given a captured file identity, and the list is
 * sorted at the end. Cancellation discards whatever was gathered, whereas a folder that cannot be
 * measured changes only the status.
 */
#include "analysis/backups/IOSBackupScanner.h"

#include "analysis/backups/BackupFolderListing.h"
#include "core/CancellationError.h"
#include "core/OnDemandAnalysisError.h"
#include "platform/DiagnosticLog.h"
#include "platform/DirectorySize.h"
#include "platform/PropertyListReader.h"
#include "platform/ExpectedFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace drovenkel {

IOSBackupScanner::IOSBackupScanner() : IOSBackupScanner(Environment{}) {}

IOSBackupScanner::IOSBackupScanner(Environment environment) : m_environment(std::move(environment))
{
    // With an empty home, backupFolder() would point at a Library folder directly below the root.
    if (m_environment.homeDirectory.isEmpty())
        m_environment.homeDirectory = QDir::homePath();
}

QString IOSBackupScanner::backupFolder() const
{
    return m_environment.homeDirectory + QStringLiteral("/Library/Application Support/MobileSync/Backup");
}

IOSBackupScanResult IOSBackupScanner::scan(std::stop_token stop) const
{
    IOSBackupScanResult result;
    const QString folder = backupFolder();
    // Checked before the first file system call, so a refused scan does not touch the Library
    // folder.
    if (!m_environment.isLibraryAccessAllowed) {
        result.status = SourceStatus::accessDenied(QStringLiteral("backup.reason.libraryAccessNotAllowed"));
        return result;
    }
    // Tested ahead of the listing, because a failed listing further down is taken as denied
    // access.
    if (!QFileInfo::exists(folder)) {
        result.status = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"), folder);
        return result;
    }
    const auto items = BackupFolderListing::list(folder, BackupFolderListing::Hidden::skip, m_environment.access);
    if (!items)
        throw OnDemandAnalysisError::accessDenied();

    qint64 skipped = 0;
    for (const auto& item : *items) {
        if (stop.stop_requested())
            throw CancellationError();
        if (!item.isDirectory)
            continue;
        const QString path = folder + QLatin1Char('/') + item.name;
        DirectoryMeasurement::Options options;
        options.access = m_environment.access;
        options.parallel = false;
        options.stop = stop;
        const DirectoryMeasurement m = DirectoryMeasurement::measure(path, options);
        // Comes before the check for unreadable folders, so a measurement cut short is not counted
        // as a skipped backup.
        if (m.cancelled || stop.stop_requested())
            throw CancellationError();
        if (!m.rootListed || m.unreadableFolders > 0) {
            // One backup that cannot be measured costs only that backup, never the list.
            ++skipped;
            DiagnosticLog::shared().warning(QStringLiteral("iOS-Backup konnte nicht vollständig gelesen werden"),
                                            QLatin1String(kComponent),
                                            {{QStringLiteral("ordner"), item.name},
                                             {QStringLiteral("unlesbare_ordner"), QString::number(m.unreadableFolders)}});
            continue;
        }
        // A folder without allocated space gives no entry and does not count as skipped.
        if (m.allocatedBytes <= 0)
            continue;
        const BackupInfo info = readBackup(path);
        result.entries.emplace_back(QUrl::fromLocalFile(path), info.deviceName, info.lastBackupDate, m.allocatedBytes,
                                    info.productVersion, info.productType);
        result.entries.back().identity = ExpectedFile::capture(QFile::encodeName(path));
    }
    // The stable sort keeps backups of equal size in the order of the listing.
    std::stable_sort(result.entries.begin(), result.entries.end(),
                     [](const IOSBackupEntry& a, const IOSBackupEntry& b) { return a.size > b.size; });
    // The measured backups are still returned with this status: with 2 of 5 folders skipped, the
    // list holds up to 3 entries and the detail is "2".
    if (skipped > 0)
        result.status = SourceStatus::failed(QStringLiteral("backup.reason.iosBackupsSkipped"), QString::number(skipped));
    return result;
}

IOSBackupScanner::BackupInfo IOSBackupScanner::readBackup(const QString& backupPath)
{
    BackupInfo info;
    // Set first, so the early return below and a missing "Device Name" both leave the folder's
    // name in place.
    info.deviceName = QFileInfo(backupPath).fileName();
    PropertyListReader::Limits limits;
    limits.maxBytes = kInfoCap;
    const auto parsed = PropertyListReader::readFile(backupPath + QStringLiteral("/Info.plist"), limits);
    if (!parsed.ok() || !parsed.value->isDictionary())
        return info;
    const PropertyListValue& root = *parsed.value;
    if (const auto name = root.string(QStringLiteral("Device Name")))
        info.deviceName = *name;
    // These three fields stand alone: one that is missing stays absent and does not affect the
    // others.
    info.lastBackupDate = root.date(QStringLiteral("Last Backup Date"));
    info.productVersion = root.string(QStringLiteral("Product Version"));
    info.productType = root.string(QStringLiteral("Product Type"));
    return info;
}

} // namespace drovenkel
