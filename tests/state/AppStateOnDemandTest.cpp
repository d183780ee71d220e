/*
 * Background analyses that a user starts by hand are tested here: mail, device backups, backups in
 * general and application updates. Fake services are placed in a StateFixture before make()
 * creates the state, a start call launches the work on a worker, and its result comes back through
 * the event loop of the main thread. Gates hold a fake scan at a known point, so a test can cancel
 * or start again while the scan is certain to be unfinished. The rules checked throughout are that
 * one run is active at a time, that a cancelled run cannot write its late result, and that a run
 * without a scanner ends in an error.
 */
#include "AppStateTestSupport.h"

#include "core/CancellationError.h"
#include "core/OnDemandAnalysisError.h"
#include "platform/UuidText.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Field = AppState::Field;
using Kind = OnDemandAnalysisState::Kind;

namespace {

// A scan as a test writes it: returns how many entries it found, or throws.
using Scan = std::function<int(const TaskHandle&)>;

// The mail and the device-backup analyses follow one pattern; each row drives one of them.
struct Analysis {
    const char* name;
    // Installs the scan as the service that a plain start uses. It has to be called before the
    // fixture makes its state.
    std::function<void(AppServices&, Scan)> install; // the service of the build
    std::function<void(AppState&)> start;             // as the screens do: no scan handed in
    std::function<void(AppState&, Scan)> startWith;   // with a scan handed in
    std::function<void(AppState&)> cancel;
    std::function<OnDemandAnalysisState(const AppState&)> state;
    // The id outlives a completed run but is cleared by a cancel, so its presence does not mean
    // that work is going on.
    std::function<std::optional<QUuid>(const AppState&)> runID;
    // The handle is held while the run is active and is empty after it completes, fails or is
    // cancelled.
    std::function<std::optional<TaskHandle>(const AppState&)> task;
    std::function<size_t(const AppState&)> entries;
    // Puts entries in place as an earlier run would have left them, which decides where a
    // cancelled run falls back to.
    std::function<void(AppState&, int)> setEntries;
    std::function<std::optional<Date>(const AppState&)> lastAnalyzedAt;
    // The text of the log line for a completed run, and below it the context key that carries the
    // number of entries.
    const char* logMessage;
    const char* logKey;
};

// The entries are default-constructed, because the tests look at how many there are and not at
// what they hold.
std::vector<MailClientEntry> mails(int n) { return std::vector<MailClientEntry>(size_t(n)); }
std::vector<IOSBackupEntry> devices(int n)
{
    std::vector<IOSBackupEntry> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(QUrl::fromLocalFile(QStringLiteral("/b/%1").arg(i)), QStringLiteral("iPhone"), std::nullopt, 1,
                         std::nullopt, std::nullopt);
    return out;
}

const std::vector<Analysis>& analyses()
{
    // The rows are built on first use and shared by the tests. They hold no state of their own, so
    // one test cannot affect another through them. The service lambdas capture the scan by value,
    // because the scan runs after the installing call has returned.
    static const std::vector<Analysis> rows{
        {"mail",
         [](AppServices& s, Scan scan) { s.mailScan = [scan](const TaskHandle& t) { return MailScanResult{mails(scan(t)), {}}; }; },
         [](AppState& s) { s.startMailAnalysis(); },
         [](AppState& s, Scan scan) {
             s.startMailAnalysis([scan](const TaskHandle& t) { return MailScanResult{mails(scan(t)), {}}; });
         },
         [](AppState& s) { s.cancelMailAnalysis(); },
         [](const AppState& s) { return s.mailAnalysisState(); },
         [](const AppState& s) { return s.mailAnalysisRunID(); },
         [](const AppState& s) { return s.mailAnalysisTask(); },
         [](const AppState& s) { return s.mailEntries().size(); },
         [](AppState& s, int n) { s.setMailEntries(mails(n)); },
         [](const AppState& s) { return s.mailLastAnalyzedAt(); },
         "Manuelle Mail-Analyse abgeschlossen", "clients"},
        {"device backups",
         [](AppServices& s, Scan scan) { s.iosBackupScan = [scan](const TaskHandle& t, bool) { return devices(scan(t)); }; },
         [](AppState& s) { s.startIOSBackupAnalysis(); },
         [](AppState& s, Scan scan) { s.startIOSBackupAnalysis([scan](const TaskHandle& t) { return devices(scan(t)); }); },
         [](AppState& s) { s.cancelIOSBackupAnalysis(); },
         [](const AppState& s) { return s.iosBackupAnalysisState(); },
         [](const AppState& s) { return s.iosBackupAnalysisRunID(); },
         [](const AppState& s) { return s.iosBackupAnalysisTask(); },
         [](const AppState& s) { return s.iosBackupEntries().size(); },
         [](AppState& s, int n) { s.setIosBackupEntries(devices(n)); },
         [](const AppState& s) { return s.iosBackupLastAnalyzedAt(); },
         "Manuelle iOS-Backup-Analyse abgeschlossen", "backups"},
    };
    return rows;
}

// The id doubles as the name, which keeps the expected skip sets easy to read.
AppUsageInfo app(const char* id, AppUpdateSource source, std::optional<QString> bundleID = std::nullopt)
{
    AppUsageInfo a;
    a.id = AppInstallationID{QString::fromLatin1(id)};
    a.name = QString::fromLatin1(id);
    a.updateSource = source;
    a.bundleID = std::move(bundleID);
    return a;
}

} // namespace

