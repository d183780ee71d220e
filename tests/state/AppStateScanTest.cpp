/*
 * Drives the scan life cycle, the cache reset, the stored folder and the virtual-machine analyses
 * of AppState through replaced services. A test sets its fakes on a StateFixture, builds the state
 * with make() and then calls it. The fake scan pipeline records what startScan hands over and does
 * no work, so a run stays open until the test ends it with finishScanRun. Slower services wait at
 * a gate, which lets a test look at the state halfway; waitUntil and settle then let late answers
 * arrive before the last checks. Run ids and task handles tie a late answer to the request it
 * belongs to.
 */
#include "AppStateTestSupport.h"

#include "analysis/vm/VMInventory.h"
#include "platform/FileSystemError.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Field = AppState::Field;

namespace {

// The defaults entry that holds the chosen folder. Tests write it directly to plant spellings or
// junk that saveScanBookmark might not produce, and ask contains() for it because a resolve that
// returns nothing does not tell whether the entry was removed too.
const QString kBookmarkKey = QStringLiteral("drovenkel.lastScanBookmark");

// The name is what follows the last slash: section with index -1 turns "/r/new" into "new".
FSNodePtr scannedFileNode(const QString& path, qint64 size = 10)
{
    return FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), false, size, {}, {});
}

// What the fake pipeline was handed, run by run. The test ends runs itself.
struct PipelineRecord {
    // The four lists grow together, one entry for a start that got through to the pipeline, so an
    // index means the same run in all of them. An empty list therefore proves that a start was
    // refused.
    std::vector<QUuid> runs;
    std::vector<TaskHandle> tasks;
    std::vector<QUrl> folders;
    // Stored without being called. Folder access taken at the start is given back through this
    // callback, so it stays open until a test calls the entry.
    std::vector<std::function<void()>> dones;
};

// Called before f.make() in the tests here, so the state is built with the fake in place. The
// lambda and the test share the record, which keeps it alive whichever of them goes first. Since
// the lambda returns without calling done, the scan is still under way when startScan returns.
std::shared_ptr<PipelineRecord> fakePipeline(StateFixture& f)
{
    auto record = std::make_shared<PipelineRecord>();
    f.services.runScan = [record](AppState&, const QUrl& folder, QUuid run, TaskHandle task, std::function<void()> done) {
        record->runs.push_back(run);
        record->tasks.push_back(task);
        record->folders.push_back(folder);
        record->dones.push_back(std::move(done));
    };
    return record;
}

VirtualMachine machine(const char* id, const char* provider)
{
    VirtualMachine m;
    m.id = VMIdentity{QString::fromUtf8(id)};
    // The text has to be a raw value that VMProvider knows, such as "utm" or "qemu", because the
    // lookup result is dereferenced without a check.
    m.provider = *enumFromRaw<VMProvider>(std::string_view(provider));
    return m;
}

} // namespace

// ---------------------------------------------------------------- start, cancel, finish

TEST(AppStateScan, StartIsRefusedWhileAScanIsUnderWay)
{
    struct Case {
        const char* name;
        std::function<void(AppState&)> prepare;
    };
    // A scan under way shows in two ways, the run id and the phase. The first case sets the id
    // alone and the others a phase alone, so a guard that looked at just one of them would let a
    // second pipeline start.
    const Case cases[] = {
        {"run id present", [](AppState& s) { s.setActiveScanRunID(newUuid()); }},
        {"phase scanning", [](AppState& s) { s.setScanPhase(ScanPhase::Kind::scanning); }},
        {"phase mapping", [](AppState& s) { s.setScanPhase(ScanPhase::Kind::mapping); }},
        {"phase analyzing", [](AppState& s) { s.setScanPhase(ScanPhase::Kind::analyzing); }},
        {"phase cancelling", [](AppState& s) { s.setScanPhase(ScanPhase::Kind::cancelling); }},
    };
    for (const auto& c : cases) {
        StateFixture f;
        auto pipeline = fakePipeline(f);
        AppState& s = f.make();
        c.prepare(s);
        // An accepted start clears the last error. The error planted here has to survive, which
        // shows that a refused start returns before it touches anything.
        s.setLastError(DrovenkelError::scanCancelled());
        // Compared with its earlier value instead of with nothing, because the first case has an
        // id and the phase cases have none.
        const auto runBefore = s.activeScanRunID();
        s.startScan(QUrl::fromLocalFile(QStringLiteral("/tmp")));
        EXPECT_TRUE(pipeline->runs.empty()) << c.name;
        EXPECT_EQ(s.activeScanRunID(), runBefore) << c.name;
        EXPECT_FALSE(s.scanTask()) << c.name;
        EXPECT_TRUE(s.lastError()) << c.name;
    }
}

