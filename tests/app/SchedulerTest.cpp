/*
 * Tests when a background scan falls due, whether it may start, and what the schedule records
 * afterwards. The first two tests pass plain values to decide and fireDate; the others drive a
 * BackgroundScanScheduler attached to an AppState whose scan service is replaced by a counter.
 * Time is a field the tests move by hand, and power and heat are read from small file trees, so
 * neither the machine nor the real date affects the result. A typical test arranges the fixture,
 * calls make, enables the schedule, moves the clock, starts a run directly or through the timer,
 * and then ends it through AppState.
 */
#include "AppTestSupport.h"
#include "app/BackgroundScanScheduler.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using namespace ScheduledScanRules;
using Step = ScheduledScanRules::Step;

namespace {

constexpr double kDay = 86400;

// A state whose scans the test ends, a stored folder, and power and thermal trees.
struct SchedulerFixture {
    QTemporaryDir dir;
    // An arbitrary fixed moment. The scheduler reads it through a callback, so moving it takes
    // effect without building a new scheduler.
    Date clock = Date::fromSecondsSince1970(1765450800);
    StateFixture f;
    int scans = 0;
    // The ID of the latest scan the state started, needed to end that run; empty until one starts.
    std::optional<QUuid> runID;
    bool windowActive = false;
    QString power, thermal;
    // Declared last and therefore destroyed first, while the state it was given and the clock its
    // callbacks read still exist.
    std::unique_ptr<BackgroundScanScheduler> scheduler;

    SchedulerFixture()
    {
        // This scan does no work and reports no end, so a run stays open until a test finishes it.
        // It captures this, so a fixture must stay where it was built.
        f.services.runScan = [this](AppState&, const QUrl&, QUuid id, TaskHandle, std::function<void()>) {
            ++scans;
            runID = id;
        };
        f.make();
        AppState::saveScanBookmark(QUrl::fromLocalFile(dir.path()), *f.defaults);
        // Mains online and a charging battery let a run pass even with onlyOnPower set.
        power = sysfsTree(dir, QStringLiteral("power"), {{"AC", {{"type", "Mains"}, {"online", "1"}}},
                                                         {"BAT0", {{"type", "Battery"}, {"status", "Charging"}}}});
        // Sysfs gives millidegrees: 40 °C against a critical point of 105 °C, far from any heat
        // skip.
        thermal = sysfsTree(dir, QStringLiteral("thermal"), {{"thermal_zone0", {{"temp", "40000"}, {"trip_point_0_type", "critical"},
                                                                                  {"trip_point_0_temp", "105000"}}}});
    }
    AppState& state() { return *f.state; }
    // The two tree paths are copied here, so a test that swaps one must do so before this call,
    // while clock and windowActive stay live. A second call destroys the earlier scheduler, and
    // references to it end there.
    BackgroundScanScheduler& make()
    {
        BackgroundScanScheduler::Environment env;
        env.now = [this] { return clock; };
        env.powerRoot = power;
        env.thermalRoot = thermal;
        env.windowActive = [this] { return windowActive; };
        scheduler = std::make_unique<BackgroundScanScheduler>(env);
        scheduler->setAppState(f.state.get());
        return *scheduler;
    }
    void enable(ScanScheduleInterval interval = ScanScheduleInterval::daily, bool onlyOnPower = true)
    {
        // Starts from the stored schedule rather than a fresh one, so the dates and skip reason
        // already in it are kept.
        ScanSchedule s = state().scanSchedule();
        s.isEnabled = true;
        s.interval = interval;
        s.onlyOnPower = onlyOnPower;
        state().setScanSchedule(s);
    }
    // Ends the latest run with the given phase, under the ID that the fake scan kept.
    void endRun(ScanPhase phase) { state().finishScanRun(runID, phase); }
};

// Captures the diagnostic events while it lives.
struct LogCapture : DiagnosticLog {
    std::vector<std::pair<DiagnosticLevel, QString>> events;
    DiagnosticLog* previous;
    // The log that was installed before is kept and put back by the destructor, so captures that
    // overlap must end in reverse order.
    LogCapture() { previous = DiagnosticLog::install(this); }
    ~LogCapture() override { DiagnosticLog::install(previous); }
    void log(DiagnosticLevel level, const QString&, const QString& message, const LogContext&) override
    {
        events.emplace_back(level, message);
    }
};

} // namespace