TEST(AppStateOnDemand, ACompletedRunStoresItsEntriesAndIsLogged)
{
    for (const auto& a : analyses()) {
        StateFixture f;
        a.install(f.services, [](const TaskHandle&) { return 3; });
        f.recordLogs();
        AppState& s = f.make();
        a.start(s);
        // The state is already running when the start call returns, before any event is processed,
        // so the run id and the task can be read straight away.
        EXPECT_EQ(a.state(s).kind(), Kind::running) << a.name;
        const auto run = a.runID(s);
        ASSERT_TRUE(run);
        ASSERT_TRUE(a.task(s));
        // Waiting for the end of running, and not for complete, lets a failed run end the wait
        // too. The next check then shows the wrong kind instead of a timeout.
        ASSERT_TRUE(waitUntil([&] { return a.state(s).kind() != Kind::running; })) << a.name;
        EXPECT_EQ(a.state(s).kind(), Kind::complete) << a.name;
        EXPECT_EQ(a.entries(s), 3u);
        EXPECT_TRUE(a.lastAnalyzedAt(s));
        EXPECT_FALSE(a.task(s));
        EXPECT_EQ(a.runID(s), run) << "the run id stays after the run";
        const auto lines = f.logsWith(QString::fromUtf8(a.logMessage));
        ASSERT_EQ(lines.size(), 1u) << a.name;
        EXPECT_EQ(lines[0].component, QStringLiteral("AppState"));
        EXPECT_EQ(lines[0].context.value(QString::fromLatin1(a.logKey)), QStringLiteral("3"));
    }
}

// The store build has no default scan: without one handed in nothing happens.
TEST(AppStateOnDemand, StoreBuildRunsOnlyAHandedInScan)
{
    for (const auto& a : analyses()) {
        StateFixture f;
        f.services.isDirectBuild = false;
        // The counter is shared because the scan lambda is copied into the services, and atomic
        // because the scan runs on a worker while the test reads the count.
        auto calls = std::make_shared<std::atomic<int>>(0);
        a.install(f.services, [calls](const TaskHandle&) { ++*calls; return 1; });
        AppState& s = f.make();
        a.start(s);
        // The start must leave no trace at all: the state stays idle and neither a run id nor a
        // task appears.
        EXPECT_EQ(a.state(s).kind(), Kind::idle) << a.name;
        EXPECT_FALSE(a.runID(s));
        EXPECT_FALSE(a.task(s));

        a.startWith(s, [](const TaskHandle&) { return 2; });
        ASSERT_TRUE(waitUntil([&] { return a.state(s).kind() == Kind::complete; })) << a.name;
        EXPECT_EQ(a.entries(s), 2u);
        // The installed scan counts its calls, so zero shows that the two entries came from the
        // scan handed in and that the service was not used as well.
        EXPECT_EQ(*calls, 0);
    }
}

TEST(AppStateOnDemand, ASecondStartWhileRunningIsIgnored)
{
    for (const auto& a : analyses()) {
        StateFixture f;
        // The gate holds the first scan, so the second start is sure to meet a run that is still
        // active.
        auto gate = f.gate();
        auto calls = std::make_shared<std::atomic<int>>(0);
        a.install(f.services, [gate, calls](const TaskHandle&) { ++*calls; gate->pass(); return 1; });
        AppState& s = f.make();
        a.start(s);
        const auto run = a.runID(s);
        const auto task = a.task(s);
        a.start(s);
        // A restart would bring a new id and a new task, so equal values show that the second
        // start did nothing.
        EXPECT_EQ(a.runID(s), run) << a.name;
        EXPECT_EQ(a.task(s), task);
        gate->open();
        ASSERT_TRUE(waitUntil([&] { return a.state(s).kind() == Kind::complete; }));
        // A wrongly started second scan might not have been counted yet when the first completes.
        // Settling gives it time to show up before the calls are compared.
        ASSERT_TRUE(settle());
        EXPECT_EQ(*calls, 1) << a.name;
    }
}

