/*
 * Turns the results of one backup analysis into a sorted list of hints. If the check ran without a
 * Time Machine error and found nothing, a single critical hint is the whole answer. Otherwise
 * numbered rules run one after another, each adding at most one hint, and a final stable sort puts
 * the most urgent first. The small predicates at the top decide what counts as reachable, offline
 * or checked, and several rules share their outcome.
 */
#include "analysis/backups/BackupRecommendationEngine.h"

#include "core/SaturatingMath.h"
#include "platform/UuidText.h"

#include <algorithm>

namespace drovenkel::BackupRecommendationEngine {

namespace {

// The name becomes the middle of both keys: "stale" gives "backup.hint.stale.title" and, with a
// subtitle, "backup.hint.stale.subtitle".
BackupHint hint(BackupHintPriority priority, const char* name, bool withSubtitle)
{
    const QString base = QStringLiteral("backup.hint.") + QLatin1String(name);
    BackupHint h;
    h.id = newUuid();
    h.priority = priority;
    h.titleKey = base + QStringLiteral(".title");
    if (withSubtitle)
        h.subtitleKey = base + QStringLiteral(".subtitle");
    return h;
}

bool isReachable(const BackupEntry& e)
{
    // Entries without an availability are judged by isConnected alone, here and in isOffline, so
    // such an entry is always exactly one of the two.
    if (!e.availability)
        return e.isConnected;
    return *e.availability == BackupAvailability::available || *e.availability == BackupAvailability::running
           || *e.availability == BackupAvailability::preparing;
}

bool isOffline(const BackupEntry& e)
{
    if (!e.availability)
        return !e.isConnected;
    return *e.availability == BackupAvailability::offline;
}

bool isChecked(const BackupEntry& e)
{
    // An entry without an availability counts as checked, because isConnected already places it.
    return !e.availability || *e.availability != BackupAvailability::notChecked;
}

QString pathOf(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

} // namespace

bool isSlowFileSystem(const QString& name)
{
    static const QStringList names{QStringLiteral("FAT32"), QStringLiteral("MS-DOS FAT32"), QStringLiteral("ExFAT"),
                                   QStringLiteral("MS-DOS (FAT)"), QStringLiteral("MS-DOS (FAT32)")};
    return names.contains(name, Qt::CaseSensitive);
}

std::vector<BackupHint> hints(const std::vector<BackupEntry>& entries,
                              const std::vector<TimeMachineDestination>& destinations,
                              const std::vector<APFSSnapshotGroup>& snapshotGroups, const std::optional<QUrl>& scanRoot,
                              bool timeMachineChecked, bool backupCheckRan,
                              const std::optional<BackupScanError>& timeMachineError,
                              const std::optional<TMBackupStatus>& timeMachineStatus,
                              const std::optional<bool>& autoBackupEnabled, const Environment& environment)
{
    using P = BackupHintPriority;
    // Nothing found by a check that really ran: there is no backup.
    if (backupCheckRan && !timeMachineError && entries.empty()) {
        // An unset value does not equal false, so an unknown setting leads to "none" and not to
        // "tmDisabled".
        if (autoBackupEnabled == false)
            return {hint(P::critical, "tmDisabled", true)};
        return {hint(P::critical, "none", true)};
    }

    std::vector<BackupHint> out;
    // 1: the Time Machine reading itself
    if (timeMachineChecked && timeMachineError) {
        switch (*timeMachineError) {
        case BackupScanError::accessDenied: out.push_back(hint(P::warning, "fdaError", true)); break;
        case BackupScanError::timeout: out.push_back(hint(P::information, "tmTimeout", true)); break;
        // Shares the title of the timeout but carries no subtitle.
        case BackupScanError::parseFailure: out.push_back(hint(P::information, "tmTimeout", false)); break;
        }
    }
    // 2
    if (timeMachineChecked && autoBackupEnabled == false)
        out.push_back(hint(P::warning, "tmDisabled", true));
    // 3: reachability
    size_t reachable = 0, offline = 0, checked = 0;
    for (const auto& e : entries) {
        reachable += isReachable(e) ? 1 : 0;
        offline += isOffline(e) ? 1 : 0;
        checked += isChecked(e) ? 1 : 0;
    }
    // Unchecked entries do not soften the result: two offline and one notChecked give checked 2
    // and offline 2, so "allOffline". With an inaccessible entry added, checked is 3 and the
    // result is only "someOffline".
    if (checked > 0 && reachable == 0 && offline == checked)
        out.push_back(hint(P::critical, "allOffline", true));
    else if (offline > 0)
        out.push_back(hint(P::warning, "someOffline", true));
    // 4: age of the newest backup
    std::optional<Date> newest;
    for (const auto& e : entries)
        if (e.lastModified && (!newest || *e.lastModified > *newest))
            newest = e.lastModified;
    if (newest) {
        // Exactly 30 days is not yet stale, and a newest date in the future gives a negative age
        // and no hint.
        if (environment.now.secondsSince(*newest) > kStaleSeconds)
            out.push_back(hint(P::critical, "stale", true));
    } else if (!entries.empty()) {
        // There are entries, but none has a date, so their age cannot be judged.
        out.push_back(hint(P::information, "unknownDate", false));
    }
    // 5
    if (timeMachineStatus && timeMachineStatus->kind != TMBackupStatus::Kind::idle)
        out.push_back(hint(P::information, "running", true));
    // 6: Time Machine destinations only
    const bool almostFull = std::any_of(destinations.begin(), destinations.end(), [](const TimeMachineDestination& d) {
        // The capacity test also keeps the division away from zero. With a capacity of 1000, 900
        // used is exactly the limit and gives no hint, while 901 does.
        return d.diskCapacity >= 1 && d.isConnected
               && static_cast<double>(d.diskUsed) / static_cast<double>(d.diskCapacity) > kAlmostFullRatio;
    });
    if (almostFull)
        out.push_back(hint(P::warning, "almostFull", true));
    // 7: a backup on the volume of the analysed data does not survive that volume
    if (scanRoot) {
        const auto keyOf = environment.volumeKey ? environment.volumeKey : BackupVolumes::systemKeyReader();
        const auto rootKey = keyOf(pathOf(*scanRoot));
        // Without a key for the scan root there is nothing to compare with, so the rule stays
        // silent.
        if (rootKey) {
            for (const auto& e : entries) {
                // Sorted out before its volume key is asked for.
                if (!isReachable(e) || !e.destinationURL)
                    continue;
                const auto key = keyOf(pathOf(*e.destinationURL));
                if (key && *key == *rootKey) {
                    // One match is enough; further entries on the same volume would only repeat
                    // the hint.
                    out.push_back(hint(P::warning, "sameVolume", true));
                    break;
                }
            }
        }
    }
    // 8
    if (timeMachineChecked && std::none_of(entries.begin(), entries.end(), [](const BackupEntry& e) {
            return e.type == BackupType::timeMachine;
        }))
        out.push_back(hint(P::recommendation, "noTM", true));
    // 9
    if (std::any_of(entries.begin(), entries.end(),
                    [](const BackupEntry& e) { return e.filesystem && isSlowFileSystem(*e.filesystem); }))
        out.push_back(hint(P::recommendation, "slowFS", true));
    // 10
    qint64 snapshots = 0;
    // The count runs over all groups together, so two groups of 11 make 22 and exceed the limit of
    // 20 although neither does alone. The sum stops at the largest value instead of overflowing.
    for (const auto& g : snapshotGroups)
        snapshots = saturatingAdd(snapshots, static_cast<qint64>(g.snapshots.size()));
    if (snapshots > kSnapshotHighCount)
        out.push_back(hint(P::recommendation, "snapshotHigh", true));
    // 11
    if (reachable >= 2)
        out.push_back(hint(P::information, "multipleTargets", false));

    // Stability keeps the rule order within one priority: "fdaError" stays ahead of "someOffline",
    // both warnings, while a later critical "stale" moves in front of them.
    std::stable_sort(out.begin(), out.end(), [](const BackupHint& a, const BackupHint& b) {
        return static_cast<int>(a.priority) < static_cast<int>(b.priority);
    });
    return out;
}

} // namespace drovenkel::BackupRecommendationEngine
