/*
 * Checks the tiles that SystemMaintenanceModel works out from an AppState, with no window and no
 * real analysis behind them. The helpers fill the state by hand with sizes and counts chosen so
 * that a wrong sum gives a different number. The tests then ask the model for its tiles and
 * compare their order, status, size and texts. A state has to go through scanned() first wherever
 * a tile is expected to say more than "not checked". The model is asked again after each change of
 * the state, as a tile list already fetched is a plain vector of earlier results.
 */
#include "UiTestSupport.h"
#include "l10n/L10n.h"
#include "l10n/SourceStatusText.h"
#include "state/AppStateTestSupport.h"
#include "ui/system/SystemMaintenanceModel.h"

#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Decimal, so 7 * GB is 7,000,000,000 bytes. The type has to be 64 bits wide, as 50 * GB would not
// fit a 32-bit int.
constexpr qint64 GB = 1000LL * 1000 * 1000;
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// Gives the state a finished scan: a date and a root. Without it, the status test expects every
// tile to be notChecked; with it, an empty duplicates tile may say nothingFound.
void scanned(AppState& s)
{
    s.setLastScanDate(Date::fromSecondsSince1970(1765450800));
    s.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/home/anna")));
}

FSNodePtr file(const QString& name, qint64 size)
{
    return FSNode::create(QUrl::fromLocalFile(QStringLiteral("/home/anna/") + name), name, false, size, std::nullopt, std::nullopt);
}

// Builds a group of equally large files that may hold fewer than two members. The group is first
// made with at least two nodes, because the result of make is dereferenced unchecked, and is then
// cut down. For members = 1, two nodes go into make and one remains afterwards. A negative count
// must not be passed, as the cast to size_t would turn it into a huge size.
DuplicateGroup duplicates(qint64 size, int members)
{
    std::vector<FSNodePtr> nodes;
    for (int i = 0; i < std::max(members, 2); ++i)
        nodes.push_back(file(QStringLiteral("copy-%1").arg(i), size));
    auto group = *DuplicateGroup::make(QUuid::createUuid(), size, nodes, QStringLiteral("0"));
    // Only ever shortens the list or leaves it alone: it holds max(members, 2) nodes, so no null
    // node can be appended.
    nodes.resize(size_t(members));
    group.setMembers(nodes); // a group can shrink after a removal
    return group;
}

// Makes one category with an item for each size. Negative sizes are stored as given, so that the
// model has to deal with them.
JunkCategory junk(std::vector<qint64> sizes)
{
    JunkCategory c{QStringLiteral("userCaches"), QStringLiteral("junk.userCaches"), QStringLiteral("folder"), {}};
    for (qint64 size : sizes) {
        JunkItem item;
        item.id = QUuid::createUuid();
        item.size = size;
        c.items.push_back(item);
    }
    return c;
}

// Returns a pointer into the caller's vector, or nullptr when no tile has the id. The pointer is
// valid only while that vector lives: a temporary list may be used within one expression, but a
// tile kept for later needs a named list.
const SystemMaintenanceModel::MaintenanceTile* find(const std::vector<SystemMaintenanceModel::MaintenanceTile>& tiles, const char* id)
{
    // Iterates by reference, as the address of a copy would dangle once the loop moves on.
    for (const auto& t : tiles)
        if (t.id == QLatin1String(id))
            return &t;
    return nullptr;
}

// Keeps the order of the tiles, so one comparison of lists checks both which tiles exist and where
// they stand.
QStringList ids(const std::vector<SystemMaintenanceModel::MaintenanceTile>& tiles)
{
    QStringList out;
    for (const auto& t : tiles)
        out << t.id;
    return out;
}

// Shared by the state set up below and the texts expected from it, so both sides speak of the same
// status.
const SourceStatus kNoTmutil = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.toolMissing"), QStringLiteral("tmutil"));

} // namespace