// Cancelling forgets the run: its late result is dropped and the state falls back to what the
// stored entries show.
TEST(AppStateOnDemand, CancelDropsTheLateResult)
{
    for (const auto& a : analyses()) {
        // Without earlier entries a cancel leads back to idle; with two of them it leads to
        // complete, since there is still something to show.
        for (int earlier : {0, 2}) {
            StateFixture f;
            auto gate = f.gate();
            a.install(f.services, [gate](const TaskHandle&) { gate->pass(); return 5; });
            AppState& s = f.make();
            a.setEntries(s, earlier);
            a.start(s);
            // The handle is copied before the cancel, because the state gives up its own and the
            // test still wants to see that the task was told to stop.
            const auto task = a.task(s);
            a.cancel(s);
            EXPECT_TRUE(task->isCancelled());
            EXPECT_FALSE(a.runID(s));
            EXPECT_FALSE(a.task(s));
            const Kind expected = earlier ? Kind::complete : Kind::idle;
            EXPECT_EQ(a.state(s).kind(), expected) << a.name << " earlier " << earlier;
            // The scan can return its five entries only from here on, after the cancel. Five
            // entries in the state would mean that the late result had been accepted.
            gate->open();
            ASSERT_TRUE(settle());
            EXPECT_EQ(a.state(s).kind(), expected) << a.name;
            EXPECT_EQ(a.entries(s), size_t(earlier)) << a.name;
        }
    }
}

// The result of a cancelled run that arrives while the next run is under way is dropped and
// leaves the new run alone.
TEST(AppStateOnDemand, AStaleRunDoesNotWriteIntoTheNextRun)
{
    for (const auto& a : analyses()) {
        StateFixture f;
        // One gate per run lets the test finish the first scan while the second is still held.
        auto first = f.gate();
        auto second = f.gate();
        auto calls = std::make_shared<std::atomic<int>>(0);
        a.install(f.services, [first, second, calls](const TaskHandle&) {
            // The first call returns 7 and the second 2, so the number of entries tells which run
            // wrote them.
            const bool isFirst = ++*calls == 1;
            (isFirst ? first : second)->pass();
            return isFirst ? 7 : 2;
        });
        AppState& s = f.make();
        a.start(s);
        a.cancel(s);
        // The scan of the cancelled run may now return. The wait that follows blocks the main
        // thread without processing events, so the result stays queued instead of being applied.
        first->open();
        // The first run's result now waits for the main thread; the next run starts first.
        ASSERT_TRUE(WorkerPool::background().waitForDone(std::chrono::seconds(20)));
        a.start(s);
        const auto run = a.runID(s);
        const auto task = a.task(s);
        // This delivers the queued result of the first run while the second is still held at its
        // gate. Zero entries afterwards mean that the 7 were dropped, and the unchanged task means
        // that the new run was not ended by mistake.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(a.state(s).kind(), Kind::running) << a.name;
        EXPECT_EQ(a.entries(s), 0u) << a.name;
        EXPECT_EQ(a.task(s), task);
        second->open();
        ASSERT_TRUE(waitUntil([&] { return a.state(s).kind() == Kind::complete; }));
        EXPECT_EQ(a.entries(s), 2u) << a.name;
        // The id still belongs to the second run, so the stale result did not replace it either.
        EXPECT_EQ(a.runID(s), run);
    }
}

TEST(AppStateOnDemand, FailuresBecomeTheirState)
{
    struct Case {
        const char* name;
        // Called inside the fake scan, so the exception leaves the scan just as an error of a real
        // scanner would.
        std::function<void()> fail;
        std::optional<OnDemandAnalysisState> expected; // none: back to what the entries show
    };
    // An OnDemandAnalysisError keeps its own kind, another exception becomes readFailed, and a
    // CancellationError is no failure at all.
    const Case cases[] = {
        {"access denied", [] { throw OnDemandAnalysisError(OnDemandAnalysisError::Kind::accessDenied); },
         OnDemandAnalysisState::failed(OnDemandAnalysisError::Kind::accessDenied)},
        {"anything else", [] { throw std::runtime_error("disk"); },
         OnDemandAnalysisState::failed(OnDemandAnalysisError::Kind::readFailed)},
        {"the scanner's own cancellation", [] { throw CancellationError(); }, std::nullopt},
    };
    for (const auto& a : analyses()) {
        for (const auto& c : cases) {
            StateFixture f;
            // The flag is shared with the installed scan, so clearing it lets the same service
            // succeed on the second start without making a new state.
            auto fail = std::make_shared<std::atomic<bool>>(true);
            auto thrower = c.fail;
            a.install(f.services, [fail, thrower](const TaskHandle&) {
                if (*fail)
                    thrower();
                return 1;
            });
            f.recordLogs();
            AppState& s = f.make();
            // Four earlier entries make the fallback visible: a scan that cancels itself ends in
            // complete, not idle, because there are entries to show.
            a.setEntries(s, 4);
            a.start(s);
            ASSERT_TRUE(waitUntil([&] { return a.state(s).kind() != Kind::running; }));
            // A row without an expected state stands for complete here, which follows from the
            // four entries stored before the start.
            EXPECT_EQ(a.state(s), c.expected.value_or(OnDemandAnalysisState(Kind::complete))) << a.name << ": " << c.name;
            EXPECT_EQ(a.entries(s), 4u) << "the old entries stay";
            EXPECT_FALSE(a.task(s));
            EXPECT_TRUE(f.logs->empty()) << "only completed runs are logged";

            // The id is kept to show that the next start opens a new run and does not continue the
            // one that ended.
            const auto failedRun = a.runID(s);
            *fail = false;
            a.start(s);
            EXPECT_EQ(a.state(s).kind(), Kind::running);
            EXPECT_NE(a.runID(s), failedRun);
            ASSERT_TRUE(waitUntil([&] { return a.state(s).kind() == Kind::complete; }));
        }
    }
}