TEST(AppStateScan, StartAfterAFailedScanBeginsAFreshRun)
{
    StateFixture f;
    auto pipeline = fakePipeline(f);
    AppState& s = f.make();
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/u"));
    s.startScan(folder);
    const QUuid first = pipeline->runs.at(0);
    // Ending the run with its own id drops that id and sets the failed phase. Both are needed for
    // isScanning to turn false; if either stayed behind, the second start would be refused.
    s.finishScanRun(first, ScanPhase::failed({QStringLiteral("x"), 1, QStringLiteral("kaputt")}));
    // Leftovers of the first run: an error on show and a banner the user dismissed. The next start
    // has to reset both, or the new scan would show an old error and hide its own skipped folders.
    s.setLastError(DrovenkelError::unknown({QStringLiteral("x"), 1, QStringLiteral("kaputt")}));
    s.setIsSkippedDirectoriesBannerDismissed(true);
    EXPECT_FALSE(s.isScanning());

    s.startScan(folder);
    ASSERT_EQ(pipeline->runs.size(), 2u);
    EXPECT_NE(pipeline->runs[1], first);
    EXPECT_EQ(s.activeScanRunID(), pipeline->runs[1]);
    EXPECT_EQ(s.scanTask(), pipeline->tasks[1]);
    EXPECT_EQ(pipeline->folders[1], folder);
    EXPECT_FALSE(s.lastError());
    EXPECT_FALSE(s.isSkippedDirectoriesBannerDismissed());
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::scanning);
}

// A failed run keeps its folder until the next start. The results on screen count as earlier
// ones only where the run failed before it published its own.
TEST(AppStateScan, AFailedRunKeepsItsFolderAndWhetherTheEarlierResultsStayed)
{
    struct Case {
        const char* name;
        bool earlierResults;
        bool publishedBeforeFailing;
        bool earlierShown;
    };
    // In the last row earlier results exist, but the run reaches the complete phase before it
    // fails. What is on screen is then the run's own, so keptEarlierResults is false although
    // earlierResults is true.
    const Case cases[] = {
        {"over earlier results", true, false, true},
        {"no earlier results", false, false, false},
        {"after it published its own", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateFixture f;
        auto pipeline = fakePipeline(f);
        AppState& s = f.make();
        if (c.earlierResults) {
            // A scan date together with a scanned root is what makes the state count as having
            // earlier results.
            s.setLastScanDate(Date(10));
            s.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/home/u")));
        }
        const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/u/Privat"));
        s.startScan(folder);
        // The complete phase stands for the moment a run publishes. The run id is still set at
        // this point, so the finish that follows is accepted and can still turn the run into a
        // failed one.
        if (c.publishedBeforeFailing)
            s.setScanPhase(ScanPhase::Kind::complete);
        s.finishScanRun(pipeline->runs.at(0), ScanPhase::failed(DrovenkelError::accessDenied(folder)));
        ASSERT_TRUE(s.failedScan());
        EXPECT_EQ(s.failedScan()->folder, folder);
        EXPECT_EQ(s.failedScan()->keptEarlierResults, c.earlierShown);
        EXPECT_EQ(s.isShowingCachedResults(), c.earlierShown);
        ASSERT_TRUE(s.scanPhase().failure());
        EXPECT_EQ(s.scanPhase().failure()->kind(), DrovenkelError::Kind::accessDenied);

        // The record of the failure goes at the start, not at the end of the next run, even when
        // the same folder is scanned again.
        s.startScan(folder);
        EXPECT_FALSE(s.failedScan());
    }
}

// Access to the chosen folder is asked for in the store build only, and given back exactly
// once after the pipeline is done, and only when it was granted.
TEST(AppStateScan, FolderAccessIsPairedInTheStoreBuild)
{
    struct Case {
        bool direct;
        bool granted;
        int starts;
        int stops;
    };
    // The columns are direct, granted, starts, stops. In {false, false, 1, 0} the store build asks
    // once and is refused, so there is nothing to give back; a stop there would be unpaired. The
    // direct build asks for nothing even though access would be granted.
    const Case cases[] = {{true, true, 0, 0}, {false, true, 1, 1}, {false, false, 1, 0}};
    for (const auto& c : cases) {
        StateFixture f;
        f.services.isDirectBuild = c.direct;
        auto pipeline = fakePipeline(f);
        AppState& s = f.make();
        int starts = 0, stops = 0;
        const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/u/Dokumente"));
        s.startAccessingFolder = [&](const QUrl& u) { EXPECT_EQ(u, folder); ++starts; return c.granted; };
        s.stopAccessingFolder = [&](const QUrl& u) { EXPECT_EQ(u, folder); ++stops; };
        s.startScan(folder);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(stops, 0) << "access stays while the pipeline runs";
        // The access goes back through this callback; finishScanRun is not called here. A pipeline
        // therefore has to call done on every way out, or the folder stays open.
        pipeline->dones.at(0)();
        pipeline->dones.at(0)(); // a second report of the end gives nothing back twice
        EXPECT_EQ(stops, c.stops) << "direct " << c.direct << " granted " << c.granted;
    }
}

TEST(AppStateScan, CancelOnlyAffectsARunningScanAndOnlyOnce)
{
    StateFixture f;
    auto pipeline = fakePipeline(f);
    AppState& s = f.make();
    // Phases in which a scan has already ended. Without a check of the phase, a cancel would move
    // them to cancelling, and with no run left nothing would bring the state out of it again.
    for (auto phase : {ScanPhase::Kind::failed, ScanPhase::Kind::complete}) {
        s.setScanPhase(phase);
        s.cancelScan();
        EXPECT_EQ(s.scanPhase().kind(), phase);
    }

    s.setScanPhase(ScanPhase::Kind::idle);
    s.startScan(QUrl::fromLocalFile(QStringLiteral("/tmp")));
    s.cancelScan();
    // Cancelling signals the task and changes the phase, but does not end the run. The pipeline
    // still has to wind down, and keeping the id means that a new start is refused until it has.
    EXPECT_TRUE(pipeline->tasks.at(0).isCancelled());
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::cancelling);
    EXPECT_EQ(s.activeScanRunID(), pipeline->runs.at(0)) << "the run stays until the pipeline ends it";
    // The second cancel finds the phase already at cancelling, so it sets nothing and listeners
    // hear nothing: 0 announcements of the field.
    EXPECT_EQ(f.changes(Field::scanPhase, [&] { s.cancelScan(); }), 0);

    s.finishScanRun(pipeline->runs.at(0), ScanPhase::Kind::idle);
    EXPECT_FALSE(s.isScanning());
}

