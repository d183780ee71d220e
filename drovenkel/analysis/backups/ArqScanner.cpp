/*
 * Reports the folders in Arq's support directory as backup entries. scan checks in turn that the
 * directory exists, that the application is installed and that the directory can be read; the
 * first check that fails ends it with a matching status and no entries. Each path through scan
 * adds exactly one source state.
 */
#include "analysis/backups/ArqScanner.h"

#include "analysis/backups/BackupFolderListing.h"
#include "platform/DiagnosticLog.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace drovenkel {

ArqScanner::ArqScanner() : ArqScanner(Environment{}) {}

ArqScanner::ArqScanner(Environment environment) : m_access(environment.access)
{
    // Both defaults below build on this home folder; a value given in the environment replaces its
    // default completely, even an empty list of application paths.
    const QString home = environment.homeDirectory.isEmpty() ? QDir::homePath() : environment.homeDirectory;
    m_supportDirectory = environment.supportDirectory.value_or(home + QStringLiteral("/Library/Application Support/Arq"));
    m_appPaths = environment.appPaths.value_or(std::vector<QString>{
        QStringLiteral("/Applications/Arq.app"), QStringLiteral("/Applications/Arq Backup.app"),
        home + QStringLiteral("/Applications/Arq.app")});
}

BackupScanReport ArqScanner::scan(std::stop_token) const
{
    BackupScanReport report;
    const auto source = QLatin1String(BackupSourceState::kArq);
    if (!QFileInfo::exists(m_supportDirectory)) {
        report.sources.push_back(
            {source, SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"), m_supportDirectory)});
        return report;
    }
    // One existing path is enough. A support directory left behind without the application is
    // reported as toolMissing, not as absent.
    const bool installed = std::any_of(m_appPaths.begin(), m_appPaths.end(),
                                       [](const QString& p) { return QFileInfo::exists(p); });
    if (!installed) {
        report.sources.push_back({source, SourceStatus::toolMissing(QStringLiteral("source.reason.toolMissing"),
                                                                     QStringLiteral("Arq"))});
        return report;
    }
    // An empty optional means the listing failed; an empty list is a success and ends as available
    // without entries.
    const auto items = BackupFolderListing::list(m_supportDirectory, BackupFolderListing::Hidden::skip, m_access);
    if (!items) {
        // The log receives a fixed path without the home folder, while the report carries the full
        // one.
        DiagnosticLog::shared().warning(QStringLiteral("ArqScanner: Konnte Arq-Verzeichnis nicht lesen"),
                                        QLatin1String(kComponent),
                                        {{QStringLiteral("pfad"), QStringLiteral("Library/Application Support/Arq")}});
        report.sources.push_back(
            {source, SourceStatus::accessDenied(QStringLiteral("source.reason.folderUnreadable"), m_supportDirectory)});
        return report;
    }
    for (const auto& item : *items) {
        if (!item.isDirectory)
            continue;
        BackupEntry e;
        // A new id is made on each scan, so ids cannot be used to recognise an entry from an
        // earlier scan.
        e.id = newUuid();
        e.type = BackupType::arq;
        e.name = QStringLiteral("Arq \u2013 ") + item.name;
        e.medium = BackupMedium::local;
        e.isConnected = false;
        // A folder's presence says nothing about where its backup lies or whether it is complete,
        // so the entry is marked incomplete and its destination evidence unavailable.
        e.availability = BackupAvailability::incomplete;
        e.evidence = QMap<QString, BackupEvidence>{
            {QLatin1String(BackupEvidence::kDestination),
             {BackupEvidenceQuality::unavailable, BackupEvidenceSource::providerConfiguration,
              BackupUnavailableReason::unsupportedVersion}}};
        report.entries.push_back(std::move(e));
    }
    report.sources.push_back({source, SourceStatus::available()});
    return report;
}

} // namespace drovenkel
