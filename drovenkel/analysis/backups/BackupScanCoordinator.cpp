/*
 * Runs each backup scanner on its own detached thread and gathers the reports into one. A scanner
 * and the waiting side meet in a shared Run: the thread stores its report there and signals, and
 * scanAll waits for the runs in list order under one common deadline. Late scanners yield a
 * timed-out source, throwing ones a failed source. The collected entries then pass through
 * mergeBackupEntries, which removes duplicates by mergeKey and sorts by name. makeDefault chooses
 * the scanners and the folders they search.
 */
#include "analysis/backups/BackupScanCoordinator.h"

#include "analysis/backups/ArqScanner.h"
#include "analysis/backups/BackupFolderListing.h"
#include "analysis/backups/CCCScanner.h"
#include "analysis/backups/RsyncScanner.h"
#include "analysis/backups/SuperDuperScanner.h"
#include "platform/DiagnosticLog.h"
#include "platform/ThreadStart.h"
#include "platform/VolumeProbe.h"

#include <QCollator>
#include <QDir>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace drovenkel {

namespace {

// One scanner's run; shared with its thread, which may outlive the coordinator's wait.
struct Run {
    // Guards done and report; the stop source does its own locking and is used without it.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    BackupScanReport report;
    // One source per run, so that a late scanner can be stopped without touching the others.
    std::stop_source stop;
};

// The file browser's order: letters without regard to case, runs of digits by their value
// ("Backup 2" before "Backup 10"); the collator breaks what is left equal.
int compareNames(const QString& a, const QString& b, const QCollator& collator)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            qsizetype si = i, sj = j;
            // Skips leading zeros but keeps the last digit, so "000" is compared as "0".
            while (si + 1 < ei && a[si].digitValue() == 0)
                ++si;
            while (sj + 1 < ej && b[sj].digitValue() == 0)
                ++sj;
            // Without leading zeros the longer run is the larger number. For "007" and "12" that
            // is 1 digit against 2, so 7 comes first. Nothing is converted to an integer, so long
            // runs cannot overflow.
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (qsizetype k = 0; k < ei - si; ++k)
                if (a[si + k].digitValue() != b[sj + k].digitValue())
                    return a[si + k].digitValue() < b[sj + k].digitValue() ? -1 : 1;
            // Equal numbers are passed over whole, even when their lengths differ: "Disk 01" and
            // "Disk 1" end up equal.
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded();
        const QChar cb = b[j].toCaseFolded();
        if (ca != cb) {
            const int c = collator.compare(QString(ca), QString(cb));
            if (c != 0)
                return c;
            // The collator may call two different characters equal; their code order then decides,
            // so the result stays definite.
            return ca < cb ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // One name is the beginning of the other, and the shorter comes first.
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return 0;
}

bool isRemovableOrNetworkMount(const QString& mountPoint)
{
    // The slash at the end keeps out siblings such as "/mntold"; "/mnt" itself is matched
    // separately.
    for (const char* prefix : {"/media/", "/run/media/", "/mnt/"})
        if (mountPoint.startsWith(QLatin1String(prefix)))
            return true;
    return mountPoint == QLatin1String("/mnt");
}

} // namespace

BackupScanCoordinator::BackupScanCoordinator(std::vector<std::shared_ptr<const BackupScanner>> scanners,
                                             std::chrono::milliseconds deadline)
    : m_scanners(std::move(scanners)), m_deadline(deadline)
{
}

BackupScanCoordinator BackupScanCoordinator::makeDefault()
{
    const QString volumesFolder = QStringLiteral("/Volumes");
    CCCScanner::Environment ccc;
    ccc.volumesFolder = volumesFolder;
    // If the folder cannot be listed, the candidates stay empty. Items are not filtered by
    // isDirectory, so symbolic links are passed on as well.
    if (const auto items = BackupFolderListing::list(volumesFolder, BackupFolderListing::Hidden::skip))
        for (const auto& item : *items)
            ccc.candidateVolumes.push_back(volumesFolder + QLatin1Char('/') + item.name);

    RsyncScanner::Environment rsync;
    rsync.rdiffSearchDirectories.push_back(QDir::homePath());
    // Must happen before ccc is moved into its scanner below.
    for (const QString& volume : ccc.candidateVolumes)
        rsync.rdiffSearchDirectories.push_back(volume);
    const VolumeProbe probe = VolumeProbe::system();
    for (const auto& mount : probe.mounts())
        if (isRemovableOrNetworkMount(mount.mountPoint))
            rsync.rdiffSearchDirectories.push_back(mount.mountPoint);

    // The order matters: when two named tools report the same destination, the entry of the
    // earlier scanner is kept.
    return BackupScanCoordinator({std::make_shared<CCCScanner>(std::move(ccc)), std::make_shared<SuperDuperScanner>(),
                                  std::make_shared<RsyncScanner>(std::move(rsync)), std::make_shared<ArqScanner>()});
}