TEST(ScheduledScanRules, ChecksRunInTheirOrder)
{
    const auto base = Conditions{};
    // Changes a copy, so no case inherits a condition from the one before it.
    const auto with = [&](auto change) {
        Conditions c = base;
        change(c);
        return decide(c);
    };
    EXPECT_EQ(decide(base), (Decision{Step::run, std::nullopt}));
    // Each condition alone, and that an earlier one wins over every later one.
    EXPECT_EQ(with([](Conditions& c) { c.isScanning = c.onBattery = c.thermalCritical = c.windowActive = true, c.hasFolder = false; }),
              (Decision{Step::skip, ScanSkipReason::scanAlreadyRunning}));
    // From here each case drops the condition that won before and leaves the later ones set, so
    // the next reason in the order must appear. onlyOnPower stays at its default, which has to be
    // true for the battery to count here.
    EXPECT_EQ(with([](Conditions& c) { c.onBattery = c.thermalCritical = c.windowActive = true, c.hasFolder = false; }),
              (Decision{Step::skip, ScanSkipReason::onBattery}));
    EXPECT_EQ(with([](Conditions& c) { c.thermalCritical = c.windowActive = true, c.hasFolder = false; }),
              (Decision{Step::skip, ScanSkipReason::thermalPressure}));
    EXPECT_EQ(with([](Conditions& c) { c.windowActive = true, c.hasFolder = false; }),
              (Decision{Step::skip, ScanSkipReason::noBookmark}));
    // The window check comes last and its step differs: the scan is handed to the user instead of
    // skipped.
    EXPECT_EQ(with([](Conditions& c) { c.windowActive = true; }), (Decision{Step::handToUser, ScanSkipReason::windowActive}));
    // On battery without the only-on-power wish the scan runs.
    EXPECT_EQ(with([](Conditions& c) { c.onlyOnPower = false, c.onBattery = true; }), (Decision{Step::run, std::nullopt}));
}

TEST(ScheduledScanRules, FireDateFromThePersistedDates)
{
    const Date now = Date::fromSecondsSince1970(1765450800);
    // The earliest date allowed. Ten days back keeps it out of the way until a due date falls
    // before it.
    const Date early = now.addingSeconds(-10 * kDay);
    ScanSchedule s;
    s.interval = ScanScheduleInterval::weekly;
    EXPECT_FALSE(fireDate(s, now, early));
    s.isEnabled = true;
    EXPECT_EQ(fireDate(s, now, early), now.addingSeconds(7 * kDay)); // nothing ran yet: from now
    s.scheduledSince = now.addingSeconds(-2 * kDay);
    // Two of the seven days have passed, so five remain.
    EXPECT_EQ(fireDate(s, now, early), now.addingSeconds(5 * kDay));
    s.lastBackgroundScanDate = now.addingSeconds(-3 * kDay); // the last run wins over the start
    EXPECT_EQ(fireDate(s, now, early), now.addingSeconds(4 * kDay));
    // Thirty days ago plus seven is 23 days ago, which is before early at ten days ago, so early
    // is returned. With a limit 120 seconds ahead, that limit wins in the same way.
    s.lastBackgroundScanDate = now.addingSeconds(-30 * kDay); // overdue: as soon as allowed
    EXPECT_EQ(fireDate(s, now, early), early);
    EXPECT_EQ(fireDate(s, now, now.addingSeconds(120)), now.addingSeconds(120));
    // Taken as it stands, this date would give a wait of 407 days. Seven days, not the five that
    // scheduledSince would give, shows that the count begins at now.
    s.lastBackgroundScanDate = now.addingSeconds(400 * kDay); // a clock set back: no year-long wait
    EXPECT_EQ(fireDate(s, now, early), now.addingSeconds(7 * kDay));
}

