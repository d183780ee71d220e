/*
 * Fills an AppState with made-up results so that the maintenance screens can be shown without a
 * real scan. justScanned stacks the fixtures of the file, developer, browser and virtual machine
 * screens and then sets the statuses of the scanned sources; analysedHome starts from justScanned
 * and adds backup and mail results. All steps write to the same state, so a later one can replace
 * what an earlier one set and their order matters.
 */
#include "ui/gallery/MaintenanceScreens.h"

#include "analysis/vm/VMEntry.h"
#include "state/AppState.h"
#include "ui/gallery/SystemScreens.h"
#include "ui/gallery/BrowserScreens.h"
#include "ui/developer/DeveloperScreens.h"
#include "ui/files/FileScreenGalleries.h"

namespace drovenkel::MaintenanceScreens {

namespace {

constexpr qint64 MB = 1000LL * 1000;

// The path is relative to the fixture home; its last segment becomes the name, so ".cache/pip" is
// shown as "pip". The id is new on each call, so two calls with the same path give different
// items.
JunkItem junkItem(const QString& path, qint64 size)
{
    JunkItem item;
    item.id = QUuid::createUuid();
    item.url = QUrl::fromLocalFile(QStringLiteral("/home/anna/") + path);
    item.displayName = path.section(QLatin1Char('/'), -1);
    // Must match the id of the category the items are put in by statusesAfterScan.
    item.categoryID = QStringLiteral("system-caches");
    item.size = size;
    return item;
}

void statusesAfterScan(AppState& state)
{
    state.setJunkStatuses({{QStringLiteral("system-caches"), QStringLiteral("junk.category.system"), QStringLiteral("internaldrive"),
                            SourceStatus::available()}});
    // Uses the same id as the status above, which ties the two entries together; its items add up
    // to 612 + 1240 = 1852 MB.
    state.setJunkCategories({{QStringLiteral("system-caches"), QStringLiteral("junk.category.system"), QStringLiteral("internaldrive"),
                              {junkItem(QStringLiteral(".cache/thumbnails"), 612 * MB),
                               junkItem(QStringLiteral(".cache/pip"), 1'240 * MB)}}});
    state.setAppRemnantsStatus(SourceStatus::available());
    state.setHomebrewStatus(
        SourceStatus::notOnThisSystem(QStringLiteral("source.reason.packageManagerMissing"), QStringLiteral("Homebrew")));
    state.setDownloadsStatus(SourceStatus::available());
    state.setBrowserStatus(SourceStatus::available());
    state.setSoftwareUpdatesStatus(
        SourceStatus::notOnThisSystem(QStringLiteral("source.reason.toolMissing"), QStringLiteral("softwareupdate")));
}

} // namespace

void justScanned(AppState& state)
{
    FileScreenGalleries::duplicates(state);
    FileScreenGalleries::downloads(state);
    DeveloperScreens::scannedDeveloperHome(state);
    BrowserScreens::scannedBrowsers(state);
    statusesAfterScan(state);
    SystemScreens::virtualMachines(state);
    // Derived from the inventory held in the state, so this has to come after the virtual machine
    // fixture.
    state.setVmEntries(VMEntry::entriesFromMachines(state.vmInventory().machines));
}

void analysedHome(AppState& state)
{
    justScanned(state);
    SystemScreens::analysedBackups(state);
    const auto missing = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.toolMissing"), QStringLiteral("tmutil"));
    state.setBackupSourceStatuses({{QLatin1String(BackupSourceState::kLocalSnapshots), missing},
                                   {QLatin1String(BackupSourceState::kRsnapshot), SourceStatus::available()}});
    // The analysis counts as finished although the status below says the backup folder does not
    // exist here: having run and having found a source are kept apart.
    state.setIosBackupAnalysisState(OnDemandAnalysisState::Kind::complete);
    state.setIosBackupSourceStatus(SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"),
                                                                 QStringLiteral("~/Library/Application Support/MobileSync/Backup")));
    state.setMailAnalysisState(OnDemandAnalysisState::Kind::complete);
    state.setMailStatus(SourceStatus::available());
}

} // namespace drovenkel::MaintenanceScreens