TEST(AppStateScan, FinishEndsOnlyTheCurrentRun)
{
    StateFixture f;
    auto pipeline = fakePipeline(f);
    AppState& s = f.make();
    s.startScan(QUrl::fromLocalFile(QStringLiteral("/tmp")));
    const QUuid run = pipeline->runs.at(0);
    EXPECT_FALSE(s.isCurrentScanRun(newUuid()));
    EXPECT_TRUE(s.isCurrentScanRun(run));

    // An id of another run, as a late pipeline would bring it. Both the active id and the phase
    // have to stay, or an old run could end the new one.
    s.finishScanRun(newUuid(), ScanPhase::Kind::complete);
    EXPECT_EQ(s.activeScanRunID(), run);
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::scanning);

    // Differs from the scanning phase that startScan set, so the check after the finish can tell a
    // phase that was kept from one that was set again.
    s.setScanPhase(ScanPhase::Kind::analyzing);
    s.finishScanRun(std::nullopt, std::nullopt); // absent id: acts on the current run
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::analyzing) << "no phase given keeps the phase";
    EXPECT_FALSE(s.activeScanRunID());
    EXPECT_FALSE(s.scanTask());
    EXPECT_FALSE(pipeline->tasks.at(0).isCancelled()) << "the ending task is not cancelled";
    // With no run active, an absent id equals the absent active id and counts as current, while
    // the id of the ended run no longer does. Work that belongs to no run can thus still write its
    // results.
    EXPECT_TRUE(s.isCurrentScanRun(std::nullopt));
    EXPECT_FALSE(s.isCurrentScanRun(run));
}

TEST(AppStateScan, WithoutAPipelineTheScanFailsOpenly)
{
    StateFixture f;
    // The direct build asks for no folder access. The store build is needed here so that the start
    // takes access that it then has to give back itself, since no pipeline will report an end.
    f.services.isDirectBuild = false;
    AppState& s = f.make();
    int stops = 0;
    s.stopAccessingFolder = [&](const QUrl&) { ++stops; };
    // The checks follow without a wait, so the whole failure has to be settled when startScan
    // returns: access returned, run ended, phase failed and an error with a text for the user.
    s.startScan(QUrl::fromLocalFile(QStringLiteral("/tmp")));
    EXPECT_EQ(stops, 1) << "the granted access is given back";
    EXPECT_FALSE(s.isScanning());
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::failed);
    ASSERT_TRUE(s.lastError());
    EXPECT_FALSE(s.lastError()->errorDescription().isEmpty());
}

// ---------------------------------------------------------------- the analysis-cache reset