// A build without the scanner says so instead of finding nothing.
TEST(AppStateOnDemand, AMissingScannerFailsTheRun)
{
    for (const auto& a : analyses()) {
        StateFixture f;
        // No scan is installed, so the start still enters running and then ends with readFailed.
        // An empty list with the state complete would wrongly read as nothing found.
        AppState& s = f.make();
        a.start(s);
        ASSERT_TRUE(waitUntil([&] { return a.state(s).kind() != Kind::running; }));
        EXPECT_EQ(a.state(s), OnDemandAnalysisState::failed(OnDemandAnalysisError::Kind::readFailed)) << a.name;
    }
}

TEST(AppStateOnDemand, DeviceBackupsReadTheLibraryOnlyInTheDirectBuild)
{
    for (bool direct : {true, false}) {
        // The optional tells three cases apart: not called, called with false and called with
        // true. A plain bool would hide whether the scan ran.
        auto access = std::make_shared<std::optional<bool>>();
        StateFixture f;
        f.services.isDirectBuild = direct;
        f.services.iosBackupScan = [access](const TaskHandle&, bool libraryAccess) {
            *access = libraryAccess;
            return devices(0);
        };
        AppState& s = f.make();
        s.startIOSBackupAnalysis();
        // In the store build no run begins, so there is no state change to wait for. Settling
        // covers both builds.
        ASSERT_TRUE(settle());
        if (direct)
            EXPECT_EQ(*access, std::optional<bool>(true));
        else
            EXPECT_FALSE(access->has_value()) << "no default scan in the store build";
    }
}