TEST(BackgroundScanScheduler, EnablingStartsTheCountAndDisablingStopsIt)
{
    SchedulerFixture t;
    auto& scheduler = t.make();
    scheduler.schedule();
    EXPECT_FALSE(scheduler.isArmed());

    // No call to schedule() follows: writing the schedule to the state is enough for the scheduler
    // to note the start and arm its timer.
    t.enable(ScanScheduleInterval::weekly);
    EXPECT_EQ(t.state().scanSchedule().scheduledSince, t.clock);
    EXPECT_EQ(scheduler.fireDate(), t.clock.addingSeconds(7 * kDay));
    EXPECT_TRUE(scheduler.isArmed());

    ScanSchedule s = t.state().scanSchedule();
    s.isEnabled = false;
    t.state().setScanSchedule(s);
    EXPECT_FALSE(t.state().scanSchedule().scheduledSince);
    EXPECT_FALSE(scheduler.isArmed());
    EXPECT_FALSE(scheduler.fireDate());

    // On again after a background scan: the count follows that scan, no new start date.
    s.lastBackgroundScanDate = t.clock.addingSeconds(-kDay);
    // s was read before the switch-off and still carries the old start date, so this write passes
    // it in again. It must be gone once the schedule is enabled below.
    t.state().setScanSchedule(s);
    t.enable(ScanScheduleInterval::weekly);
    EXPECT_FALSE(t.state().scanSchedule().scheduledSince);
    // The scan was one day ago, so six of the seven days remain.
    EXPECT_EQ(scheduler.fireDate(), t.clock.addingSeconds(6 * kDay));
}

TEST(BackgroundScanScheduler, AfterARestartTheTimerAimsAtTheDueDateAndOverdueRunsAfterTheGrace)
{
    SchedulerFixture t;
    ScanSchedule s;
    s.isEnabled = true;
    s.interval = ScanScheduleInterval::daily;
    s.lastBackgroundScanDate = t.clock.addingSeconds(-3600);
    // Written before a scheduler exists, as a schedule left by an earlier session would be.
    t.state().setScanSchedule(s);

    auto& scheduler = t.make();
    const int writes = t.f.changes(AppState::Field::scanSchedule, [&] { scheduler.schedule(); });
    EXPECT_EQ(writes, 0); // a restart writes nothing
    // One hour of the day is used up, which leaves 23 hours.
    EXPECT_EQ(scheduler.fireDate(), t.clock.addingSeconds(kDay - 3600));

    // Overdue at start: shortly after, not at once and not an interval later.
    s.lastBackgroundScanDate = t.clock.addingSeconds(-3 * kDay);
    t.state().setScanSchedule(s);
    // The new scheduler replaces the one that the local reference names, so the check goes through
    // t.scheduler. The scan was due two days ago, and the start grace moves it to just after now.
    t.make().schedule();
    EXPECT_EQ(t.scheduler->fireDate(), t.clock.addingSeconds(kStartGrace));
}