TEST(AppStateScan, ResetDuringAScanSilencesTheRunAndClearsTheResults)
{
    auto deleted = std::make_shared<std::vector<QString>>();
    // Guards the list because the deletions may run away from the test's thread. The comparison
    // further down reads without the lock, after done has been seen and the last deletion is over.
    auto mutex = std::make_shared<std::mutex>();
    StateFixture f;
    auto pipeline = fakePipeline(f);
    // Builds a deletion that notes its name before it may throw, so a failing one is listed as
    // well. The first and the last fail here; the hash cache and the search index still have to be
    // tried after the scan cache threw, in this order.
    const auto note = [deleted, mutex](const char* what, bool fail) {
        return [deleted, mutex, what, fail] {
            {
                std::lock_guard lock(*mutex);
                deleted->push_back(QString::fromLatin1(what));
            }
            if (fail)
                throw std::runtime_error("disk gone");
        };
    };
    f.services.deleteScanCache = note("scan cache", true);
    f.services.deleteHashCache = note("hash cache", false);
    f.services.deleteSearchIndex = note("search index", true);
    AppState& s = f.make();

    // Two kinds of data are filled in from here: results of a scan, which the reset clears, and
    // mail entries, app updates and the cleanup history, which it leaves alone. A field added to
    // the state belongs to one of the two groups.
    s.setLargeFiles({scannedFileNode(QStringLiteral("/big"))});
    s.setLastScanDate(Date(1));
    s.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/r")));
    s.setVmDetailResults({{VMIdentity{QStringLiteral("m")}, VirtualMachine{}}});
    s.setSearchText(QStringLiteral("foo"));
    s.setMailEntries({MailClientEntry{}});
    s.setAppUpdates({AppUpdateEntry(AppUsageInfo{}, AppUpdateEntry::UpdateStatus::Kind::upToDate)});
    s.setCleanupHistory({CleanupRecord{}});
    s.setSearchTask(TaskHandle::create());
    // A copy of the handle, because the state may empty its own slot. The copy still shows the
    // cancellation afterwards.
    const auto searchTask = *s.searchTask();
    s.setIsComputingSearch(true);
    s.setVmAnalysisTask(TaskHandle::create());
    const auto vmTask = *s.vmAnalysisTask();
    s.setIsAnalyzingVMs(true);

    s.startScan(QUrl::fromLocalFile(QStringLiteral("/r")));
    const QUuid run = pipeline->runs.at(0);
    // Set after startScan, which clears the last error. Planted earlier, it would be gone before
    // the reset and could not show that the reset leaves it.
    s.setLastError(DrovenkelError::accessDenied(QUrl::fromLocalFile(QStringLiteral("/r/x"))));
    bool done = false;
    // The checks up to the wait hold as soon as the call returns: tasks cancelled, run id gone,
    // busy flags down. A run has to be cut off before the files go, since it could otherwise write
    // results into a state that is being cleared.
    s.deleteAnalysisCache([&] { done = true; });
    EXPECT_TRUE(pipeline->tasks.at(0).isCancelled());
    EXPECT_FALSE(s.scanTask());
    EXPECT_FALSE(s.activeScanRunID());
    EXPECT_TRUE(searchTask.isCancelled());
    EXPECT_TRUE(vmTask.isCancelled());
    EXPECT_FALSE(s.isComputingSearch());
    EXPECT_FALSE(s.isAnalyzingVMs());
    ASSERT_TRUE(waitUntil([&] { return done; }));

    EXPECT_EQ(*deleted, (std::vector<QString>{QStringLiteral("scan cache"), QStringLiteral("hash cache"), QStringLiteral("search index")}));
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::idle);
    EXPECT_TRUE(s.largeFiles().empty());
    EXPECT_FALSE(s.hasScanResult());
    EXPECT_TRUE(s.vmDetailResults().isEmpty());
    EXPECT_EQ(s.searchText(), QString());
    // Left alone: on-demand results, the protocol, the last error.
    EXPECT_EQ(s.mailEntries().size(), 1u);
    EXPECT_EQ(s.appUpdates().size(), 1u);
    EXPECT_EQ(s.cleanupHistory().size(), 1u);
    EXPECT_TRUE(s.lastError());

    // The old run's late writes and its end are refused.
    EXPECT_FALSE(s.isCurrentScanRun(run));
    // The reset dropped the run id, so this late end no longer matches and is ignored. Accepted,
    // it would set the complete phase on a state without results.
    s.finishScanRun(run, ScanPhase::Kind::complete);
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::idle);

    // Disk figures that are already 0 are not announced.
    done = false;
    EXPECT_EQ(f.changes(Field::totalDiskCapacity, [&] {
        s.deleteAnalysisCache([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }), 0);
}

// A scan started while the reset was still deleting the files keeps its phase and results.
TEST(AppStateScan, ResetDoesNotWipeAScanThatStartedMeanwhile)
{
    StateFixture f;
    auto pipeline = fakePipeline(f);
    // Holds the first deletion open, which puts the start of the new scan between the call of the
    // reset and the clearing that follows the deletions.
    auto gate = f.gate();
    f.services.deleteScanCache = [gate] { gate->pass(); };
    AppState& s = f.make();
    bool done = false;
    s.deleteAnalysisCache([&] { done = true; });

    s.startScan(QUrl::fromLocalFile(QStringLiteral("/r")));
    const QUuid run = pipeline->runs.at(0);
    s.setLargeFiles({scannedFileNode(QStringLiteral("/r/new"))}); // the new run publishes
    // From here the reset can run to its end and has to notice that another run is active by now.
    // Clearing regardless would set the phase to idle and empty the one large file while the new
    // pipeline still works.
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return done; }));

    EXPECT_EQ(s.activeScanRunID(), run);
    EXPECT_EQ(s.scanPhase().kind(), ScanPhase::Kind::scanning);
    EXPECT_EQ(s.largeFiles().size(), 1u);
}

// ---------------------------------------------------------------- the chosen folder

