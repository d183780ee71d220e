/*
 * Pins down which hints BackupRecommendationEngine::hints gives for a set of backup facts, in
 * which order and with which priority. The rule tests fill an Input; run() passes it to the engine
 * with a fixed clock and a volume lookup backed by a map, then flattens the hints to short strings
 * such as "stale:0". These lists are compared whole, so an extra hint, a missing one or a changed
 * order fails the case. Two tests at the end work without run(): one reads volume keys from the
 * running system, the other compares hint ids, which the strings leave out.
 */
#include "analysis/backups/BackupRecommendationEngine.h"
#include "platform/UuidText.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// Shared by entry() and the engine's environment, so ages are exact to the second and the 30-day
// limit can be tested on both sides.
const Date kNow = Date::fromSecondsSince1970(1800000000);

// The entry is one hour old, so it sets off neither the stale nor the unknown-date hint; tests of
// those change lastModified afterwards. The default type is rsync, which leaves noTM:2 in the
// expected list. Pass timeMachine to keep that hint out.
BackupEntry entry(std::optional<BackupAvailability> availability, bool connected = true,
                  BackupType type = BackupType::rsync)
{
    BackupEntry e;
    e.id = newUuid();
    e.type = type;
    e.name = QStringLiteral("b");
    e.availability = availability;
    e.isConnected = connected;
    e.lastModified = kNow.addingSeconds(-3600);
    return e;
}

TimeMachineDestination destination(qint64 capacity, qint64 used, bool connected)
{
    TimeMachineDestination d;
    d.id = QStringLiteral("d");
    d.diskCapacity = capacity;
    d.diskUsed = used;
    d.isConnected = connected;
    return d;
}

APFSSnapshotGroup group(int count)
{
    // The snapshots are left default-constructed, since the cases here depend only on how many
    // there are.
    return APFSSnapshotGroup(QStringLiteral("/"), QStringLiteral("root"), std::vector<APFSSnapshot>(count));
}

// The arguments of one hints() call. The defaults describe a finished check that found nothing,
// with automatic backup on, so a plain Input{} gives "none:0" and a case sets just what it is
// about.
struct Input {
    std::vector<BackupEntry> entries;
    std::vector<TimeMachineDestination> destinations;
    std::vector<APFSSnapshotGroup> groups;
    std::optional<QUrl> scanRoot;
    bool checked = true;
    // Whether a backup check really ran; by default Time Machine's.
    std::optional<bool> ranCheck;
    std::optional<BackupScanError> error;
    std::optional<TMBackupStatus> status;
    // Three states: on, off and unknown. In the cases below only an explicit false leads to
    // tmDisabled; unknown behaves like on.
    std::optional<bool> autoBackup = true;
    // Volume keys by path; a path not listed has none.
    std::map<QString, QString> volumes;
};

Input with(std::vector<BackupEntry> entries, std::vector<TimeMachineDestination> destinations = {},
           std::vector<APFSSnapshotGroup> groups = {})
{
    Input in;
    in.entries = std::move(entries);
    in.destinations = std::move(destinations);
    in.groups = std::move(groups);
    return in;
}

// The hints as "name:priority" in their order, e.g. "noTM:2".
std::vector<std::string> run(const Input& in)
{
    BackupRecommendationEngine::Environment env;
    env.now = kNow;
    // The lambda captures this copy by value, so the lookup does not refer back to the caller's
    // Input.
    const auto volumes = in.volumes;
    env.volumeKey = [volumes](const QString& path) -> std::optional<QString> {
        const auto it = volumes.find(path);
        return it == volumes.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    const auto hints = BackupRecommendationEngine::hints(in.entries, in.destinations, in.groups, in.scanRoot, in.checked,
                                                         in.ranCheck.value_or(in.checked), in.error, in.status,
                                                         in.autoBackup, env);
    std::vector<std::string> out;
    for (const auto& h : hints) {
        // Cuts "backup.hint.noTM.title" down to "noTM". The same short name then serves to build
        // the subtitle key that the hint is expected to have.
        QString name = h.titleKey;
        name.remove(QStringLiteral("backup.hint.")).remove(QStringLiteral(".title"));
        // An empty optional is unequal to any string, so a hint without a subtitle gives false on
        // both sides and passes. With a subtitle, the key must carry the same name as the title,
        // so a subtitle borrowed from another hint fails in whichever test called run().
        EXPECT_EQ(h.subtitleKey.has_value(), h.subtitleKey == QStringLiteral("backup.hint.") + name + QStringLiteral(".subtitle"));
        // The priority is printed as its number. The expected lists run from low numbers to high
        // ones, so 0 comes first and 3 last.
        out.push_back(name.toStdString() + ":" + std::to_string(static_cast<int>(h.priority))
                      + (h.subtitleKey ? "" : "(no subtitle)"));
    }
    return out;
}

using Hints = std::vector<std::string>;

} // namespace