TEST(BackgroundScanScheduler, ReenteringWritesLeaveOneTimerThatFiresOnce)
{
    SchedulerFixture t;
    auto& scheduler = t.make();
    // Within the grace the due date would be pushed past now, and the timer below would not fire
    // at once.
    t.clock = t.clock.addingSeconds(kStartGrace + 1); // past the grace
    // Switched on twice; each write of the schedule comes back into schedule().
    t.enable(ScanScheduleInterval::daily);
    t.enable(ScanScheduleInterval::weekly);
    t.enable(ScanScheduleInterval::daily);
    scheduler.schedule();
    // Make it due now: the one timer fires on the next turn of the event loop.
    ScanSchedule s = t.state().scanSchedule();
    // Two days ago plus the daily interval is yesterday, so writing this arms the timer with no
    // wait left.
    s.scheduledSince = t.clock.addingSeconds(-2 * kDay);
    t.state().setScanSchedule(s);
    ASSERT_TRUE(waitUntil([&] { return t.scans > 0; }, 5000));
    // Further turns of the event loop give a leftover second timer the chance to fire and raise
    // the count.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(t.scans, 1);
    EXPECT_TRUE(scheduler.isRunInFlight());
    // The fake scan is still open, and no next date is armed until the run has ended.
    EXPECT_FALSE(scheduler.isArmed());
}

TEST(BackgroundScanScheduler, SkipsRecordTheReasonAndBackOffAndAnOfferWaitsAnInterval)
{
    struct Case {
        const char* name;
        // Called before make() and enable(), because the tree paths are read when the scheduler is
        // built.
        std::function<void(SchedulerFixture&)> arrange;
        ScanSkipReason reason;
        bool pending; // handed to the user: offered once, then an interval later
    };
    const std::vector<Case> cases{
        {"laptop on battery", [](SchedulerFixture& t) {
             t.power = sysfsTree(t.dir, QStringLiteral("battery"), {{"AC", {{"type", "Mains"}, {"online", "0"}}},
                                                                    {"BAT0", {{"type", "Battery"}, {"status", "Discharging"}}}});
         }, ScanSkipReason::onBattery, false},
        {"critical heat", [](SchedulerFixture& t) {
             // 103 °C is still two degrees below the critical point, so the skip must begin before
             // that point is reached.
             t.thermal = sysfsTree(t.dir, QStringLiteral("hot"), {{"thermal_zone0", {{"temp", "103000"}, {"trip_point_0_type", "critical"},
                                                                                      {"trip_point_0_temp", "105000"}}}});
         }, ScanSkipReason::thermalPressure, false},
        {"no stored folder", [](SchedulerFixture& t) { t.f.defaults->remove(QStringLiteral("drovenkel.lastScanBookmark")); },
         ScanSkipReason::noBookmark, false},
        {"a scan runs", [](SchedulerFixture& t) { t.state().startScan(QUrl::fromLocalFile(t.dir.path())); },
         ScanSkipReason::scanAlreadyRunning, false},
        {"window in use", [](SchedulerFixture& t) { t.windowActive = true; }, ScanSkipReason::windowActive, true},
        {"window in use, long after the last background scan", [](SchedulerFixture& t) {
             t.windowActive = true;
             ScanSchedule s = t.state().scanSchedule();
             // After the clock moves two days this scan is seven days old, so by its date alone
             // the next would be six days overdue. The offer must still wait a full day, and the
             // scan date must stay as it was.
             s.lastBackgroundScanDate = t.clock.addingSeconds(-5 * kDay);
             t.state().setScanSchedule(s);
         }, ScanSkipReason::windowActive, true},
    };
    for (const Case& c : cases) {
        SchedulerFixture t;
        c.arrange(t);
        const std::optional<QUuid> usersRun = t.state().activeScanRunID();
        // The case with a running scan has already raised the counter, so the check compares with
        // this value and not with zero.
        const int scansBefore = t.scans;
        auto& scheduler = t.make();
        t.enable();
        const ScanSchedule before = t.state().scanSchedule();
        // Puts a daily schedule begun at the old time a day overdue, so the date checked at the
        // end must come from the back-off or the new interval.
        t.clock = t.clock.addingSeconds(2 * kDay);
        scheduler.runScheduledScan();

        const ScanSchedule after = t.state().scanSchedule();
        EXPECT_EQ(after.lastSkipReason, c.reason) << c.name;
        // An offer restarts the count at the present time; a plain skip leaves the start date
        // alone.
        EXPECT_EQ(after.scheduledSince, c.pending ? std::optional<Date>(t.clock) : before.scheduledSince) << c.name;
        EXPECT_EQ(after.lastBackgroundScanDate, before.lastBackgroundScanDate) << c.name;
        EXPECT_EQ(t.state().pendingBackgroundScan(), c.pending) << c.name;
        EXPECT_EQ(t.scans, scansBefore) << c.name;
        EXPECT_EQ(t.state().activeScanRunID(), usersRun) << c.name; // a running scan is left alone
        EXPECT_EQ(scheduler.fireDate(), t.clock.addingSeconds(c.pending ? kDay : kBackoff)) << c.name;
    }
}