TEST(AppStateScan, ChosenFolderIsStoredAndResolved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QUrl folder = QUrl::fromLocalFile(dir.path());
    StateFixture f;
    auto pipeline = fakePipeline(f);
    AppState& s = f.make();
    EXPECT_FALSE(AppState::resolveLastScanBookmark(*f.defaults));

    // Stores the folder without starting anything, so the pipeline list stays empty.
    // chooseFolderAndScan further down stores and starts in one call.
    s.chooseBackgroundScanFolder(folder);
    EXPECT_TRUE(pipeline->runs.empty());
    EXPECT_EQ(AppState::resolveLastScanBookmark(*f.defaults), folder);
    EXPECT_EQ(s.lastScanBookmarkURL(), folder);

    // A real directory, because resolving succeeds for a folder that exists and drops the entry
    // otherwise. That is also why removing the directory below is enough to make the bookmark go.
    const QString inner = dir.filePath(QStringLiteral("inner"));
    ASSERT_TRUE(QDir().mkpath(inner));
    s.chooseFolderAndScan(QUrl::fromLocalFile(inner));
    ASSERT_EQ(pipeline->folders.size(), 1u);
    EXPECT_EQ(pipeline->folders[0], QUrl::fromLocalFile(inner));
    EXPECT_EQ(AppState::resolveLastScanBookmark(*f.defaults), QUrl::fromLocalFile(inner));

    // A folder that is not a local file cannot be stored: the old one stays.
    AppState::saveScanBookmark(QUrl(QStringLiteral("https://example.invalid/x")), *f.defaults);
    EXPECT_EQ(AppState::resolveLastScanBookmark(*f.defaults), QUrl::fromLocalFile(inner));

    // A stored folder that no longer resolves is removed on the first attempt.
    ASSERT_TRUE(QDir(inner).removeRecursively());
    EXPECT_FALSE(AppState::resolveLastScanBookmark(*f.defaults));
    EXPECT_FALSE(f.defaults->contains(kBookmarkKey));

    // A relative path and an empty value name no usable folder. Both are removed from the defaults
    // like a folder that has vanished, so the junk is not met again at the next attempt.
    for (const QByteArray& junk : {QByteArray("relative/path"), QByteArray()}) {
        f.defaults->setData(kBookmarkKey, junk);
        EXPECT_FALSE(AppState::resolveLastScanBookmark(*f.defaults));
        EXPECT_FALSE(f.defaults->contains(kBookmarkKey));
    }
}

// ---------------------------------------------------------------- virtual machines

// The stored folder grants access to the scanned folder only when both name the same folder,
// whatever "." / ".." components or trailing slash either path carries.
TEST(AppStateVM, ScopedAccessNeedsTheBookmarkOfTheScannedFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folders have to exist: a bookmark that does not resolve gives no access, and the
    // matching rows would fail for that reason instead of for their spelling.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("vm/child"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("other"))));
    const QString base = dir.path();
    struct Case {
        QString bookmark;
        std::optional<QString> scanned;
        bool access;
    };
    // The paths are compared after "." and ".." are worked out and a trailing slash is dropped:
    // "/vm/." and "/other/../vm" under the base both become "/vm" and match. Containing is not
    // enough. The base does not open "/vm" inside it, nor does "/vm/child" open its parent.
    const Case cases[] = {
        {base + QStringLiteral("/vm"), base + QStringLiteral("/vm"), true},
        {base + QStringLiteral("/vm"), base + QStringLiteral("/vm/"), true},
        {base + QStringLiteral("/vm/"), base + QStringLiteral("/vm"), true},
        {base + QStringLiteral("/vm/."), base + QStringLiteral("/other/../vm"), true},
        {base + QStringLiteral("/other/../vm"), base + QStringLiteral("/./vm"), true},
        {base, base + QStringLiteral("/vm"), false},
        {base + QStringLiteral("/vm/child"), base + QStringLiteral("/vm"), false},
        {base + QStringLiteral("/vm"), std::nullopt, false},
    };
    for (const auto& c : cases) {
        StateFixture f;
        AppState& s = f.make();
        // Written raw, so the dots and slashes of the row reach the comparison as they stand.
        f.defaults->setData(kBookmarkKey, c.bookmark.toUtf8());
        if (c.scanned)
            s.setLastScanRoot(QUrl::fromLocalFile(*c.scanned));
        // One list for both callbacks, which shows the order as well as the count: a start
        // followed by a stop.
        QStringList calls;
        s.startAccessingFolder = [&](const QUrl& u) { calls << QStringLiteral("start ") + u.toLocalFile(); return true; };
        s.stopAccessingFolder = [&](const QUrl& u) { calls << QStringLiteral("stop ") + u.toLocalFile(); };
        const auto access = s.makeVMScopedAccess();
        ASSERT_EQ(access.has_value(), c.access) << c.bookmark.toStdString() << " vs " << c.scanned.value_or("-").toStdString();
        if (!access)
            continue;
        // The access keeps the stored spelling. For the bookmark "/vm/." the root still ends in
        // the dot, and both callbacks get that same path, although the comparison worked on a
        // cleaned one.
        EXPECT_EQ(access->root, QUrl::fromLocalFile(c.bookmark));
        EXPECT_TRUE(access->beginAccess());
        access->endAccess();
        EXPECT_EQ(calls, (QStringList{QStringLiteral("start ") + c.bookmark, QStringLiteral("stop ") + c.bookmark}));
    }
}