BackupScanReport BackupScanCoordinator::scanAll(std::stop_token stop) const
{
    std::vector<std::shared_ptr<Run>> runs;
    runs.reserve(m_scanners.size());
    for (const auto& scanner : m_scanners) {
        auto run = std::make_shared<Run>();
        runs.push_back(run);
        // Detached: a scanner stuck on a stalled volume must not hold the analysis. Where no
        // thread can be had (a limit of processes) it runs here, before the wait.
        const auto scan = [scanner, run] {
            BackupScanReport report;
            // An exception leaving a thread function would end the whole process, so it becomes a
            // failed source without entries.
            try {
                report = scanner->scan(run->stop.get_token());
            } catch (...) {
                report.entries.clear();
                report.sources = {{scanner->sourceName(), SourceStatus::failed(QStringLiteral("backup.reason.scannerFailed"),
                                                                                scanner->sourceName())}};
            }
            std::lock_guard lock(run->mutex);
            run->report = std::move(report);
            run->done = true;
            run->finished.notify_all();
        };
        // The thread works on its own copies of the shared pointers to scanner and run, so both
        // live on after scanAll has returned.
        if (auto thread = ThreadStart::tryStart(scan)) {
            thread->detach();
        } else {
            // The callback for all runs is not set up until after this loop, so a scan running
            // here needs its own. If stop was already requested, the constructor forwards it at
            // once.
            const std::stop_callback forward(stop, [run] { run->stop.request_stop(); });
            scan();
        }
    }
    // Declared after runs, which it refers to, and so destroyed before it.
    const std::stop_callback forward(stop, [&runs] {
        for (const auto& run : runs)
            run->stop.request_stop();
    });

    // One point in time for all runs: the wait is about 30 seconds in total by default, not per
    // scanner. Scans that ran in the loop above are already done and use none of it.
    const auto deadline = std::chrono::steady_clock::now() + m_deadline;
    std::vector<BackupEntry> collected;
    BackupScanReport result;
    for (size_t i = 0; i < runs.size(); ++i) {
        Run& run = *runs[i];
        std::unique_lock lock(run.mutex);
        // The predicate is tested even when the deadline has passed, so a finished run is still
        // collected after an earlier one has used up the time.
        if (!run.finished.wait_until(lock, deadline, [&] { return run.done; })) {
            run.stop.request_stop();
            const QString source = m_scanners[i]->sourceName();
            DiagnosticLog::shared().warning(QStringLiteral("Backup-Suche hat nicht rechtzeitig geantwortet"),
                                            QLatin1String(kComponent), {{QStringLiteral("quelle"), source}});
            result.sources.push_back(
                {source, SourceStatus::timedOut(QStringLiteral("backup.reason.scannerTimedOut"), source)});
            continue;
        }
        collected.insert(collected.end(), run.report.entries.begin(), run.report.entries.end());
        result.sources.insert(result.sources.end(), run.report.sources.begin(), run.report.sources.end());
    }
    result.entries = mergeBackupEntries(collected);
    return result;
}

QString BackupScanCoordinator::mergeKey(const BackupEntry& entry)
{
    if (entry.destinationURL) {
        const QUrl& url = *entry.destinationURL;
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
        // Works on the text alone: "/Volumes/A/../B/" becomes "/Volumes/B", and symbolic links are
        // not followed.
        return QDir::cleanPath(path);
    }
    // Entries without a destination are keyed by their own id, so they do not merge with each
    // other unless the ids are equal.
    return entry.id.toString(QUuid::WithoutBraces).toUpper();
}

std::vector<BackupEntry> BackupScanCoordinator::mergeBackupEntries(const std::vector<BackupEntry>& collected)
{
    std::vector<BackupEntry> kept;
    std::unordered_map<QString, size_t> indexOf;
    for (const BackupEntry& e : collected) {
        if (e.type == BackupType::apfsSnapshot)
            continue;
        const QString key = mergeKey(e);
        const auto it = indexOf.find(key);
        if (it == indexOf.end()) {
            indexOf.emplace(key, kept.size());
            kept.push_back(e);
        } else if (kept[it->second].type == BackupType::generic && e.type != BackupType::generic) {
            // Replaced in place, so the stored index stays valid. If generic, arq and rsync
            // entries share a destination in that order, arq replaces generic and rsync is
            // dropped.
            kept[it->second] = e;
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(kept.begin(), kept.end(), [&](const BackupEntry& a, const BackupEntry& b) {
        return compareNames(a.name, b.name, collator) < 0;
    });
    return kept;
}

} // namespace drovenkel