TEST(BackgroundScanScheduler, ARunIsRecordedWhenItsOwnScanHasEnded)
{
    for (const auto& [ending, outcome] :
         std::vector<std::pair<const char*, BackgroundScanScheduler::RunOutcome>>{
             {"complete", BackgroundScanScheduler::RunOutcome::completed},
             {"failed", BackgroundScanScheduler::RunOutcome::failed},
             {"cancelled", BackgroundScanScheduler::RunOutcome::cancelled}}) {
        SchedulerFixture t;
        // Declared after the fixture, so the previous log is back in place before the scheduler
        // and state are destroyed.
        LogCapture log;
        auto& scheduler = t.make();
        t.enable();
        // An offer left from earlier, which the start of a run has to withdraw.
        t.state().setPendingBackgroundScan(true);
        QSignalSpy ended(&scheduler, &BackgroundScanScheduler::runEnded);
        t.clock = t.clock.addingSeconds(2 * kDay);
        scheduler.runScheduledScan();
        ASSERT_EQ(t.scans, 1) << ending;
        EXPECT_FALSE(t.state().pendingBackgroundScan());
        EXPECT_FALSE(t.state().scanSchedule().lastBackgroundScanDate) << "nothing recorded while it runs";

        // Later phases of the run, and another run's end, do not count.
        t.state().finishScanRun(QUuid::createUuid(), ScanPhase::Kind::complete);
        EXPECT_TRUE(ended.isEmpty());

        // An hour between start and end tells the two apart: the date recorded below must be that
        // of the end.
        t.clock = t.clock.addingSeconds(3600);
        if (QByteArray(ending) == "complete") {
            t.endRun(ScanPhase::Kind::complete);
        } else if (QByteArray(ending) == "failed") {
            t.endRun(ScanPhase::failed({QStringLiteral("NSPOSIXErrorDomain"), 5, QStringLiteral("I/O")}));
        } else {
            // The scan reports complete after the cancel, yet the outcome must remain cancelled.
            t.state().cancelScan();
            t.endRun(ScanPhase::Kind::complete); // cancelled after the first results were shown
        }
        ASSERT_EQ(ended.size(), 1) << ending;
        EXPECT_EQ(ended[0][0].value<BackgroundScanScheduler::RunOutcome>(), outcome) << ending;
        const ScanSchedule s = t.state().scanSchedule();
        // Every ended run uses up its interval; only a clean one leaves no trace in the log.
        EXPECT_EQ(s.lastBackgroundScanDate, t.clock) << ending;
        EXPECT_FALSE(s.scheduledSince) << ending;
        EXPECT_FALSE(s.lastSkipReason) << ending;
        // The next interval counts from the end of the run, for failed and cancelled runs as well,
        // so neither is retried at once.
        EXPECT_EQ(scheduler.fireDate(), t.clock.addingSeconds(kDay)) << ending;
        const bool warned = std::any_of(log.events.begin(), log.events.end(),
                                        [](const auto& e) { return e.first == DiagnosticLevel::warning; });
        EXPECT_EQ(warned, outcome != BackgroundScanScheduler::RunOutcome::completed) << ending;
    }
}