// A state with a scanned folder whose bookmark matches and an inventory of two machines.
struct VMFixture {
    // Declared before the fixture, and members are destroyed in reverse order, so the state goes
    // before the directory it refers to.
    QTemporaryDir dir;
    StateFixture f;
    // Takes a state that is already built. The bookmark and the scanned root both name the
    // temporary directory, which is the condition for makeVMScopedAccess to return something; with
    // either one missing, no analysis starts.
    void prepare(AppState& s)
    {
        f.defaults->setData(kBookmarkKey, dir.path().toUtf8());
        s.setLastScanRoot(QUrl::fromLocalFile(dir.path()));
        s.setVmInventory(VMInventory{{machine("m1", "utm"), machine("m2", "parallels")}, {}, {}});
    }
};

TEST(AppStateVM, InventoryAnalysisStartsOnlyWithMachinesAndScope)
{
    {
        StateFixture f;
        f.services.analyzeVMs = [](const VMInventory& i, const VMScopedAccess&, const TaskHandle&) { return i; };
        AppState& s = f.make();
        // The missing folder is judged before the missing machines: with neither, the error is
        // missingScope, while a folder without machines returns silently further down.
        s.analyzeVMInventory(); // no machine, no scanned folder
        EXPECT_EQ(s.vmAnalysisError(), VMDetailAnalysisError::missingScope);
        EXPECT_FALSE(s.isAnalyzingVMs());

        s.cancelVMAnalysis(); // nothing runs, the error is still cleared
        EXPECT_FALSE(s.vmAnalysisError());

        s.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/r")));
        // Any error would do as a marker. It stays through both calls below, which shows that
        // these early returns neither clear an old error nor set a new one.
        s.setVmAnalysisError(VMDetailAnalysisError::differentVolume);
        s.analyzeVMInventory(); // scanned folder, no machine: nothing changes
        EXPECT_EQ(s.vmAnalysisError(), VMDetailAnalysisError::differentVolume);
        s.setVmInventory(VMInventory{{machine("m1", "utm")}, {}, {}});
        s.analyzeVMInventory(); // machines but no bookmark for the folder: nothing either
        EXPECT_EQ(s.vmAnalysisError(), VMDetailAnalysisError::differentVolume);
        EXPECT_FALSE(s.isAnalyzingVMs());
    }

    VMFixture v;
    ASSERT_TRUE(v.dir.isValid());
    auto gate = v.f.gate();
    // Atomic because the service runs on another thread: analyzeVMInventory returns while the
    // service still waits at the gate.
    auto calls = std::make_shared<std::atomic<int>>(0);
    // Three machines against the two passed in, so the check at the end can tell the stored answer
    // from the inventory that was there before.
    auto refined = VMInventory{{machine("m1", "utm"), machine("m2", "parallels"), machine("m3", "qemu")}, {}, {}};
    v.f.services.analyzeVMs = [gate, calls, refined](const VMInventory& i, const VMScopedAccess& a, const TaskHandle&) {
        ++*calls;
        EXPECT_EQ(i.machines.size(), 2u);
        EXPECT_TRUE(a.beginAccess());
        a.endAccess();
        gate->pass();
        return refined;
    };
    v.f.recordLogs();
    AppState& s = v.f.make();
    v.prepare(s);
    // An error of an earlier attempt. It has to go when the analysis starts, not when it ends, or
    // the screen would show it next to a running analysis.
    s.setVmAnalysisError(VMDetailAnalysisError::scopeUnavailable);
    s.analyzeVMInventory();
    EXPECT_TRUE(s.isAnalyzingVMs());
    EXPECT_FALSE(s.vmAnalysisError());
    const auto task = s.vmAnalysisTask();
    ASSERT_TRUE(task);
    s.analyzeVMInventory(); // busy: the running one is left alone
    EXPECT_EQ(s.vmAnalysisTask(), task);
    EXPECT_FALSE(task->isCancelled());

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !s.isAnalyzingVMs(); }));
    EXPECT_EQ(*calls, 1);
    EXPECT_EQ(s.vmInventory(), refined);
    EXPECT_TRUE(s.isVMInventoryAnalyzed());
    EXPECT_FALSE(s.vmAnalysisTask());
    const auto lines = v.f.logsWith(QStringLiteral("VM-Basisanalyse abgeschlossen"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].component, QStringLiteral("VMDetailCoordinator"));
    EXPECT_EQ(lines[0].context.value(QStringLiteral("maschinen")), QStringLiteral("3"));
    bool whole = false;
    // The duration differs from run to run, so the test asks just whether the text parses as a
    // whole number; the flag stays false for a fraction or an empty value.
    lines[0].context.value(QStringLiteral("ms")).toLongLong(&whole);
    EXPECT_TRUE(whole);
}

