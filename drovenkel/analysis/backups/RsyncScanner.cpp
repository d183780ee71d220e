/*
 * Gathers rsync-style backups from two independent places and joins their entries and source
 * states into one report. The rsnapshot half starts from the configuration file, takes the
 * snapshot root from its text, and then counts, dates and measures the snapshots there. The
 * rdiff-backup half lists the search folders, recognises a repository by its "rdiff-backup-data"
 * folder and dates it by the marker files inside. Both get their sizes from measure(), whose walk
 * is bounded by an entry budget and the stop token, and the size evidence records whether a figure
 * was obtained.
 */
#include "analysis/backups/RsyncScanner.h"

#include "analysis/backups/BackupFolderListing.h"
#include "platform/CappedFileReader.h"
#include "platform/UserFileOpen.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

#include <dirent.h>
#include <set>
#include <sys/stat.h>

namespace drovenkel {

namespace {

// Strips spaces and tabs at both ends but leaves inner ones, so a path such as "/Volumes/My Disk"
// survives. A string of blanks alone becomes empty, because the second loop stops at begin.
QString trimFieldBlanks(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(s[begin]))
        ++begin;
    while (end > begin && blank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

QUrl fileURL(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

// Space on disk below `root`, each hard-linked file once (rsnapshot links unchanged files
// between its snapshots). Gives up past `budget` entries or on a stop: a huge tree is not
// worth a long wait, and an unfinished sum would understate the backup.
std::optional<qint64> measureOnce(const QByteArray& root, qint64 budget, const std::stop_token& stop)
{
    // Device and inode together name a file, as inode numbers repeat across devices.
    std::set<std::pair<dev_t, ino_t>> seen;
    std::vector<QByteArray> pending{root};
    qint64 total = 0;
    qint64 entries = 0;
    // An explicit stack replaces recursion, so a deep tree costs no call stack and one directory
    // stream is open at a time.
    while (!pending.empty()) {
        if (stop.stop_requested())
            return std::nullopt;
        const QByteArray dir = pending.back();
        pending.pop_back();
        DIR* d = UserFileOpen::openDirectoryStream(dir.constData());
        if (!d)
            continue;
        while (const dirent* e = ::readdir(d)) {
            if (qstrcmp(e->d_name, ".") == 0 || qstrcmp(e->d_name, "..") == 0)
                continue;
            // Each name counts, further hard links included, so the budget limits the work and not
            // the number of distinct files. With a budget of 500000 the 500000th entry is still
            // accepted and the next one ends the walk.
            if (++entries > budget) {
                ::closedir(d);
                return std::nullopt;
            }
            const QByteArray path = dir + '/' + e->d_name;
            struct stat st;
            // lstat() describes a symbolic link itself, so a link to a folder is not queued and
            // cannot lead the walk out of the tree or in a circle.
            if (::lstat(path.constData(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
                pending.push_back(path);
            // st_blocks counts units of 512 bytes, so a file with 8 blocks adds 4096 whatever its
            // length. A file linked into both daily.0 and daily.1 adds this once.
            if (seen.insert({st.st_dev, st.st_ino}).second)
                total += qint64(st.st_blocks) * 512;
        }
        ::closedir(d);
    }
    return total;
}

} // namespace

RsyncScanner::RsyncFacts RsyncScanner::rsnapshotFacts(const QString& root, std::stop_token stop)
{
    // Matches "daily.0" and "alpha.12" but not ".sync" or "daily.0.old". hasRsnapshotSnapshot()
    // holds the same pattern; the two must change together, or the availability and the version
    // count of an entry would disagree.
    static const QRegularExpression snapshot(QStringLiteral("^[A-Za-z0-9_-]+\\.[0-9]+$"));
    RsyncFacts facts;
    const QFileInfoList folders = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& f : folders) {
        if (!snapshot.match(f.fileName()).hasMatch())
            continue;
        // Counted before the date check, so a folder without a valid date is still a version but
        // sets neither newest nor oldest.
        ++facts.versions;
        const QDateTime modified = f.lastModified();
        if (!modified.isValid())
            continue;
        const Date date = Date::fromSecondsSince1970(double(modified.toMSecsSinceEpoch()) / 1000.0);
        // The first dated folder sets both ends, so a single snapshot has the same newest and
        // oldest date.
        if (!facts.newest || facts.newest->secondsSinceReferenceDate() < date.secondsSinceReferenceDate())
            facts.newest = date;
        if (!facts.oldest || facts.oldest->secondsSinceReferenceDate() > date.secondsSinceReferenceDate())
            facts.oldest = date;
    }
    // The root is measured in one walk, not snapshot by snapshot, since links shared between
    // snapshots must meet in one set of seen files. Without a snapshot the walk is skipped and the
    // size stays absent.
    if (facts.versions > 0)
        facts.size = measure(root, std::move(stop));
    return facts;
}

std::optional<qint64> RsyncScanner::measure(const QString& root, std::stop_token stop)
{
    return measureOnce(QFile::encodeName(root), kMeasureBudget, stop);
}

namespace {

// The size evidence of a measured backup: observed, or why there is no figure.
BackupEvidence sizeEvidence(bool measured)
{
    if (measured)
        return {BackupEvidenceQuality::observed, BackupEvidenceSource::fileSystemMetadata, std::nullopt};
    // The timeout reason covers both ways in which measure() gives no figure, the spent budget and
    // a stop.
    return {BackupEvidenceQuality::unavailable, BackupEvidenceSource::fileSystemMetadata, BackupUnavailableReason::timeout};
}

} // namespace

RsyncScanner::RsyncScanner(Environment environment) : m_environment(std::move(environment)) {}

std::optional<VolumeResourceValues> RsyncScanner::volumeValues(const QString& path) const
{
    return m_environment.volumeValues ? m_environment.volumeValues(path) : BackupVolumes::systemReader()(path);
}

BackupScanReport RsyncScanner::scan(std::stop_token stop) const
{
    // The token is copied for the first half and moved into the second, so one stop request
    // reaches both.
    BackupScanReport report = scanRsnapshot(stop);
    BackupScanReport rdiff = scanRdiffBackups(std::move(stop));
    report.entries.insert(report.entries.end(), rdiff.entries.begin(), rdiff.entries.end());
    report.sources.insert(report.sources.end(), rdiff.sources.begin(), rdiff.sources.end());
    return report;
}

std::optional<QString> RsyncScanner::snapshotRoot(const QString& configText)
{
    for (const QString& raw : configText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Trimming comes first, so a key followed by blanks alone loses its tab and is passed over
        // below, as is a key parted from its value by spaces. Two tabs before "/backups/" still
        // give "/backups/", because the value is trimmed again.
        const QString line = trimFieldBlanks(raw);
        // A line that is commented out begins with its comment sign and so does not match.
        if (!line.startsWith(QLatin1String("snapshot_root")))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        const QString value = trimFieldBlanks(line.mid(tab + 1));
        return value;
    }
    return std::nullopt;
}

bool RsyncScanner::hasRsnapshotSnapshot(const QString& root)
{
    static const QRegularExpression snapshot(QStringLiteral("^[A-Za-z0-9_-]+\\.[0-9]+$"));
    const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    return std::any_of(folders.begin(), folders.end(),
                       [](const QString& name) { return snapshot.match(name).hasMatch(); });
}

BackupScanReport RsyncScanner::scanRsnapshot(std::stop_token stop) const
{
    BackupScanReport report;
    const QString configPath = m_environment.rsnapshotConfigPath;
    const FileReadResult file = CappedFileReader::read(configPath, kConfigCap);
    if (!file.ok()) {
        SourceStatus status;
        // A missing configuration is taken to mean that the tool is not there, which is kept apart
        // from a file that exists but cannot be read.
        if (*file.error == FileReadError::notFound)
            status = SourceStatus::toolMissing(QStringLiteral("source.reason.fileMissing"), configPath);
        else if (*file.error == FileReadError::accessDenied)
            status = SourceStatus::accessDenied(QStringLiteral("source.reason.fileUnreadable"), configPath);
        else
            status = SourceStatus::failed(QStringLiteral("source.reason.fileUnreadable"), configPath);
        report.sources.push_back({QLatin1String(BackupSourceState::kRsnapshot), status});
        return report;
    }
    // Bytes that are not valid UTF-8 become replacement characters, so a stray byte in a comment
    // does not stop the search for the root.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(file.data);
    const auto root = snapshotRoot(text);
    if (!root || root->isEmpty()) {
        report.sources.push_back({QLatin1String(BackupSourceState::kRsnapshot),
                                  SourceStatus::failed(QStringLiteral("backup.reason.noSnapshotRoot"), configPath)});
        return report;
    }
    // This state speaks for the configuration and not for the root: with a missing root the source
    // is still available, and the entry says offline.
    report.sources.push_back({QLatin1String(BackupSourceState::kRsnapshot), SourceStatus::available()});

    const bool exists = QFileInfo::exists(*root);
    BackupEntry e;
    e.id = newUuid();
    e.type = BackupType::rsync;
    e.name = QStringLiteral("rsnapshot");
    e.destinationURL = fileURL(*root);
    // The root may sit on the system disk as well as on a removable or network one.
    e.medium = BackupVolumes::medium(exists ? volumeValues(*root) : std::nullopt, BackupMedium::external);
    e.isConnected = exists;
    // There are three outcomes: a missing root is offline, a root with snapshots is available, and
    // an existing root without any is changed to notPresent below.
    e.availability = exists ? BackupAvailability::available : BackupAvailability::offline;
    // A root without a snapshot folder ("daily.0", "alpha.3", …) holds no backup yet.
    if (exists && !hasRsnapshotSnapshot(*root))
        e.availability = BackupAvailability::notPresent;
    e.evidence = QMap<QString, BackupEvidence>{
        {QLatin1String(BackupEvidence::kDestination),
         {BackupEvidenceQuality::authoritative, BackupEvidenceSource::providerConfiguration, std::nullopt}}};
    if (exists) {
        const RsyncFacts facts = rsnapshotFacts(*root, stop);
        e.versionCount = facts.versions;
        e.lastModified = facts.newest;
        e.oldestEntry = facts.oldest;
        if (facts.size)
            e.size = *facts.size;
        // The evidence map was filled above, so it can be dereferenced here. With no versions
        // nothing was measured, and the entry carries no size evidence instead of an unavailable
        // one.
        if (facts.versions > 0)
            (*e.evidence)[QLatin1String(BackupEvidence::kSize)] = sizeEvidence(facts.size.has_value());
    }
    report.entries.push_back(std::move(e));
    return report;
}

BackupScanReport RsyncScanner::scanRdiffBackups(std::stop_token stop) const
{
    BackupScanReport report;
    bool anyListed = false;
    QStringList unreadable;
    for (const QString& folder : m_environment.rdiffSearchDirectories) {
        if (stop.stop_requested())
            break;
        const auto items = BackupFolderListing::list(folder, BackupFolderListing::Hidden::include, m_environment.access);
        if (!items) {
            // A search folder that does not exist is passed over; one that exists but cannot be
            // listed is named in the status.
            if (QFileInfo::exists(folder))
                unreadable.push_back(folder);
            continue;
        }
        anyListed = true;
        for (const auto& item : *items) {
            const QString repository = folder + QLatin1Char('/') + item.name;
            // A plain file in the search folder drops out here too, as nothing can lie below it.
            if (!QFileInfo::exists(repository + QStringLiteral("/rdiff-backup-data")))
                continue;
            const RdiffFacts facts = rdiffRepositoryFacts(repository);
            const auto values = volumeValues(repository);
            const bool exists = QFileInfo::exists(repository);
            BackupEntry e;
            e.id = newUuid();
            e.type = BackupType::rsync;
            e.name = item.name;
            e.destinationURL = fileURL(repository);
            e.lastModified = facts.lastBackup;
            e.medium = BackupVolumes::medium(values, BackupMedium::external);
            if (values)
                e.filesystem = values->volumeTypeName;
            e.isConnected = exists;
            e.availability = exists ? BackupAvailability::available : BackupAvailability::offline;
            // The mirror and its increments, as an rsnapshot root is measured.
            const auto size = exists ? measure(repository, stop) : std::nullopt;
            // Zero can stand for an unmeasured repository; the size evidence set next tells the
            // two cases apart.
            e.size = size.value_or(0);
            e.evidence = QMap<QString, BackupEvidence>{{QLatin1String(BackupEvidence::kSize), sizeEvidence(size.has_value())}};
            report.entries.push_back(std::move(e));
        }
    }
    SourceStatus status = SourceStatus::available();
    // One unreadable folder decides the status even when others were listed, and the entries found
    // in those are still returned. The last case is reached when no folder was listed and none was
    // unreadable, as with an empty search list.
    if (!unreadable.isEmpty())
        status = SourceStatus::accessDenied(QStringLiteral("source.reason.folderUnreadable"),
                                            unreadable.join(QStringLiteral(", ")));
    else if (!anyListed)
        status = SourceStatus::notOnThisSystem(QStringLiteral("backup.reason.noSearchFolders"));
    report.sources.push_back({QLatin1String(BackupSourceState::kRdiffBackup), status});
    return report;
}

std::optional<Date> RsyncScanner::currentMirrorTime(const QString& fileName)
{
    // Each separator may be a colon or a dash. The captures leave the separators of the time out,
    // so that it can be put together again with colons.
    static const QRegularExpression pattern(QStringLiteral(
        "^current_mirror\\.(\\d{4}-\\d{2}-\\d{2})T(\\d{2})[:-](\\d{2})[:-](\\d{2})(Z|[+-]\\d{2}[:-]\\d{2})\\.data$"));
    const auto m = pattern.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    QString zone = m.captured(5);
    // Six characters mean a numeric offset with its separator at index 3, so "+02-00" becomes
    // "+02:00". The sign at index 0 is left alone, and "Z" has one character.
    if (zone.size() == 6)
        zone[3] = QLatin1Char(':');
    // The name "current_mirror.2026-12-12T14-42-31+01-00.data" gives "2026-12-12T14:42:31+01:00"
    // here.
    return Date::fromIso8601(QStringLiteral("%1T%2:%3:%4%5")
                                 .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4), zone));
}

RsyncScanner::RdiffFacts RsyncScanner::rdiffRepositoryFacts(const QString& repositoryPath) const
{
    RdiffFacts facts;
    const auto items = BackupFolderListing::list(repositoryPath + QStringLiteral("/rdiff-backup-data"),
                                                 BackupFolderListing::Hidden::include, m_environment.access);
    // Without a listing the date stays absent, and the caller still reports the repository.
    if (!items)
        return facts;
    for (const auto& item : *items) {
        if (item.isDirectory)
            continue;
        const auto time = currentMirrorTime(item.name);
        // Keeps the earliest time: of two markers for 14:42 and 18:00 on one day, 14:42 stays, in
        // whatever order they are listed. Names that are not markers give no time and are ignored.
        if (time && (!facts.lastBackup || *time < *facts.lastBackup))
            facts.lastBackup = time;
    }
    return facts;
}

} // namespace drovenkel
