/*
 * Fills states with invented backups, virtual machines, local snapshots and updates, and registers
 * the system sections, their detail reports and their pictures. Each state function calls scanned
 * first, which gives a finished scan at a fixed instant, and then adds only what its picture is
 * about. Pictures of empty, failed or unanalysed screens differ mainly in which flags, statuses
 * and errors are set. The detail reports are reached by id, so the ids made by the fixtures and
 * those used in navigation targets have to agree.
 */
#include "ui/gallery/SystemScreens.h"

#include "history/StorageSnapshot2.h"
#include "state/AppState.h"
#include "ui/backups/BackupsView.h"
#include "ui/backups/SnapshotsAndUpdatesViews.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/vm/VirtualMachinesView.h"

#include <QAbstractButton>

namespace drovenkel::SystemScreens {

namespace {

// Decimal gigabytes, so 18 * GB is 18,000,000,000 bytes. The machines' memory size is the
// exception and counts in powers of 1024.
constexpr qint64 GB = 1000LL * 1000 * 1000;
// The present moment of these fixtures: backup, snapshot and scan times are counted back from it
// and not from the clock, so they are the same in every run.
const Date kNow = Date::fromSecondsSince1970(1765450800);

// Makes one backup entry whose id follows from n, so that a navigation target can name it. Two
// entries of one state must not share an n.
BackupEntry backup(int n, BackupType type, QString name, BackupMedium medium, qint64 size, bool connected,
                   std::optional<BackupAvailability> availability, double daysAgo)
{
    BackupEntry e;
    // Pads n with zeros to twelve decimal digits for the last group of the id: n = 1 gives
    // 000000000001 there, the id the backup-report picture opens.
    e.id = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')));
    e.type = type;
    e.name = std::move(name);
    e.medium = medium;
    e.size = size;
    e.isConnected = connected;
    e.availability = availability;
    // A negative age means that no date is known and leaves lastModified unset, as for the Arq
    // entry with -1. Zero would mean kNow itself, and fractions count: 0.4 days is 34,560 seconds.
    if (daysAgo >= 0)
        e.lastModified = kNow.addingSeconds(-daysAgo * 86400);
    return e;
}

// Makes one history entry dated daysAgo before kNow. The id is new on each call, so nothing can
// refer to it by a constant; the scope is the same for all, which makes the entries parts of one
// history.
StorageSnapshot2 snapshot(double daysAgo, std::vector<ObjectAggregate> aggregates)
{
    StorageSnapshot2 s;
    s.id = QUuid::createUuid();
    s.timestamp = kNow.addingSeconds(-daysAgo * 86400);
    s.objectAggregates = std::move(aggregates);
    s.scopeID = QStringLiteral("home");
    s.coverage = ScanCoverage{};
    return s;
}

// The common base of the state functions here: a complete scan of the home folder, made at kNow.
// Of the disk's 1,000,204,886,016 bytes, 312,400,000,000 are free, which leaves 687,804,886,016 in
// use.
void scanned(AppState& state)
{
    state.setLastScanDate(kNow);
    state.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/home/anna")));
    state.setScanPhase(ScanPhase::Kind::complete);
    state.setTotalDiskCapacity(1'000'204'886'016);
    state.setAvailableDiskSpace(312'400'000'000);
}

// Builds a machine with one qcow2 disk and a chain of snapshots. The path, and from it the ids of
// machine and disk, derives from the name, so two machines of the same provider need different
// names. An empty os leaves that fact unset.
VirtualMachine machine(const QString& name, VMProvider provider, const QString& os, qint64 diskBytes, int snapshots,
                       VMClassification classification = VMClassification::userManaged)
{
    const QString path = QStringLiteral("/home/anna/VMs/") + name;
    VirtualMachine m;
    // The key joins the provider with the path: "Debian Arbeit" gives "path:/home/anna/VMs/Debian
    // Arbeit". openMachine passes the raw value of this id on to the detail report.
    m.id = VMIdentity::providerKey(provider, QStringLiteral("path:") + path);
    m.provider = provider;
    m.classification = classification;
    m.package = VMPackage{QUrl::fromLocalFile(path), VMPackageFormat::utm, std::nullopt};
    m.facts.displayName = VMFact<QString>::structural(name, VMFactSource::packageStructure);
    if (!os.isEmpty())
        m.facts.operatingSystem = VMFact<QString>::structural(os, VMFactSource::providerConfiguration);
    m.facts.architecture = VMFact<QString>::structural(QStringLiteral("aarch64"), VMFactSource::providerConfiguration);
    VirtualDisk disk;
    disk.id = path + QStringLiteral("/Data/disk.qcow2");
    disk.name = QStringLiteral("disk.qcow2");
    disk.format = VirtualDiskFormat::qcow2;
    disk.storageLocation = VMStorageLocation::internal;
    disk.referenceStatus = VMReferenceStatus::available;
    // What the guest sees, not what the file takes up: the first machine's disk offers 64 GB and
    // occupies 18 GB.
    disk.virtualCapacity = 64 * GB;
    disk.storage = VMStorageExtent(disk.id, QUrl::fromLocalFile(disk.id), diskBytes, diskBytes);
    m.disks.push_back(disk);
    // Each snapshot names the one before it as its parent, and the first has none. With snapshots
    // = 2, s0 is "Vor Update 1" without a parent and s1 is "Vor Update 2" with parent s0; with 0
    // the list stays empty.
    for (int i = 0; i < snapshots; ++i) {
        VMSnapshot snap;
        snap.id = QStringLiteral("s%1").arg(i);
        snap.name = VMFact<QString>::structural(QStringLiteral("Vor Update %1").arg(i + 1), VMFactSource::providerConfiguration);
        if (i > 0)
            snap.parentSnapshotID = QStringLiteral("s%1").arg(i - 1);
        m.snapshots.push_back(snap);
    }
    m.hardware.cpuCount = VMFact<qint64>::structural(4, VMFactSource::providerConfiguration);
    m.hardware.memoryBytes = VMFact<qint64>::structural(8LL * 1024 * 1024 * 1024, VMFactSource::providerConfiguration);
    return m;
}

} // namespace

// Three machines of different providers and one disk that belongs to none of them. The third
// machine has no operating system and carries bold tags in its name, so a view that took names for
// rich text would show it differently. openMachine takes the first machine of this list for its
// report.
void virtualMachines(AppState& state)
{
    scanned(state);
    VMInventory inventory;
    inventory.machines = {machine(QStringLiteral("Debian Arbeit"), VMProvider::utm, QStringLiteral("Debian GNU/Linux"), 18 * GB, 2),
                          machine(QStringLiteral("Windows 11 Pro"), VMProvider::parallels, QStringLiteral("Windows 11 Pro"), 41 * GB, 0),
                          machine(QStringLiteral("<b>Test</b>.utm"), VMProvider::qemu, QString(), 3 * GB, 0)};
    VirtualDisk loose;
    loose.id = QStringLiteral("/home/anna/Downloads/ubuntu.qcow2");
    loose.name = QStringLiteral("ubuntu.qcow2");
    loose.format = VirtualDiskFormat::qcow2;
    loose.storage = VMStorageExtent(loose.id, QUrl::fromLocalFile(loose.id), 2 * GB, 2 * GB);
    inventory.unassignedDisks = {loose};
    state.setVmInventory(inventory);
    // The flag is separate from the inventory; noVirtualMachines sets it alone, to tell an
    // analysis without a find from one that has not run.
    state.setIsVMInventoryAnalyzed(true);
}

void noVirtualMachines(AppState& state)
{
    scanned(state);
    state.setIsVMInventoryAnalyzed(true);
}

// Serves the pictures of both sections, snapshots and updates. The two volumes differ in mount
// point, which is also the key by which the opened picture finds its group.
void localSnapshotsAndUpdates(AppState& state)
{
    scanned(state);
    // One day before kNow. The first volume's snapshots lie 7,200 seconds apart, the same two
    // hours as between 090000 and 110000 in their names. The last snapshot of the second volume
    // has no date at all.
    const Date day = kNow.addingSeconds(-86400);
    state.setApfsSnapshotGroups({APFSSnapshotGroup(QStringLiteral("/"), QStringLiteral("Macintosh HD"),
                                                   {{QStringLiteral("com.apple.TimeMachine.2025-12-10-090000.local"), day.addingSeconds(-7200)},
                                                    {QStringLiteral("com.apple.TimeMachine.2025-12-10-110000.local"), day}}),
                                 APFSSnapshotGroup(QStringLiteral("/Volumes/Daten"), QStringLiteral("Daten <extern>"),
                                                   {{QStringLiteral("com.apple.TimeMachine.2025-11-28-180000.local"), day.addingSeconds(-12 * 86400)},
                                                    {QStringLiteral("com.apple.TimeMachine.2025-12-04-180000.local"), day.addingSeconds(-6 * 86400)},
                                                    {QStringLiteral("com.apple.os.update-7F1C2A"), std::nullopt}})});
    // The second update has an empty version and both flags off, the opposite of the first, so one
    // picture covers both kinds of row.
    state.setSoftwareUpdates({{QStringLiteral("u1"), QStringLiteral("System Update 15.2"), QStringLiteral("15.2"), 3'100'000'000, true, true},
                              {QStringLiteral("u2"), QStringLiteral("Safety Data"), QString(), 2'000'000, false, false}});
}

// Sets no snapshots and no updates, only the statuses that say which tool is missing, so the
// screens have a reason to show in place of an empty list.
void sourcesNotHere(AppState& state)
{
    scanned(state);
    const auto missing = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.toolMissing"), QStringLiteral("tmutil"));
    state.setBackupSourceStatuses({{QLatin1String(BackupSourceState::kLocalSnapshots), missing}});
    state.setSoftwareUpdatesStatus(SourceStatus::notOnThisSystem(QStringLiteral("source.reason.toolMissing"), QStringLiteral("softwareupdate")));
}

// Five backups that cover external, local and network media and the available, offline and
// unchecked cases, with hints and a history to go with them. The hints are written out here and
// not computed from the entries, so a change to the entries does not carry over to them.
void analysedBackups(AppState& state)
{
    scanned(state);
    using A = BackupAvailability;
    auto rsnapshot = backup(1, BackupType::rsync, QStringLiteral("rsnapshot"), BackupMedium::external, 412 * GB, true, A::available, 0.4);
    rsnapshot.destinationURL = QUrl::fromLocalFile(QStringLiteral("/media/anna/Sicherung/rsnapshot"));
    rsnapshot.filesystem = QStringLiteral("ext4");
    rsnapshot.versionCount = 14;
    auto rdiff = backup(2, BackupType::rsync, QStringLiteral("Projekte <b>Archiv</b>"), BackupMedium::local, 38 * GB, true, A::available, 3);
    rdiff.destinationURL = QUrl::fromLocalFile(QStringLiteral("/srv/backup/Projekte Archiv"));
    auto nas = backup(3, BackupType::generic, QStringLiteral("NAS Wohnzimmer"), BackupMedium::network, 920 * GB, true, A::available, 1);
    // Nothing is known about this entry: size 0, not connected, not checked and, through the
    // negative age, without a date.
    auto old = backup(4, BackupType::arq, QStringLiteral("Arq Cloud"), BackupMedium::network, 0, false, A::notChecked, -1);
    auto offline = backup(5, BackupType::generic, QStringLiteral("USB-Platte Keller"), BackupMedium::external, 1800 * GB, false, A::offline, 44);
    state.setBackupEntries({rsnapshot, rdiff, nas, old, offline});
    BackupHint stale;
    stale.id = QUuid::createUuid();
    stale.priority = BackupHintPriority::warning;
    stale.titleKey = QStringLiteral("backup.hint.someOffline.title");
    stale.subtitleKey = QStringLiteral("backup.hint.someOffline.subtitle");
    BackupHint same;
    same.id = QUuid::createUuid();
    same.priority = BackupHintPriority::recommendation;
    same.titleKey = QStringLiteral("backup.hint.sameVolume.title");
    same.subtitleKey = QStringLiteral("backup.hint.sameVolume.subtitle");
    state.setBackupHints({stale, same});
    state.setHasCompletedBackupAnalysis(true);
    const auto agg = [](const char* id, qint64 bytes) {
        ObjectAggregate a;
        a.objectID = QString::fromLatin1(id);
        a.bytes = bytes;
        return a;
    };
    // Newest first, at 0, 20, 45 and 70 days. The rsync total grows from 300 to 450 GB, and its
    // newest value is the sum of the two rsync entries above, 412 + 38. The arq and generic ids
    // each occur in a single snapshot, so the history also has kinds that appear and vanish.
    state.setHistoricalSnapshots2({
        snapshot(0, {agg("drovenkel.backup.rsync", 450 * GB), agg("drovenkel.backup.generic", 920 * GB)}),
        snapshot(20, {agg("drovenkel.backup.rsync", 400 * GB), agg("drovenkel.backup.arq", 60 * GB)}),
        snapshot(45, {agg("drovenkel.backup.rsync", 380 * GB)}),
        snapshot(70, {agg("drovenkel.backup.rsync", 300 * GB)}),
    });
}

// The analysis has finished without entries, and each source gives a different account: not on
// this system, a file missing, or available with nothing to show.
void backupsNothingFound(AppState& state)
{
    scanned(state);
    state.setHasCompletedBackupAnalysis(true);
    state.setBackupSourceStatuses({
        {QLatin1String(BackupSourceState::kTimeMachine),
         SourceStatus::notOnThisSystem(QStringLiteral("source.reason.toolMissing"), QStringLiteral("tmutil"))},
        {QLatin1String(BackupSourceState::kRsnapshot),
         SourceStatus::toolMissing(QStringLiteral("source.reason.fileMissing"), QStringLiteral("/etc/rsnapshot.conf"))},
        {QLatin1String(BackupSourceState::kRdiffBackup), SourceStatus::available()},
    });
}

// Leaves the completed flag alone, which is what sets this state apart from backupsNothingFound.
void backupsNotAnalysed(AppState& state) { scanned(state); }

// The completed flag and the error are set together, with no entries from earlier to fall back on.
void backupsFailedEmpty(AppState& state)
{
    scanned(state);
    state.setHasCompletedBackupAnalysis(true);
    state.setBackupScanError(BackupScanError::parseFailure);
}

void registerScreens()
{
    using namespace ScreenRegistry;
    registerSection(AppSection::apfsSnapshots, [](AppState& s, QWidget* p) -> QWidget* { return new ApfsSnapshotsView(s, p); });
    // Unlike the other sections here, this one is made by a plain function inside a wrapper that
    // is given the state fields to follow. Both fields that the fixtures above set for updates are
    // in the list.
    registerSection(AppSection::softwareUpdates, [](AppState& s, QWidget* p) {
        return makeRebuildingScreen(s, {AppState::Field::softwareUpdates, AppState::Field::softwareUpdatesStatus}, makeSoftwareUpdatesView, p);
    });
    const auto snapshots = NavigationTarget::fromSection(AppSection::apfsSnapshots);
    const auto updates = NavigationTarget::fromSection(AppSection::softwareUpdates);
    registerScreenshot({QStringLiteral("apfs-snapshots"), localSnapshotsAndUpdates, snapshots, {}});
    registerScreenshot({QStringLiteral("apfs-snapshots-unavailable"), sourcesNotHere, snapshots, {}});
    registerScreenshot({QStringLiteral("apfs-snapshots-open"), localSnapshotsAndUpdates, std::nullopt, [](AppState& s, QWidget* p) -> QWidget* {
                            auto* view = new ApfsSnapshotsView(s, p);
                            // Opens the group as a user would, by clicking its header. The text
                            // has to equal the mount point in localSnapshotsAndUpdates; without a
                            // match the click is skipped and the picture shows the group closed.
                            if (auto* header = view->groupHeader(QStringLiteral("/Volumes/Daten")))
                                header->click();
                            return view;
                        }});
    registerScreenshot({QStringLiteral("software-updates"), localSnapshotsAndUpdates, updates, {}});
    registerScreenshot({QStringLiteral("software-updates-unavailable"), sourcesNotHere, updates, {}});
    registerSection(AppSection::virtualMachines, [](AppState& s, QWidget* p) -> QWidget* { return new VirtualMachinesView(s, p); });
    // The text of the detail target is the raw value of the machine's id, as openMachine puts it
    // in.
    registerDetail(NavigationDetailTarget::Kind::virtualMachine, [](AppState& s, const NavigationDetailTarget& d, QWidget* p) {
        return makeVMDetailReport(s, d.text, p);
    });
    const auto vms = NavigationTarget::fromSection(AppSection::virtualMachines);
    registerScreenshot({QStringLiteral("virtual-machines"), virtualMachines, vms, {}});
    registerScreenshot({QStringLiteral("virtual-machines-empty"), noVirtualMachines, vms, {}});
    // Fills the state, then navigates to the first machine itself, because the machine's id exists
    // only once the fixture has run. The entries that use it therefore have neither a target nor a
    // factory. When analysed is true, the machine is stored as its own result under its id.
    const auto openMachine = [](AppState& s, bool analysed) {
        virtualMachines(s);
        const VirtualMachine& m = s.vmInventory().machines.front();
        if (analysed)
            s.setVmDetailResults({{m.id, m}});
        s.navigate(NavigationTarget::fromSection(AppSection::virtualMachines, NavigationDetailTarget::virtualMachine(m.id.rawValue)),
                   NavigationSource::programmatic);
    };
    // openMachine is captured by value because it is local to this function, while the registered
    // entry is used after the function has returned.
    registerScreenshot({QStringLiteral("vm-report"), [openMachine](AppState& s) { openMachine(s, true); }, std::nullopt, {}});
    // The folder of the fixture does not exist: the analysis fails and says why.
    registerScreenshot({QStringLiteral("vm-report-failed"), [openMachine](AppState& s) { openMachine(s, false); }, std::nullopt, {}});

    registerSection(AppSection::backups, [](AppState& s, QWidget* p) -> QWidget* { return new BackupsView(s, p); });
    registerDetail(NavigationDetailTarget::Kind::backup, [](AppState& s, const NavigationDetailTarget& d, QWidget* p) {
        return makeBackupDetailReport(s, d.backupID, p);
    });
    const auto backups = NavigationTarget::fromSection(AppSection::backups);
    registerScreenshot({QStringLiteral("backups"), analysedBackups, backups, {}});
    registerScreenshot({QStringLiteral("backups-nothing-found"), backupsNothingFound, backups, {}});
    registerScreenshot({QStringLiteral("backups-not-analysed"), backupsNotAnalysed, backups, {}});
    registerScreenshot({QStringLiteral("backups-failed"), backupsFailedEmpty, backups, {}});
    // The constant id is the one backup() makes for n = 1, so the report opened is that of the
    // rsnapshot entry.
    registerScreenshot({QStringLiteral("backup-report"), analysedBackups,
                        NavigationTarget::fromSection(AppSection::backups,
                                                      NavigationDetailTarget::backup(QUuid::fromString(
                                                          QStringLiteral("{00000000-0000-4000-8000-000000000001}")))),
                        {}});
}

} // namespace drovenkel::SystemScreens