// The detail analysis takes the slot over: the running inventory analysis writes nothing.
TEST(AppStateVM, DetailAnalysisReplacesARunningInventoryAnalysis)
{
    VMFixture v;
    ASSERT_TRUE(v.dir.isValid());
    auto gate = v.f.gate();
    // Answers with an empty inventory on purpose: if the replaced analysis still wrote, the two
    // machines of the fixture would disappear and the comparison would show it.
    v.f.services.analyzeVMs = [gate](const VMInventory&, const VMScopedAccess&, const TaskHandle&) {
        gate->pass();
        return VMInventory{};
    };
    v.f.services.analyzeVMDetail = [](const VirtualMachine& m, const VMScopedAccess&, const TaskHandle&) {
        VirtualMachine analysed = m;
        analysed.facts.operatingSystem = VMFact<QString>::structural(QStringLiteral("linux"), VMFactSource::providerConfiguration);
        // The second value says whether the answer came from a cache and ends up in the log line.
        // It is true for m1, which gives "hit", and false for m2, which gives "miss".
        return VMDetailAnalysis{analysed, m.id.rawValue == QStringLiteral("m1")};
    };
    v.f.recordLogs();
    AppState& s = v.f.make();
    v.prepare(s);
    const VMInventory before = s.vmInventory();
    s.analyzeVMInventory();
    // Copied before the detail analysis takes over the slot, since the state then holds the newer
    // task.
    const auto baseTask = s.vmAnalysisTask();
    s.analyzeVMDetail(machine("m1", "utm"));
    EXPECT_TRUE(baseTask->isCancelled());
    // The detail analysis has no gate and finishes while the inventory analysis still waits.
    // Opening the gate afterwards delivers the older answer last, the order in which it could do
    // harm.
    ASSERT_TRUE(waitUntil([&] { return !s.isAnalyzingVMs(); }));
    gate->open();
    ASSERT_TRUE(settle());

    EXPECT_EQ(s.vmInventory(), before) << "the replaced inventory analysis wrote its result";
    EXPECT_FALSE(s.isVMInventoryAnalyzed());
    ASSERT_TRUE(s.vmDetailResults().contains(VMIdentity{QStringLiteral("m1")}));
    EXPECT_EQ(s.vmDetailResults().value(VMIdentity{QStringLiteral("m1")}).facts.operatingSystem.value(), QStringLiteral("linux"));
    EXPECT_FALSE(s.vmAnalysisTask());

    s.analyzeVMDetail(machine("m2", "parallels"));
    ASSERT_TRUE(waitUntil([&] { return !s.isAnalyzingVMs(); }));
    const auto lines = v.f.logsWith(QStringLiteral("VM-Detailanalyse abgeschlossen"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].context.value(QStringLiteral("provider")), QStringLiteral("utm"));
    EXPECT_EQ(lines[0].context.value(QStringLiteral("cache")), QStringLiteral("hit"));
    EXPECT_EQ(lines[1].context.value(QStringLiteral("provider")), QStringLiteral("parallels"));
    EXPECT_EQ(lines[1].context.value(QStringLiteral("cache")), QStringLiteral("miss"));
    EXPECT_TRUE(v.f.logsWith(QStringLiteral("VM-Basisanalyse abgeschlossen")).empty());
}

TEST(AppStateVM, FailedOrCancelledDetailAnalyses)
{
    VMFixture v;
    ASSERT_TRUE(v.dir.isValid());
    auto gate = v.f.gate();
    // The machine's id picks the outcome: "ok" answers, "unsupported" throws an error of the
    // analysis' own type, "slow" waits at the gate, and any other id throws a general exception.
    v.f.services.analyzeVMDetail = [gate](const VirtualMachine& m, const VMScopedAccess&, const TaskHandle&) -> VMDetailAnalysis {
        const QString id = m.id.rawValue;
        if (id == QStringLiteral("ok"))
            return {m, false};
        if (id == QStringLiteral("unsupported"))
            throw VMDetailAnalysisError::unsupportedProvider;
        if (id == QStringLiteral("slow")) {
            gate->pass();
            return {m, false};
        }
        throw std::runtime_error("broken config");
    };
    v.f.recordLogs();
    AppState& s = v.f.make();

    s.analyzeVMDetail(machine("ok", "utm")); // no scanned folder: no scope
    EXPECT_EQ(s.vmAnalysisError(), VMDetailAnalysisError::missingScope);
    EXPECT_FALSE(s.isAnalyzingVMs());

    v.prepare(s);
    s.analyzeVMDetail(machine("ok", "utm"));
    ASSERT_TRUE(waitUntil([&] { return !s.isAnalyzingVMs(); }));
    ASSERT_EQ(s.vmDetailResults().size(), 1);

    struct Case {
        const char* id;
        VMDetailAnalysisError expected;
    };
    // An error of the analysis' own type reaches the state unchanged. "weird" ends in the general
    // exception, which the state cannot name more closely and reports as scopeUnavailable.
    for (const Case c : {Case{"unsupported", VMDetailAnalysisError::unsupportedProvider},
                         Case{"weird", VMDetailAnalysisError::scopeUnavailable}}) {
        // Emptied for each case, so the count of one below means one warning per failure and not
        // the sum of both.
        v.f.logs->clear();
        s.analyzeVMDetail(machine(c.id, "lima"));
        ASSERT_TRUE(waitUntil([&] { return !s.isAnalyzingVMs(); }));
        EXPECT_EQ(s.vmAnalysisError(), c.expected) << c.id;
        EXPECT_FALSE(s.vmAnalysisTask());
        const auto lines = v.f.logsWith(QStringLiteral("VM-Detailanalyse nicht verfügbar"));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, QStringLiteral("warning"));
        EXPECT_EQ(lines[0].context.value(QStringLiteral("provider")), QStringLiteral("lima"));
    }
    EXPECT_EQ(s.vmDetailResults().size(), 1) << "an earlier result stays";

    // Cancelled (as a scan start does): the late result is not stored.
    s.analyzeVMDetail(machine("slow", "utm"));
    // The busy flag drops at the cancel although the service still waits at the gate. Its answer
    // then meets a cancelled task and is thrown away, so "slow" does not appear among the results.
    s.cancelVMAnalysis();
    EXPECT_FALSE(s.isAnalyzingVMs());
    gate->open();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(s.vmDetailResults().contains(VMIdentity{QStringLiteral("slow")}));
    EXPECT_FALSE(s.isAnalyzingVMs());
}