TEST(AppStateOnDemand, DeviceBackupsKeepWhyTheirFolderWasNotLookedAt)
{
    StateFixture f;
    f.services.iosBackupScan = [](const TaskHandle&, bool) {
        // An empty list together with a status is a successful scan result, so the run completes.
        // The status is what tells a missing folder from a folder without backups.
        return IOSBackupScanResult({}, SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"), QStringLiteral("/x")));
    };
    AppState& s = f.make();
    s.startIOSBackupAnalysis();
    ASSERT_TRUE(waitUntil([&] { return s.iosBackupAnalysisState().kind() == OnDemandAnalysisState::Kind::complete; }));
    ASSERT_TRUE(s.iosBackupSourceStatus());
    EXPECT_EQ(s.iosBackupSourceStatus()->kind, SourceStatus::Kind::notOnThisSystem);
    EXPECT_TRUE(s.iosBackupEntries().empty());
}

// ---------------------------------------------------------------- backups

namespace {

// Records what the state passed to the fake services. The optionals stay empty until the hints are
// asked for, which keeps a missing call distinct from a call with plain values. The scan counter
// is atomic because the fake scan runs on a worker.
struct BackupProbe {
    std::atomic<int> scans{0};
    std::optional<QUrl> hintFolder;
    std::optional<bool> hintFlag;
    std::optional<BackupScanError> hintError;
    std::optional<TMBackupStatus> hintStatus;
    size_t hintEntries = 0;
};

TimeMachineDestination destination(const char* id, const char* name)
{
    TimeMachineDestination d;
    d.id = QString::fromUtf8(id);
    d.name = QString::fromUtf8(name);
    return d;
}

// Each entry gets a fresh id, so tests compare entries by name.
BackupEntry namedEntry(const QString& name)
{
    BackupEntry e;
    e.id = newUuid();
    e.name = name;
    return e;
}

// Installs a backup scan, a converter from destinations to entries and a hint builder, and returns
// the probe that the scan and the hint builder write to. It has to be called before the fixture
// makes its state. With a gate the scan waits there before it returns; without one it runs
// through. The last argument decides whether the results claim that Time Machine was looked at.
std::shared_ptr<BackupProbe> fakeBackups(StateFixture& f, std::shared_ptr<Gate> gate = {}, bool timeMachineChecked = true)
{
    auto probe = std::make_shared<BackupProbe>();
    f.services.backupScan = [probe, gate, timeMachineChecked](const TaskHandle&) {
        ++probe->scans;
        if (gate)
            gate->pass();
        // The fixed results are two destinations, three tools and one snapshot group, which become
        // 2 + 3 = 5 entries. The timeout is reported beside real data, and it is there even when
        // Time Machine is marked as not checked.
        BackupScanResults r;
        r.timeMachine.destinations = {destination("tm1", "Disk A"), destination("tm2", "Disk B")};
        r.timeMachine.error = BackupScanError::timeout;
        r.timeMachine.backupStatus = TMBackupStatus::running(QString(), std::nullopt);
        r.otherTools = {namedEntry(QStringLiteral("Tool 1")), namedEntry(QStringLiteral("Tool 2")), namedEntry(QStringLiteral("Tool 3"))};
        r.snapshotGroups = {APFSSnapshotGroup(QStringLiteral("/"), QStringLiteral("Macintosh HD"), {})};
        r.timeMachineChecked = timeMachineChecked;
        r.sources = {{QStringLiteral("timeMachine"), timeMachineChecked ? SourceStatus::available()
                                                                      : SourceStatus::notOnThisSystem(QStringLiteral("source.reason.macOnly"))}};
        return r;
    };
    // The prefix marks entries that were made from a destination, so their place in the merged
    // list can be checked.
    f.services.timeMachineBackupEntry = [](const TimeMachineDestination& d) { return namedEntry(QStringLiteral("TM ") + d.name); };
    f.services.backupHints = [probe](const std::vector<BackupEntry>& entries, const std::vector<TimeMachineDestination>&,
                                     const std::vector<APFSSnapshotGroup>&, const std::optional<QUrl>& folder, qint64, qint64,
                                     bool flag, bool, const std::optional<BackupScanError>& error,
                                     const std::optional<TMBackupStatus>& status, const std::optional<bool>&) {
        probe->hintFolder = folder;
        // The tests expect this flag to match timeMachineChecked: true for the default fake and
        // false where Time Machine was not looked at.
        probe->hintFlag = flag;
        probe->hintError = error;
        probe->hintStatus = status;
        probe->hintEntries = entries.size();
        return std::vector<BackupHint>{{newUuid(), BackupHintPriority::information, QStringLiteral("hint"), std::nullopt}};
    };
    return probe;
}

} // namespace

TEST(AppStateBackups, ARunMergesTimeMachineFirstAndFeedsTheHints)
{
    StateFixture f;
    auto probe = fakeBackups(f);
    f.recordLogs();
    AppState& s = f.make();
    s.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/home/u")));
    // An old error is planted to show that the start clears it. It differs from the timeout that
    // the fake reports, so the two cannot be confused later.
    s.setBackupScanError(BackupScanError::accessDenied);
    s.startBackupAnalysis();
    EXPECT_TRUE(s.backupScanInProgress());
    EXPECT_FALSE(s.backupScanError());
    // The id is taken while the run is active, to compare it with the one that remains after the
    // end.
    const auto run = s.backupScanRunID();
    ASSERT_TRUE(waitUntil([&] { return !s.backupScanInProgress(); }));

    std::vector<QString> names;
    for (const auto& e : s.backupEntries())
        names.push_back(e.name);
    // Destinations come first in the order the scan gave them, then the tools in theirs.
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("TM Disk A"), QStringLiteral("TM Disk B"), QStringLiteral("Tool 1"),
                                           QStringLiteral("Tool 2"), QStringLiteral("Tool 3")}));
    EXPECT_EQ(s.timeMachineDestinations().size(), 2u);
    EXPECT_EQ(s.apfsSnapshotGroups().size(), 1u);
    EXPECT_EQ(s.backupScanError(), BackupScanError::timeout);
    // A run that brought results counts as completed even though it also reported a timeout.
    EXPECT_TRUE(s.hasCompletedBackupAnalysis());
    EXPECT_EQ(s.backupHints().size(), 1u);
    EXPECT_EQ(probe->hintFolder, QUrl::fromLocalFile(QStringLiteral("/home/u")));
    EXPECT_EQ(probe->hintFlag, true);
    EXPECT_EQ(probe->hintError, BackupScanError::timeout);
    EXPECT_EQ(probe->hintStatus, TMBackupStatus::running(QString(), std::nullopt));
    ASSERT_EQ(s.backupSourceStatuses().size(), 1u);
    EXPECT_TRUE(s.backupSourceStatuses()[0].status.isAvailable());
    // The hints receive the merged list of five entries, not just the three tools, so the merge
    // has to happen before the hints are asked for.
    EXPECT_EQ(probe->hintEntries, 5u);
    EXPECT_FALSE(s.backupScanTask());
    EXPECT_EQ(s.backupScanRunID(), run);
    const auto lines = f.logsWith(QStringLiteral("Manuelle Backup-Analyse abgeschlossen"));
    ASSERT_EQ(lines.size(), 1u);
    // The counts are logged as text, and the entries value is the merged total of five. Comparing
    // the whole context also catches an additional key.
    EXPECT_EQ(lines[0].context, (LogContext{{QStringLiteral("destinations"), QStringLiteral("2")},
                                            {QStringLiteral("entries"), QStringLiteral("5")},
                                            {QStringLiteral("snapshot_groups"), QStringLiteral("1")}}));
}