TEST(BackupHints, EarlyResultAndTheTimeMachineRules)
{
    struct Case {
        const char* name;
        Input in;
        Hints expected;
    };
    Input disabled;
    disabled.autoBackup = false;
    // Thirty snapshots and a running backup would each bring a hint of their own in the ordinary
    // list. Expecting tmDisabled alone shows that the engine returns early here.
    disabled.groups = {group(30)};
    disabled.status = TMBackupStatus::running(QStringLiteral("Copying"), 0.5);
    Input unknownSetting;
    unknownSetting.autoBackup = std::nullopt;
    // An error keeps the early "none:0" away although there are no entries: noTM:2 comes out
    // together with the hint for the error.
    Input timeout;
    timeout.error = BackupScanError::timeout;
    Input parse;
    parse.error = BackupScanError::parseFailure;
    Input denied;
    denied.error = BackupScanError::accessDenied;
    // Together with an error, switched-off automatic backup gives tmDisabled:1 within the ordinary
    // list, not the lone tmDisabled:0 of the first case.
    denied.autoBackup = false;
    // Where Time Machine was not checked, nothing about it is said: no access advice, no
    // advice to turn it on, no "none" in place of the other sources' findings.
    Input notChecked = denied;
    // The error and the switched-off setting are still there from the copy, so the empty result
    // shows that checked outranks both. As ranCheck is unset, run() passes false for it too.
    notChecked.checked = false;
    Input notCheckedEmpty;
    notCheckedEmpty.checked = false;
    notCheckedEmpty.autoBackup = std::nullopt;
    // Without Time Machine, the backup tools this system has were looked at and had nothing.
    Input toolsFoundNothing = notCheckedEmpty;
    // The single difference from the case before, and enough to turn an empty list into "none:0".
    toolsFoundNothing.ranCheck = true;

    const Case cases[] = {
        {"no entries, automatic backup off: only tmDisabled", disabled, {"tmDisabled:0"}},
        {"no entries, setting on", Input{}, {"none:0"}},
        {"no entries, setting unknown", unknownSetting, {"none:0"}},
        {"time-out", timeout, {"noTM:2", "tmTimeout:3"}},
        {"parse failure: the time-out title alone", parse, {"noTM:2", "tmTimeout:3(no subtitle)"}},
        {"denied and switched off", denied, {"fdaError:1", "tmDisabled:1", "noTM:2"}},
        {"not checked", notChecked, {}},
        {"not checked, nothing else", notCheckedEmpty, {}},
        {"not checked, the other tools found nothing", toolsFoundNothing, {"none:0"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.in), c.expected) << c.name;
}

TEST(BackupHints, ReachabilityAndAge)
{
    using A = BackupAvailability;
    struct Case {
        const char* name;
        std::vector<BackupEntry> entries;
        Hints expected;
    };
    // Takes the age in seconds. The limit of 30 days is 30 * 86400 = 2592000, and only an age
    // above it is stale, so 2592001 gives the hint and 2592000 does not.
    auto old = [](double age) {
        auto e = entry(A::available);
        e.lastModified = kNow.addingSeconds(-age);
        return e;
    };
    auto undated = entry(A::available);
    // Removes the date set by entry(). With no date to judge by, the result is unknownDate and not
    // stale.
    undated.lastModified.reset();
    // A missing availability falls back on isConnected: false counts as offline, true as
    // reachable. An entry that was not checked still allows "all offline", while an inaccessible
    // one turns it into "some offline". A running backup counts as reachable, and multipleTargets
    // needs two reachable entries, so one available and one offline do not give it.
    const Case cases[] = {
        {"offline, absent+disconnected, not checked: all offline",
         {entry(A::offline), entry(std::nullopt, false), entry(A::notChecked)},
         {"allOffline:0", "noTM:2"}},
        {"plus an inaccessible one: some offline",
         {entry(A::offline), entry(std::nullopt, false), entry(A::notChecked), entry(A::inaccessible)},
         {"someOffline:1", "noTM:2"}},
        {"one reachable, one offline", {entry(A::available), entry(A::offline)}, {"someOffline:1", "noTM:2"}},
        {"two reachable", {entry(A::running), entry(std::nullopt, true)}, {"noTM:2", "multipleTargets:3(no subtitle)"}},
        {"30 days and a second: stale", {old(2592001)}, {"stale:0", "noTM:2"}},
        {"exactly 30 days: not stale", {old(2592000)}, {"noTM:2"}},
        {"no dates: unknown", {undated}, {"noTM:2", "unknownDate:3(no subtitle)"}},
        {"a Time Machine entry silences noTM", {entry(A::available, true, BackupType::timeMachine)}, {}},
    };
    for (const auto& c : cases) {
        Input in;
        in.entries = c.entries;
        EXPECT_EQ(run(in), c.expected) << c.name;
    }
}

TEST(BackupHints, StatusCapacityFileSystemsAndSnapshots)
{
    using A = BackupAvailability;
    // A recent, reachable Time Machine entry gives no hint by itself, so whatever a case built on
    // it reports comes from the one thing it changes.
    const BackupEntry tm = entry(A::available, true, BackupType::timeMachine);
    struct Case {
        const char* name;
        Input in;
        Hints expected;
    };
    Input idle = with({tm});
    idle.status = TMBackupStatus::idle();
    Input stopping = with({tm});
    stopping.status = TMBackupStatus::stopping();
    // The limit is strict: 900 / 1000 is exactly 0.9 and stays silent, while 901 / 1000 = 0.901
    // gives almostFull:1.
    Input at90 = with({tm}, {destination(1000, 900, true)});
    Input over90 = with({tm}, {destination(1000, 901, true)});
    Input over90Offline = with({tm}, {destination(1000, 901, false)});
    // A capacity of 0 allows no ratio, so 901 used must not be taken as above 0.9.
    Input noCapacity = with({tm}, {destination(0, 901, true)});
    auto exfat = tm;
    exfat.filesystem = QStringLiteral("ExFAT");
    auto exfatLower = tm;
    // The file system name is compared with regard to case, so this spelling gives no slowFS.
    exfatLower.filesystem = QStringLiteral("exfat");
    Input slow = with({exfat});
    Input notSlow = with({exfatLower});
    // Snapshots are added up over the groups: 10 + 10 = 20 is still silent, 10 + 11 = 21 is too
    // many, although neither group is large alone.
    Input twenty = with({tm}, {}, {group(10), group(10)});
    Input twentyOne = with({tm}, {}, {group(10), group(11)});
    // An rsync entry, so noTM:2 joins slowFS:2 and snapshotHigh:2. With three equal priorities,
    // ordering by priority has to leave the sequence of the rules as it was.
    auto other = entry(A::available);
    other.filesystem = QStringLiteral("MS-DOS (FAT32)");
    Input order = with({other}, {}, {group(21)});

    const Case cases[] = {
        {"idle", idle, {}},
        {"stopping", stopping, {"running:3"}},
        {"exactly 0.9 full", at90, {}},
        {"above 0.9", over90, {"almostFull:1"}},
        {"above 0.9 but not connected", over90Offline, {}},
        {"no capacity", noCapacity, {}},
        {"ExFAT", slow, {"slowFS:2"}},
        {"exfat in lower case", notSlow, {}},
        {"20 snapshots", twenty, {}},
        {"21 snapshots", twentyOne, {"snapshotHigh:2"}},
        {"equal priorities keep the rule order", order, {"noTM:2", "slowFS:2", "snapshotHigh:2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.in), c.expected) << c.name;
}

TEST(BackupHints, SameVolumeComparesVolumesNotOnlyNetworkShares)
{
    using A = BackupAvailability;
    // The Time Machine type keeps noTM out of the lists, so they show the volume rule and, for the
    // offline entry, the reachability rule.
    auto at = [](const char* path, std::optional<A> availability) {
        auto e = entry(availability, true, BackupType::timeMachine);
        e.destinationURL = QUrl::fromLocalFile(QString::fromUtf8(path));
        return e;
    };
    struct Case {
        const char* name;
        std::vector<BackupEntry> entries;
        Hints expected;
    };
    const Case cases[] = {
        // rsnapshot's default root on the system disk: the same local volume as the home folder.
        {"a local backup on the scanned disk", {at("/var/cache/rsnapshot", A::available)}, {"sameVolume:1"}},
        {"a backup on another disk", {at("/media/usb/backup", A::available)}, {}},
        {"an offline backup is not looked at", {at("/var/cache/rsnapshot", A::offline)}, {"allOffline:0"}},
        {"a destination without a volume key", {at("/nowhere", A::available)}, {}},
    };
    for (const auto& c : cases) {
        Input in;
        in.entries = c.entries;
        in.scanRoot = QUrl::fromLocalFile(QStringLiteral("/home/u"));
        // Two paths are on one volume when their keys are equal: /home/u and /var/cache/rsnapshot
        // share uuid:root and give sameVolume:1, while /media/usb/backup has uuid:usb. /nowhere is
        // left out of the map, so its lookup gives nullopt, which must not count as a match.
        in.volumes = {{QStringLiteral("/home/u"), QStringLiteral("uuid:root")},
                      {QStringLiteral("/var/cache/rsnapshot"), QStringLiteral("uuid:root")},
                      {QStringLiteral("/media/usb/backup"), QStringLiteral("uuid:usb")}};
        EXPECT_EQ(run(in), c.expected) << c.name;
    }
    // Without a scan root the rule stays silent.
    Input none;
    none.entries = {at("/var/cache/rsnapshot", A::available)};
    none.volumes = {{QStringLiteral("/var/cache/rsnapshot"), QStringLiteral("uuid:root")}};
    EXPECT_EQ(run(none), Hints{});
}

TEST(BackupHints, TheSystemVolumeKeyTellsOneDiskFromAnother)
{
    // This reader asks the running system, so the test needs an existing /tmp and a mounted /proc.
    const auto key = BackupVolumes::systemKeyReader();
    const auto tmp = key(QStringLiteral("/tmp"));
    ASSERT_TRUE(tmp);
    // Another spelling of the same folder has to give the same key, while a path that does not
    // exist gives none.
    EXPECT_EQ(key(QStringLiteral("/tmp/.")), tmp);
    EXPECT_FALSE(key(QStringLiteral("/no/such/path/here")));
    // On Linux /proc is a file system of its own, mounted apart from /tmp, so the keys must
    // differ.
    EXPECT_NE(key(QStringLiteral("/proc")), tmp);
    // A network share is known by its address.
    VolumeResourceValues share;
    share.remountURL = QUrl(QStringLiteral("smb://server/share"));
    // Set beside the address to show which one wins: the key is built from remountURL, and neither
    // this UUID nor the id passed in appears in it.
    share.volumeUUID = QStringLiteral("X");
    EXPECT_EQ(BackupVolumes::volumeKey(share, QStringLiteral("id1")), QStringLiteral("remount:smb://server/share"));
}

TEST(BackupHints, EveryHintGetsAFreshId)
{
    Input in;
    // One offline and one available entry give someOffline and noTM, as in the reachability table,
    // so the loop below has ids to compare.
    in.entries = {entry(BackupAvailability::offline), entry(BackupAvailability::available)};
    BackupRecommendationEngine::Environment env;
    env.now = kNow;
    env.volumeKey = [](const QString&) { return std::nullopt; };
    // Two calls with equal arguments give the same hints under new ids, so an id cannot be used to
    // recognise a hint from an earlier call.
    const auto a = BackupRecommendationEngine::hints(in.entries, {}, {}, {}, true, true, {}, {}, true, env);
    const auto b = BackupRecommendationEngine::hints(in.entries, {}, {}, {}, true, true, {}, {}, true, env);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NE(a[i].id, b[i].id);
}
