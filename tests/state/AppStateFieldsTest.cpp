/*
 * The setters, change announcements and derived values of AppState are checked here without
 * running a scan. Tests make the state through a StateFixture, whose changes() counts how often
 * one field is announced while a piece of code runs, and whose defaults hold the persisted values.
 * Table rows get a fresh fixture, so an earlier row cannot influence whether a store counts as a
 * change. The other tests walk one state through a sequence, where each step relies on the values
 * left by the one before.
 */
#include "AppStateTestSupport.h"
#include "platform/UuidText.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Field = AppState::Field;

namespace {

// The name is the part after the last slash, so "/r" becomes "r".
FSNodePtr fileNode(const QString& path, qint64 size = 10)
{
    return FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), false, size, {}, {});
}

// Tests that use this list care about its length; the fresh id keeps the elements distinct.
std::vector<Insight> insights(int n)
{
    std::vector<Insight> out;
    for (int i = 0; i < n; ++i) {
        Insight insight;
        insight.id = newUuid();
        insight.ruleID = QStringLiteral("grew");
        out.push_back(insight);
    }
    return out;
}

// Size and priority are the two inputs that the sum of reclaimable bytes is tested with; the
// remaining values are fixed fillers. The priority is set after construction, since the
// constructor call does not take it.
Recommendation recommendation(qint64 size, RecommendationPriority priority)
{
    StorageSource source{QStringLiteral("s"), QStringLiteral("S"), QStringLiteral("icon"), {}, QStringLiteral("s")};
    Recommendation r(newUuid(), source,
                     SourceCategory::restored(QStringLiteral("c"), QStringLiteral("C"), size, std::nullopt, RiskLevel::low,
                                              TrustLevel::safe, BenefitLevel::high),
                     KnowledgeObject{});
    r.setPriority(priority);
    return r;
}

} // namespace