// The tiles keep their order whatever their sizes; the store build offers only the areas it has
// screens for, and never the snapshot and update tiles, even with data in the state.
TEST(SystemMaintenanceModel, FixedOrderAndBuilds)
{
    StateFixture f;
    AppState& s = f.make();
    scanned(s);
    // 50 GB of downloads against 1 MB of junk: a list sorted by size would put downloads first,
    // yet junk has to stay ahead.
    s.setDownloadEntries({DownloadEntry(QUrl::fromLocalFile(QStringLiteral("/home/anna/Downloads/a.iso")), QStringLiteral("a.iso"),
                                        50 * GB, std::nullopt, DownloadEntry::FileType::archive)});
    s.setJunkCategories({junk({1'000'000})});
    s.setApfsSnapshotGroups({APFSSnapshotGroup(QStringLiteral("/"), QStringLiteral("Disk"), {})});
    s.setSoftwareUpdates({{QStringLiteral("u"), QStringLiteral("Update"), QString(), 0, false, false}});

    const QStringList direct = ids(SystemMaintenanceModel::tiles(s, true));
    EXPECT_EQ(direct, (QStringList{"junk", "duplicates", "developer", "appRemnants", "packageManager", "downloads", "browser",
                                   "mailAttachments", "iosBackups", "backups", "virtualMachines", "apfsSnapshots",
                                   "softwareUpdates"}));
    // Junk is in the state here too, but the list for false leaves it out: the build decides which
    // tiles exist, not the data.
    EXPECT_EQ(ids(SystemMaintenanceModel::tiles(s, false)), (QStringList{"duplicates", "downloads", "virtualMachines"}));

    const auto tiles = SystemMaintenanceModel::tiles(s, true);
    const auto* browser = find(tiles, "browser");
    // Stops the test before the pointer is dereferenced on the next line.
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->section, AppSection::browser) << "the clean-up screen, not the dashboard";
    EXPECT_EQ(find(tiles, "developer")->icon, DKIcon::package);
    EXPECT_EQ(find(tiles, "packageManager")->icon, DKIcon::package);
}

// Sums: what each tile counts, with the edge cases that would show a wrong figure.
TEST(SystemMaintenanceModel, Sums)
{
    LanguageScope en("en");
    struct Case {
        const char* name;
        std::function<void(AppState&)> fill;
        const char* tile;
        SystemMaintenanceModel::TileStatus status;
        qint64 size;
    };
    // The parts are chosen to differ from the total: the caches in the breakdown make 3 GB, all
    // three parts 8 GB, while totalCacheSize says 9 GB. With the 4 GB of the second browser, only
    // the totals give the expected 13 GB.
    BrowserEntry browser;
    browser.bundleID = QStringLiteral("org.example.browser");
    browser.totalCacheSize = 9 * GB;
    browser.storageBreakdown.httpCache = 2 * GB;
    browser.storageBreakdown.codeCache = 1 * GB;
    browser.storageBreakdown.cookies = 5 * GB;
    BrowserEntry unmeasured; // caches found, no storage breakdown
    unmeasured.bundleID = QStringLiteral("org.example.other");
    unmeasured.totalCacheSize = 4 * GB;
    // A duplicate group counts every copy except one: 100 * 2 + 40 * 1 = 240. In the saturating
    // case each group holds 2 * (kMax / 2) = kMax - 1, so adding the two would overflow, and the
    // sum has to stop at kMax.
    const Case cases[] = {
        {"negative junk counts as nothing",
         [](AppState& s) {
             // The status says that the junk phase ran. Without it an empty sum would read
             // notChecked instead of nothingFound.
             s.setJunkStatuses({{QStringLiteral("userCaches"), QString(), QString(), SourceStatus::available()}});
             s.setJunkCategories({junk({-5, -7})});
         },
         "junk", SystemMaintenanceModel::TileStatus::nothingFound, 0},
        {"junk adds the positive items", [](AppState& s) { s.setJunkCategories({junk({300, -7, 200})}); }, "junk",
         SystemMaintenanceModel::TileStatus::figure, 500},
        {"copies but one",
         [](AppState& s) { s.setDuplicateGroups({duplicates(100, 3), duplicates(40, 2)}); }, "duplicates",
         SystemMaintenanceModel::TileStatus::figure, 240},
        {"a group left with one member holds nothing", [](AppState& s) { s.setDuplicateGroups({duplicates(100, 1)}); },
         "duplicates", SystemMaintenanceModel::TileStatus::nothingFound, 0},
        {"huge groups saturate",
         [](AppState& s) { s.setDuplicateGroups({duplicates(kMax / 2, 3), duplicates(kMax / 2, 3)}); }, "duplicates",
         SystemMaintenanceModel::TileStatus::figure, kMax},
        {"the browsers' cache totals, not their storage breakdowns",
         [browser, unmeasured](AppState& s) {
             s.setBrowserStatus(SourceStatus::available());
             s.setBrowserEntries({browser, unmeasured});
         },
         "browser", SystemMaintenanceModel::TileStatus::figure, 13 * GB},
        {"machines", [](AppState& s) { s.setVmEntries({VMEntry{QUuid::createUuid(), {}, QStringLiteral("a"), {}, {}, 7 * GB, {}}}); },
         "virtualMachines", SystemMaintenanceModel::TileStatus::figure, 7 * GB},
        {"updates that name no size still show",
         [](AppState& s) { s.setSoftwareUpdates({{QStringLiteral("u"), QStringLiteral("Update"), QString(), 0, true, false}}); },
         "softwareUpdates", SystemMaintenanceModel::TileStatus::figure, 0},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh state, so entries of an earlier case cannot add to a later sum.
        StateFixture f;
        AppState& s = f.make();
        scanned(s);
        c.fill(s);
        const auto tiles = SystemMaintenanceModel::tiles(s, true);
        const auto* t = find(tiles, c.tile);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->status, c.status) << c.name;
        EXPECT_EQ(t->size, c.size) << c.name;
        // Only figures show a byte count as their text; a tile with a snapshot count words its
        // value differently, as "0 snapshots" in the next test.
        if (c.status == SystemMaintenanceModel::TileStatus::figure && !t->snapshotCount) {
            EXPECT_EQ(SystemMaintenanceModel::valueText(*t, QLocale(QStringLiteral("en"))), L10n::byteCount(c.size, QLocale(QStringLiteral("en")))) << c.name;
        }
    }
}