// A screen that goes away cancels only its own kind of analysis: leaving the overview does not
// stop the detail analysis the detail screen started meanwhile.
TEST(AppStateVM, CancelIsScopedToItsOwnAnalysis)
{
    VMFixture v;
    ASSERT_TRUE(v.dir.isValid());
    auto gate = v.f.gate();
    v.f.services.analyzeVMDetail = [gate](const VirtualMachine& m, const VMScopedAccess&, const TaskHandle&) {
        gate->pass();
        return VMDetailAnalysis{m, false};
    };
    AppState& s = v.f.make();
    v.prepare(s);
    s.analyzeVMDetail(machine("m1", "utm"));
    const auto task = s.vmAnalysisTask();
    ASSERT_TRUE(task);
    // The running task is a detail analysis, so a cancel for the inventory kind passes it by. The
    // kind has to be compared because both analyses share one slot and one busy flag.
    s.cancelVMAnalysis(AppState::VMAnalysisKind::inventory);
    EXPECT_FALSE(task->isCancelled());
    EXPECT_TRUE(s.isAnalyzingVMs());
    s.cancelVMAnalysis(AppState::VMAnalysisKind::detail);
    EXPECT_TRUE(task->isCancelled());
    EXPECT_FALSE(s.isAnalyzingVMs());
    gate->open();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(s.vmDetailResults().isEmpty());
}

// The busy flag is the state's, and a cache that could not be deleted is named, never shown
// as deleted.
TEST(AppStateScan, CacheDeletionKeepsItsBusyFlagAndReportsWhatStayed)
{
    StateFixture f;
    auto gate = f.gate();
    // Keeps the deletion going long enough for the busy flag to be seen; without the gate it could
    // be over before the check.
    f.services.deleteScanCache = [gate] { gate->pass(); };
    f.services.deleteHashCache = [] {
        throw FileSystemError(FileSystemError::Operation::write, QStringLiteral("/data/hash-cache.json"), QStringLiteral("Permission denied"));
    };
    f.services.deleteSearchIndex = [] {};
    AppState& s = f.make();
    bool done = false;
    s.deleteAnalysisCache([&] { done = true; });
    EXPECT_TRUE(s.isDeletingAnalysisCache());
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(s.isDeletingAnalysisCache());
    // One of the three deletions failed, so there is one entry. Its text carries the file name
    // from the exception, which tells the user what is still on disk.
    ASSERT_EQ(s.analysisCacheDeletionFailures().size(), 1);
    EXPECT_TRUE(s.analysisCacheDeletionFailures().front().contains(QStringLiteral("hash-cache.json")));

    // A later deletion that succeeds clears the failure.
    f.services.deleteHashCache = [] {};
    // A second state from the same fixture, built after the service was replaced so that it
    // deletes with the working one.
    AppState& again = f.make();
    done = false;
    again.deleteAnalysisCache([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(again.analysisCacheDeletionFailures().isEmpty());
}

// The stored folder is read as chosen, whether or not it can be reached now, and stays stored.
TEST(AppStateScan, StoredFolderIsReadWithoutSideEffects)
{
    StateFixture f;
    f.make();
    EXPECT_FALSE(AppState::storedScanBookmarkPath(*f.defaults));
    // A path that is not there, as with a drive that is not plugged in. Resolving would drop such
    // an entry; this reader returns it as text.
    const QString unplugged = QStringLiteral("/media/nobody/unplugged-drive/Fotos");
    AppState::saveScanBookmark(QUrl::fromLocalFile(unplugged), *f.defaults);
    EXPECT_EQ(AppState::storedScanBookmarkPath(*f.defaults), unplugged);
    // The same read again: it would come back empty if the first one had removed the entry.
    EXPECT_EQ(AppState::storedScanBookmarkPath(*f.defaults), unplugged);
}