// Storing a value equal to the stored one is silent for fields with equality and announced
// for the others; a different value is always announced.
TEST(AppStateFields, EqualStoresAreSilentExactlyForFieldsWithEquality)
{
    struct Case {
        const char* name;
        Field field;
        std::function<void(AppState&)> store; // run twice
        // The number of announcements expected from the second store: 0 where an equal value is
        // recognised, 1 where the field announces regardless.
        int announcedOnSecondStore;
    };
    // These values are created once, outside the rows, so that both stores of a row pass the same
    // one. Created inside the lambdas they would differ from call to call, and the rows that
    // expect 0 would fail.
    const TaskHandle task = TaskHandle::create();
    const QUuid id = newUuid();
    const FSNodePtr root = fileNode(QStringLiteral("/r"));
    const std::vector<Case> cases{
        {"activeScanRunID", Field::activeScanRunID, [&](AppState& s) { s.setActiveScanRunID(id); }, 0},
        {"scanTask (same task)", Field::scanTask, [&](AppState& s) { s.setScanTask(task); }, 0},
        {"lastScanDate", Field::lastScanDate, [](AppState& s) { s.setLastScanDate(Date(10)); }, 0},
        {"lastScanRoot", Field::lastScanRoot, [](AppState& s) { s.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/r"))); }, 0},
        {"availableDiskSpace", Field::availableDiskSpace, [](AppState& s) { s.setAvailableDiskSpace(5); }, 0},
        {"exactDuplicateHashes", Field::exactDuplicateHashes, [](AppState& s) { s.setExactDuplicateHashes({QStringLiteral("h")}); }, 0},
        {"vmInventory", Field::vmInventory, [](AppState& s) { VirtualMachine m;
                                                         m.id = VMIdentity{QStringLiteral("a")};
                                                         s.setVmInventory(VMInventory{{m}, {}, {}}); }, 0},
        {"backupEntries", Field::backupEntries, [&](AppState& s) { BackupEntry e;
                                                              e.id = id;
                                                              e.name = QStringLiteral("b");
                                                              s.setBackupEntries({e}); }, 0},
        {"mailAnalysisState", Field::mailAnalysisState,
         [](AppState& s) { s.setMailAnalysisState(OnDemandAnalysisState::failed(OnDemandAnalysisError::Kind::accessDenied)); }, 0},
        {"vmDetailResults", Field::vmDetailResults,
         [](AppState& s) { s.setVmDetailResults({{VMIdentity{QStringLiteral("a")}, VirtualMachine{}}}); }, 0},
        {"searchError", Field::searchError, [](AppState& s) { s.setSearchError(FileSearchError::indexUnavailable()); }, 0},
        {"helpQuery", Field::helpQuery, [](AppState& s) { s.setHelpQuery(QStringLiteral("APFS")); }, 0},
        {"scanPhase", Field::scanPhase, [](AppState& s) { s.setScanPhase(ScanPhase::Kind::scanning); }, 1},
        {"scanProgress", Field::scanProgress, [](AppState& s) { s.setScanProgress({}); }, 1},
        {"lastError", Field::lastError, [](AppState& s) { s.setLastError(std::nullopt); }, 1},
        {"scanRootNode", Field::scanRootNode, [&](AppState& s) { s.setScanRootNode(root); }, 1},
        {"largeFiles", Field::largeFiles, [&](AppState& s) { s.setLargeFiles({root}); }, 1},
        {"apfsSnapshotGroups", Field::apfsSnapshotGroups, [](AppState& s) { s.setApfsSnapshotGroups({}); }, 1},
        {"systemServices", Field::systemServices, [](AppState& s) { s.setSystemServices(std::nullopt); }, 1},
        {"latestSnapshot2", Field::latestSnapshot2, [](AppState& s) { s.setLatestSnapshot2(std::nullopt); }, 1},
        {"searchResults", Field::searchResults, [](AppState& s) { s.setSearchResults({}); }, 1},
    };
    for (const auto& c : cases) {
        StateFixture f;
        AppState& s = f.make();
        // The first store is not counted. It brings the field to the value, so that the counted
        // store below repeats it.
        c.store(s);
        EXPECT_EQ(f.changes(c.field, [&] { c.store(s); }), c.announcedOnSecondStore) << c.name;
    }

    StateFixture f;
    AppState& s = f.make();
    s.setScanTask(task);
    // A handle from a new create() call is unequal to the stored one, so tasks are told apart by
    // identity and not by what they do.
    EXPECT_EQ(f.changes(Field::scanTask, [&] { s.setScanTask(TaskHandle::create()); }), 1) << "another task of the same kind";
    s.setMailAnalysisState(OnDemandAnalysisState::failed(OnDemandAnalysisError::Kind::accessDenied));
    EXPECT_EQ(f.changes(Field::mailAnalysisState,
                        [&] { s.setMailAnalysisState(OnDemandAnalysisState::failed(OnDemandAnalysisError::Kind::readFailed)); }),
              1) << "failures with different errors differ";
    // Editing the list in place must announce it just as replacing it does, once for the whole
    // edit.
    EXPECT_EQ(f.changes(Field::largeFiles, [&] { s.modifyLargeFiles([](AppState::NodeList& l) { l.push_back(fileNode(QStringLiteral("/x"))); }); }), 1);
    EXPECT_EQ(s.largeFiles().size(), 1u);
}

// While the history screen is shown the seen count follows the insights; elsewhere it stays.
TEST(AppStateFields, InsightsSeenCountFollowsTheHistoryScreen)
{
    StateFixture f;
    // The stored count is seeded before make(), and the first check expects the new state to hold
    // 5.
    f.defaults->setInteger(QStringLiteral("drovenkel.seenInsightsCount"), 5);
    AppState& s = f.make();

    s.setCurrentInsights(insights(2)); // overview shown: nothing happens
    EXPECT_EQ(s.seenInsightsCount(), 5);

    // Three insights are fewer than the five already seen, so arriving at the history screen keeps
    // 5: the larger of the two numbers wins on arrival.
    s.setCurrentInsights(insights(3));
    s.navigate(NavigationTarget::fromSection(AppSection::storageHistory), NavigationSource::sidebar);
    EXPECT_EQ(s.seenInsightsCount(), 5) << "arriving never lowers the count";

    // With the history screen shown the count copies the list size even downwards, so going from
    // three insights to two turns 5 into 2 and writes 2 to the defaults.
    EXPECT_EQ(f.changes(Field::seenInsightsCount, [&] { s.setCurrentInsights(insights(2)); }), 1);
    EXPECT_EQ(s.seenInsightsCount(), 2);
    EXPECT_EQ(f.defaults->integerValue(QStringLiteral("drovenkel.seenInsightsCount")), 2);

    // Unchanged count: silent, but written again.
    f.defaults->remove(QStringLiteral("drovenkel.seenInsightsCount"));
    // The edit changes nothing, so 2 stays 2 and no announcement is due. Because the key was
    // removed just before, finding 2 there again can come only from a new write.
    EXPECT_EQ(f.changes(Field::seenInsightsCount, [&] { s.modifyCurrentInsights([](AppState::InsightList&) {}); }), 0);
    EXPECT_EQ(f.defaults->integerValue(QStringLiteral("drovenkel.seenInsightsCount")), 2);

    // Arriving with more insights than seen raises the count.
    s.navigate(NavigationTarget::fromSection(AppSection::overview), NavigationSource::sidebar);
    // The overview is shown at this point, so four insights leave the count at 2.
    s.setCurrentInsights(insights(4));
    EXPECT_EQ(s.seenInsightsCount(), 2);
    // Going back to the history screen counts as an arrival as well: the larger of 2 and 4 is
    // taken and saved.
    s.goBack();
    EXPECT_EQ(s.selectedSection(), AppSection::storageHistory);
    EXPECT_EQ(s.seenInsightsCount(), 4);
    EXPECT_EQ(f.defaults->integerValue(QStringLiteral("drovenkel.seenInsightsCount")), 4);
}

TEST(AppStateFields, NavigationForwardsTheSourceAndIgnoresStandingStill)
{
    StateFixture f;
    AppState& s = f.make();
    // The context is made for the sidebar but handed over with the menu as source. The explicit
    // source argument has to win, while the search text of the context survives.
    NavigationContext context = NavigationContext::defaultFor(NavigationSource::sidebar);
    context.searchText = QStringLiteral("cache");
    const auto target = NavigationTarget::fromSection(AppSection::largeFiles);
    s.navigate(target, NavigationSource::menu, context);
    EXPECT_EQ(s.navigation().current().context.source, NavigationSource::menu);
    EXPECT_EQ(s.navigation().current().context.searchText, QStringLiteral("cache"));
    EXPECT_EQ(s.currentNavigationTarget(), target);
    EXPECT_EQ(s.selectedSection(), AppSection::largeFiles);

    // A repeated navigation must not add a history entry. Comparing the entry id shows this,
    // because a new entry for the same target would look alike in its other values.
    const QUuid entry = s.navigation().current().id;
    s.navigate(target, NavigationSource::menu, context);
    EXPECT_EQ(s.navigation().current().id, entry);
    EXPECT_TRUE(s.navigation().canGoBack());
}

TEST(AppStateFields, DerivedScanValues)
{
    struct Case {
        bool runID;
        ScanPhase::Kind phase;
        bool scanning;
    };
    // A run id alone means scanning, whatever the phase. Without one the phase decides: idle,
    // complete and failed are at rest, while cancelling, mapping and analyzing count as under way.
    const Case cases[] = {{true, ScanPhase::Kind::complete, true}, {true, ScanPhase::Kind::idle, true},
                          {false, ScanPhase::Kind::idle, false}, {false, ScanPhase::Kind::complete, false},
                          {false, ScanPhase::Kind::failed, false}, {false, ScanPhase::Kind::cancelling, true},
                          {false, ScanPhase::Kind::mapping, true}, {false, ScanPhase::Kind::analyzing, true}};
    for (const auto& c : cases) {
        StateFixture f;
        AppState& s = f.make();
        if (c.runID)
            s.setActiveScanRunID(newUuid());
        s.setScanPhase(c.phase);
        EXPECT_EQ(s.isScanning(), c.scanning) << int(c.phase) << " run " << c.runID;
        // A scan under way over earlier results shows those results as cached; once it has
        // published (complete while its tail runs) the results are its own.
        s.setLastScanDate(Date(3));
        // For example, a run id with phase idle gives true, a run id with phase complete gives
        // false although it is still scanning, and no run id with phase idle gives false.
        EXPECT_EQ(s.isShowingCachedResults(), c.scanning && c.phase != ScanPhase::Kind::complete);
        // With no cache date set, the date of the last scan is the one displayed.
        EXPECT_EQ(s.displayedScanDate(), Date(3));
    }

    StateFixture f;
    AppState& s = f.make();
    // A result needs both a date and a root; the date alone is not enough.
    EXPECT_FALSE(s.hasScanResult());
    s.setLastScanDate(Date(1));
    EXPECT_FALSE(s.hasScanResult());
    s.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/r")));
    EXPECT_TRUE(s.hasScanResult());
    // Once set, the cache date takes precedence over the last scan date, here 0.5 over 1.
    s.setCacheDate(Date(0.5));
    EXPECT_EQ(s.displayedScanDate(), Date(0.5));

    EXPECT_EQ(s.reclaimableBytes(), 0);
    // High and medium priorities are summed, 100 + 50 = 150. The low one is large so that counting
    // it by mistake would be obvious.
    s.setRecommendations({recommendation(100, RecommendationPriority::high), recommendation(50, RecommendationPriority::medium),
                          recommendation(999, RecommendationPriority::low)});
    EXPECT_EQ(s.reclaimableBytes(), 150);

    s.setTotalDiskCapacity(1000);
    // Capacity minus free space would be 1000 + (2^63 - 1), which does not fit into a qint64. A
    // plain subtraction would overflow, so the check asks for a positive result and not for an
    // exact one.
    s.setAvailableDiskSpace(-std::numeric_limits<qint64>::max());
    EXPECT_GT(s.usedDiskSpace(), 0) << "a nonsensical free space must not wrap the used space";
}

TEST(AppStateFields, HelpRequestsAnnounceOnlyChanges)
{
    StateFixture f;
    AppState& s = f.make();
    s.presentHelp(QStringLiteral("APFS"));
    EXPECT_TRUE(s.isHelpPresented());
    EXPECT_EQ(s.helpQuery(), QStringLiteral("APFS"));
    int announced = 0;
    // Announcements are counted for whichever field they name, so the silence covers the presented
    // flag as well as the query.
    const auto c = QObject::connect(&s, &AppState::changed, [&](Field) { ++announced; });
    s.presentHelp(QStringLiteral("APFS"));
    // The slot holds a reference to the local counter and is disconnected before that counter goes
    // out of scope.
    QObject::disconnect(c);
    EXPECT_EQ(announced, 0);
}