// A tile tells what is known: never "nothing found" for an area nobody looked at or that cannot
// be looked at here.
TEST(SystemMaintenanceModel, StatusOfEachSource)
{
    const QLocale en(QStringLiteral("en"));
    {
        // This state deliberately skips scanned(), and the block ends its life before the scanned
        // one is made.
        StateFixture f;
        AppState& s = f.make();
        const auto tiles = SystemMaintenanceModel::tiles(s, true);
        for (const auto& t : tiles)
            EXPECT_EQ(t.status, SystemMaintenanceModel::TileStatus::notChecked) << t.id.toStdString() << ": before any analysis";
        // The snapshots screen has no start of its own: its tile says where the check starts.
        EXPECT_NE(SystemMaintenanceModel::detailText(*find(tiles, "apfsSnapshots"), en), SystemMaintenanceModel::detailText(*find(tiles, "mailAttachments"), en));
    }
    StateFixture f;
    AppState& s = f.make();
    scanned(s);
    s.setHomebrewStatus(SourceStatus::notOnThisSystem(QStringLiteral("source.reason.packageManagerMissing"), QStringLiteral("Homebrew")));
    s.setAppRemnantsStatus(SourceStatus::available());
    s.setSoftwareUpdatesStatus(SourceStatus::toolMissing(QStringLiteral("source.reason.toolMissing"), QStringLiteral("softwareupdate")));
    s.setMailAnalysisState(OnDemandAnalysisState::Kind::running);
    // The analysis is complete but its source is not on this system: the tile has to say
    // unavailable, not nothingFound.
    s.setIosBackupAnalysisState(OnDemandAnalysisState::Kind::complete);
    s.setIosBackupSourceStatus(SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"), QStringLiteral("MobileSync")));
    s.setHasCompletedBackupAnalysis(true);
    // One analysis feeds two tiles with different outcomes: the missing tmutil makes apfsSnapshots
    // unavailable, while the readable rsnapshot leaves backups at nothingFound.
    s.setBackupSourceStatuses({{QLatin1String(BackupSourceState::kLocalSnapshots), kNoTmutil},
                               {QLatin1String(BackupSourceState::kRsnapshot), SourceStatus::available()}});

    const auto tiles = SystemMaintenanceModel::tiles(s, true);
    const std::pair<const char*, SystemMaintenanceModel::TileStatus> expected[] = {
        {"junk", SystemMaintenanceModel::TileStatus::notChecked},          // no junk status: the phase did not run
        {"duplicates", SystemMaintenanceModel::TileStatus::nothingFound},  // part of every scan
        {"appRemnants", SystemMaintenanceModel::TileStatus::nothingFound},
        {"packageManager", SystemMaintenanceModel::TileStatus::unavailable},
        {"mailAttachments", SystemMaintenanceModel::TileStatus::running},
        {"iosBackups", SystemMaintenanceModel::TileStatus::unavailable},
        {"backups", SystemMaintenanceModel::TileStatus::nothingFound},     // rsnapshot could be read and holds nothing
        {"apfsSnapshots", SystemMaintenanceModel::TileStatus::unavailable},
        {"softwareUpdates", SystemMaintenanceModel::TileStatus::unavailable},
    };
    for (const auto& [id, status] : expected) {
        const auto* t = find(tiles, id);
        ASSERT_NE(t, nullptr) << id;
        EXPECT_EQ(t->status, status) << id;
    }
    const auto* snapshots = find(tiles, "apfsSnapshots");
    EXPECT_EQ(SystemMaintenanceModel::valueText(*snapshots, en), SourceStatusText::title(kNoTmutil, en));
    EXPECT_EQ(SystemMaintenanceModel::detailText(*snapshots, en), SourceStatusText::reason(kNoTmutil, en));
    EXPECT_TRUE(SystemMaintenanceModel::detailText(*snapshots, en).contains(QStringLiteral("tmutil")));
    EXPECT_FALSE(SystemMaintenanceModel::detailText(*find(tiles, "junk"), en).isEmpty()) << "a not-checked tile says when it will be";

    // The backup analysis: running, failed without results, and every tool missing.
    s.setBackupScanInProgress(true);
    // Running outranks the completed flag and the source statuses, which are both still set.
    EXPECT_EQ(find(SystemMaintenanceModel::tiles(s, true), "backups")->status, SystemMaintenanceModel::TileStatus::running);
    EXPECT_EQ(find(SystemMaintenanceModel::tiles(s, true), "apfsSnapshots")->status, SystemMaintenanceModel::TileStatus::running) << "the same analysis reads them";
    s.setBackupScanInProgress(false);
    // The error takes precedence over the earlier completion, as there are no backup entries to
    // show.
    s.setBackupScanError(BackupScanError::timeout);
    EXPECT_EQ(find(SystemMaintenanceModel::tiles(s, true), "backups")->status, SystemMaintenanceModel::TileStatus::failed);
    // Cleared so that the next status comes from the sources and not from the error.
    s.setBackupScanError(std::nullopt);
    s.setBackupSourceStatuses({{QLatin1String(BackupSourceState::kRsnapshot),
                                SourceStatus::toolMissing(QStringLiteral("source.reason.fileMissing"), QStringLiteral("/etc/rsnapshot.conf"))}});
    EXPECT_EQ(find(SystemMaintenanceModel::tiles(s, true), "backups")->status, SystemMaintenanceModel::TileStatus::unavailable);

    // A volume without snapshots still gets its tile, with the count 0.
    s.setApfsSnapshotGroups({APFSSnapshotGroup(QStringLiteral("/"), QStringLiteral("Disk"), {})});
    const auto withEmptyVolume = SystemMaintenanceModel::tiles(s, true);
    // An empty group is a result in itself: the status is figure rather than nothingFound,
    // although the count is 0.
    const auto* zero = find(withEmptyVolume, "apfsSnapshots");
    EXPECT_EQ(zero->status, SystemMaintenanceModel::TileStatus::figure);
    EXPECT_EQ(SystemMaintenanceModel::valueText(*zero, en), QStringLiteral("0 snapshots"));
}