TEST(AppStateBackups, WhereTimeMachineIsNotCheckedItsErrorIsNeitherKeptNorHinted)
{
    StateFixture f;
    // The fake still reports its timeout here. That the state ends without an error is therefore
    // its own decision, based on the mark that Time Machine was not checked.
    auto probe = fakeBackups(f, {}, false);
    AppState& s = f.make();
    s.startBackupAnalysis();
    ASSERT_TRUE(waitUntil([&] { return !s.backupScanInProgress(); }));
    // The hint builder is still called, but is told that Time Machine was not looked at. An empty
    // optional would fail this comparison too.
    EXPECT_EQ(probe->hintFlag, false);
    EXPECT_FALSE(s.backupScanError());
    ASSERT_EQ(s.backupSourceStatuses().size(), 1u);
    EXPECT_EQ(s.backupSourceStatuses()[0].status.kind, SourceStatus::Kind::notOnThisSystem);
}

// Five independent situations, each in a block with its own fixture, so that no state or held gate
// carries over to the next.
TEST(AppStateBackups, DoubleStartsCancelsAndTheBuildGate)
{
    {
        StateFixture f;
        auto gate = f.gate();
        auto probe = fakeBackups(f, gate);
        AppState& s = f.make();
        s.startBackupAnalysis();
        s.startBackupAnalysis(); // the button pressed twice
        // Both starts were made while the scan was held, so the second met an active run. Just one
        // scan may be counted once everything has settled.
        gate->open();
        ASSERT_TRUE(waitUntil([&] { return !s.backupScanInProgress(); }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(probe->scans, 1);
    }
    {
        // Cancelled after the scans returned but before the results were applied.
        StateFixture f;
        auto gate = f.gate();
        fakeBackups(f, gate);
        f.recordLogs();
        AppState& s = f.make();
        s.startBackupAnalysis();
        const auto task = s.backupScanTask();
        // The gate is still closed, so the scan can deliver only after the cancel. The task is
        // copied beforehand, because the state lets go of its handle here.
        s.cancelBackupAnalysis();
        EXPECT_TRUE(task->isCancelled());
        EXPECT_FALSE(s.backupScanInProgress());
        EXPECT_FALSE(s.backupScanTask());
        gate->open();
        ASSERT_TRUE(settle());
        // The fake scan would have brought five entries, so an empty list shows that the late
        // results were dropped. The missing log line confirms that the run was not treated as
        // completed.
        EXPECT_TRUE(s.backupEntries().empty());
        EXPECT_FALSE(s.hasCompletedBackupAnalysis());
        EXPECT_FALSE(s.backupScanInProgress());
        EXPECT_TRUE(f.logs->empty());
    }
    {
        // A cancelled run that ends after the next run started leaves that run's task and
        // busy mark alone.
        StateFixture f;
        auto first = f.gate();
        auto second = f.gate();
        auto calls = std::make_shared<std::atomic<int>>(0);
        // The first call waits at the first gate and later calls at the second. Both runs return
        // empty results, because this case is about the task and the busy mark and not about
        // entries.
        f.services.backupScan = [first, second, calls](const TaskHandle&) {
            (++*calls == 1 ? first : second)->pass();
            return BackupScanResults{};
        };
        AppState& s = f.make();
        s.startBackupAnalysis();
        s.cancelBackupAnalysis();
        first->open();
        // The first run's result is now waiting for the main thread; the next run starts first.
        ASSERT_TRUE(WorkerPool::background().waitForDone(std::chrono::seconds(20)));
        s.startBackupAnalysis();
        const auto task = s.backupScanTask();
        ASSERT_TRUE(task);
        // The result of the cancelled run is delivered now, while the second scan is still held.
        // If the state did not tell the runs apart, this would clear the task and the busy mark of
        // the new run.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(s.backupScanTask(), task);
        EXPECT_TRUE(s.backupScanInProgress());
        second->open();
        ASSERT_TRUE(waitUntil([&] { return !s.backupScanInProgress(); }));
        EXPECT_FALSE(s.backupScanTask());
        // Empty results without an error count as a completed analysis.
        EXPECT_TRUE(s.hasCompletedBackupAnalysis());
    }
    {
        StateFixture f;
        f.services.isDirectBuild = false;
        // The scan is installed on purpose: zero scans then show that the store build refuses to
        // start, and not that there was nothing to call.
        auto probe = fakeBackups(f);
        AppState& s = f.make();
        s.startBackupAnalysis();
        ASSERT_TRUE(settle());
        EXPECT_FALSE(s.backupScanTask());
        EXPECT_FALSE(s.backupScanInProgress());
        EXPECT_FALSE(s.backupScanRunID());
        EXPECT_EQ(probe->scans, 0);
    }
    {
        // Without a scanner the run ends with an error instead of "no backups".
        StateFixture f;
        AppState& s = f.make();
        s.startBackupAnalysis();
        ASSERT_TRUE(waitUntil([&] { return !s.backupScanInProgress(); }));
        // An error alone does not decide about completion. A scan that ran and reported a timeout
        // counts as completed, whereas a run that had nothing to scan with does not.
        EXPECT_TRUE(s.backupScanError());
        EXPECT_FALSE(s.hasCompletedBackupAnalysis());
    }
}

// ---------------------------------------------------------------- application updates

TEST(AppStateUpdates, SkipSetFollowsSelectionSourceAndExclusions)
{
    // Holds copies of what the state passed to the checker in its latest call.
    struct Seen {
        QSet<AppInstallationID> skip;
        QSet<QString> excludedBundles;
        size_t apps = 0;
    };
    auto seen = std::make_shared<Seen>();
    StateFixture f;
    f.services.checkUpdates = [seen](const std::vector<AppUsageInfo>& apps, const QSet<QString>& bundles,
                                     const QSet<AppInstallationID>& skip, const TaskHandle&) {
        *seen = {skip, bundles, apps.size()};
        std::vector<AppUpdateEntry> out;
        for (const auto& a : apps)
            out.emplace_back(a, AppUpdateEntry::UpdateStatus::Kind::upToDate);
        return out;
    };
    AppState& s = f.make();
    // Three applications with three kinds of source; the skip set treats the unknown one
    // differently from the other two.
    const std::vector<AppUsageInfo> apps{app("A", AppUpdateSource::appStore), app("B", AppUpdateSource::sparkle),
                                         app("C", AppUpdateSource::unknown)};
    const AppInstallationID A{QStringLiteral("A")}, B{QStringLiteral("B")};

    // An empty selection starts no run, so the busy mark is not set even for a moment.
    s.startAppUpdateCheck(apps, {}, {}, {}, true);
    EXPECT_FALSE(s.isCheckingUpdates()) << "nothing selected";

    s.startAppUpdateCheck(apps, {A}, {}, {QStringLiteral("com.x")}, true);
    EXPECT_TRUE(s.isCheckingUpdates());
    ASSERT_TRUE(waitUntil([&] { return !s.isCheckingUpdates(); }));
    // A is selected and B is not, so B is skipped. C is not selected either, but its source is
    // unknown and it stays out of the skip set.
    EXPECT_EQ(seen->skip, QSet<AppInstallationID>{B});
    EXPECT_EQ(seen->excludedBundles, QSet<QString>{QStringLiteral("com.x")});
    // The checker still receives all three applications; the skip set tells it which to leave out,
    // and the list is not shortened beforehand.
    EXPECT_EQ(seen->apps, 3u);
    // The fake answers for every application it is given, the skipped one included, and the state
    // stores the answer unfiltered.
    EXPECT_EQ(s.appUpdates().size(), 3u);
    EXPECT_FALSE(s.activeAppUpdateRunID());
    EXPECT_FALSE(s.appUpdateTask());

    // A is both selected and excluded here. Exclusion wins, so A joins B in the skip set.
    s.startAppUpdateCheck(apps, {A}, {A}, {}, true);
    ASSERT_TRUE(waitUntil([&] { return !s.isCheckingUpdates(); }));
    EXPECT_EQ(seen->skip, (QSet<AppInstallationID>{A, B})) << "an excluded application is skipped even when selected";
}

TEST(AppStateUpdates, CancelDropsTheLateResultAndAMissingScannerSaysSo)
{
    {
        StateFixture f;
        // The gate keeps the check unfinished through the second start and the cancel, so its
        // answer is bound to arrive late.
        auto gate = f.gate();
        f.services.checkUpdates = [gate](const std::vector<AppUsageInfo>& apps, const QSet<QString>&,
                                         const QSet<AppInstallationID>&, const TaskHandle&) {
            gate->pass();
            return std::vector<AppUpdateEntry>{AppUpdateEntry(apps.front(), AppUpdateEntry::UpdateStatus::Kind::updateAvailable)};
        };
        AppState& s = f.make();
        const std::vector<AppUsageInfo> apps{app("A", AppUpdateSource::appStore)};
        s.startAppUpdateCheck(apps, {AppInstallationID{QStringLiteral("A")}}, {}, {}, true);
        const auto task = s.appUpdateTask();
        s.startAppUpdateCheck(apps, {AppInstallationID{QStringLiteral("A")}}, {}, {}, true); // busy: ignored
        EXPECT_EQ(s.appUpdateTask(), task);
        s.cancelAppUpdateCheck();
        EXPECT_TRUE(task->isCancelled());
        EXPECT_FALSE(s.isCheckingUpdates());
        gate->open();
        ASSERT_TRUE(settle());
        // The fake reports an available update for A, so an empty list proves that the late answer
        // was discarded.
        EXPECT_TRUE(s.appUpdates().empty());
    }
    {
        // No update scanner in this build: the applications that would be looked up report
        // the failure; skipped and excluded ones are not listed as checked.
        StateFixture f;
        AppState& s = f.make();
        // A is the one application to be looked up. B is skipped because it is not selected, and
        // C, which the skip set would not cover because of its unknown source, is left out through
        // its excluded bundle id.
        const std::vector<AppUsageInfo> apps{app("A", AppUpdateSource::appStore), app("B", AppUpdateSource::sparkle),
                                             app("C", AppUpdateSource::unknown, QStringLiteral("com.c"))};
        s.startAppUpdateCheck(apps, {AppInstallationID{QStringLiteral("A")}}, {}, {QStringLiteral("com.c")}, true);
        ASSERT_TRUE(waitUntil([&] { return !s.isCheckingUpdates(); }));
        ASSERT_EQ(s.appUpdates().size(), 1u);
        EXPECT_EQ(s.appUpdates()[0].id(), QStringLiteral("A"));
        EXPECT_EQ(s.appUpdates()[0].status.kind(), AppUpdateEntry::UpdateStatus::Kind::failed);
        // The entry has to carry a text, so that the failure can be explained and not just marked.
        EXPECT_FALSE(s.appUpdates()[0].status.message().isEmpty());
    }
}

// Where the mail clients' folders do not exist the state keeps that beside the empty list.
TEST(AppStateOnDemand, MailAnalysisKeepsWhatThisSystemLacks)
{
    // The missing folders are no failure: the run completes with an empty list, and the status
    // stored beside it says why the list is empty.
    StateFixture f;
    f.services.mailScan = [](const TaskHandle&) {
        return MailScanResult{{}, SourceStatus::notOnThisSystem(QStringLiteral("source.reason.noMailData"))};
    };
    AppState& s = f.make();
    s.startMailAnalysis();
    ASSERT_TRUE(waitUntil([&] { return s.mailAnalysisState().kind() == Kind::complete; }));
    EXPECT_TRUE(s.mailEntries().empty());
    ASSERT_TRUE(s.mailStatus());
    EXPECT_EQ(s.mailStatus()->kind, SourceStatus::Kind::notOnThisSystem);
}

// "No backup" needs a check that ran: Time Machine where it exists, else a tool of this system
// that was looked at while none failed.
TEST(AppStateBackups, AnEmptyListMeansNoBackupOnlyAfterACheckThatRan)
{
    using K = SourceStatus::Kind;
    // Turns a kind into a status with a dummy reason, since the outcome is tested by kind. The
    // switch has no default, which lets the compiler warn about a new kind; the last return is
    // there for paths it cannot rule out.
    const auto status = [](K kind) {
        switch (kind) {
        case K::available: return SourceStatus::available();
        case K::notOnThisSystem: return SourceStatus::notOnThisSystem(QStringLiteral("r"));
        case K::accessDenied: return SourceStatus::accessDenied(QStringLiteral("r"));
        case K::toolMissing: return SourceStatus::toolMissing(QStringLiteral("r"));
        case K::timedOut: return SourceStatus::timedOut(QStringLiteral("r"));
        case K::failed: return SourceStatus::failed(QStringLiteral("r"));
        case K::notChecked: return SourceStatus::notChecked(QStringLiteral("r"));
        }
        return SourceStatus::available();
    };
    struct Case {
        const char* what;
        bool timeMachine;
        std::optional<BackupScanError> error;
        // Pairs of source name and kind. The name matters as well as the kind, because an
        // available source is not a backup check under every name.
        std::vector<std::pair<const char*, K>> sources;
        bool ran;
    };
    // Where Time Machine was checked, its error decides. Elsewhere at least one backup tool must
    // be available and none may have failed or been denied access, while a missing tool does no
    // harm. The last row has an available source, but local snapshots are not a backup tool, so
    // the answer is still no.
    const Case cases[] = {
        {"Time Machine read", true, std::nullopt, {{"timeMachine", K::available}}, true},
        {"Time Machine failed", true, BackupScanError::timeout, {{"timeMachine", K::timedOut}}, false},
        {"rdiff-backup folders searched", false, std::nullopt,
         {{"timeMachine", K::notOnThisSystem}, {"rsnapshot", K::toolMissing}, {"rdiffBackup", K::available}}, true},
        {"one tool failed", false, std::nullopt, {{"rsnapshot", K::failed}, {"rdiffBackup", K::available}}, false},
        {"a folder could not be read", false, std::nullopt, {{"rdiffBackup", K::accessDenied}}, false},
        {"nothing here to look at", false, std::nullopt,
         {{"timeMachine", K::notOnThisSystem}, {"localSnapshots", K::available}, {"rsnapshot", K::toolMissing}}, false},
    };
    for (const Case& c : cases) {
        // The results are filled in by hand and asked directly, so this rule is tested without a
        // state, a worker or a wait.
        BackupScanResults r;
        r.timeMachineChecked = c.timeMachine;
        r.timeMachine.error = c.error;
        for (const auto& [source, kind] : c.sources)
            r.sources.push_back({QString::fromLatin1(source), status(kind)});
        EXPECT_EQ(r.ranABackupCheck(), c.ran) << c.what;
    }
}
