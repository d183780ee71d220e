/*
 * Runs ScanAnalysisPhaseRunner over hand-built phases and checks the metrics, payloads, log
 * entries and cancellation that come out. Harness gives the runner a FakeClock and a
 * DiagnosticLogger, so durations are exact numbers instead of measured ones. In tests that need
 * phases to overlap, the runner works on a std::async thread while PhaseGate holds its phases. The
 * test thread waits for clock readings or running counts before it moves the clock or opens the
 * gate, which keeps the results independent of thread scheduling.
 */
#include "core/CancellationError.h"
#include "core/DrovenkelError.h"
#include "persistence/DiagnosticLogger.h"
#include "pipeline/ScanAnalysisPhaseRunner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <set>

using namespace drovenkel;
using Status = ScanPhaseResultStatus;

namespace {

// A clock the test moves by hand. Every reading is counted so that the test can tell when
// phases have taken their start or end time.
class FakeClock {
public:
    Date now()
    {
        std::lock_guard lock(m_mutex);
        ++m_reads;
        m_changed.notify_all();
        return Date(m_seconds);
    }
    // Takes milliseconds, while Date is built from seconds: 1000 becomes 1.0. No notify is needed,
    // since waiters wait for readings and not for a time.
    void setMs(qint64 ms)
    {
        std::lock_guard lock(m_mutex);
        m_seconds = static_cast<double>(ms) / 1000.0;
    }
    void advanceMs(qint64 ms)
    {
        std::lock_guard lock(m_mutex);
        m_seconds += static_cast<double>(ms) / 1000.0;
    }
    // The count is never reset, so callers pass the total since construction. Comparing with >=
    // means the wait cannot miss its target when several phases read the clock before this thread
    // wakes.
    bool waitForReads(int reads)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_reads >= reads; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    double m_seconds = 0;
    int m_reads = 0;
};

// Holds phase operations until the test lets each one go, and records how many ran at once.
class PhaseGate {
public:
    // Blocks the calling phase until its id is opened. Opened ids stay open, so two phases in one
    // test must not share an id, or opening one would free both.
    void pass(const QString& id)
    {
        std::unique_lock lock(m_mutex);
        m_entered.insert(id);
        m_mostRunning = std::max(m_mostRunning, ++m_running);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_opened.count(id) > 0; });
        // Leaves the count before returning to the runner, so a phase whose end time has been read
        // is no longer counted as running.
        --m_running;
        m_changed.notify_all();
    }
    void open(const QString& id)
    {
        std::lock_guard lock(m_mutex);
        m_opened.insert(id);
        m_changed.notify_all();
    }
    // Lets every operation that is waiting now go; returns their ids.
    std::set<QString> openAllWaiting()
    {
        // m_entered also keeps finished ids, so the waiting ones are those entered but not yet
        // opened. With p0 to p3 entered and p0 and p1 opened, this returns p2 and p3.
        std::lock_guard lock(m_mutex);
        std::set<QString> waiting;
        for (const auto& id : m_entered)
            if (!m_opened.count(id))
                waiting.insert(id);
        m_opened.insert(waiting.begin(), waiting.end());
        m_changed.notify_all();
        return waiting;
    }
    // A deadline only so that a broken runner fails instead of hanging the suite.
    bool waitUntilRunning(int n)
    {
        // Waits for exactly n. A brief overshoot could slip past this wait, but m_mostRunning
        // still keeps it.
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_running == n; });
    }
    int mostRunning()
    {
        std::lock_guard lock(m_mutex);
        return m_mostRunning;
    }
    size_t enteredCount()
    {
        std::lock_guard lock(m_mutex);
        return m_entered.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<QString> m_entered, m_opened;
    int m_running = 0;
    int m_mostRunning = 0;
};

// Builds a phase that is switched on and has an empty payload as its fallback, so a throwing
// operation leaves zero items. Tests change isEnabled or operation afterwards to reach the skipped
// outcomes.
AnyScanAnalysisPhase phase(const QString& id, ScanAnalysisExecutionClass cls, qint64 budget,
                           AnyScanAnalysisPhase::Operation op)
{
    AnyScanAnalysisPhase p;
    p.id = id;
    p.label = QStringLiteral("Label ") + id;
    p.executionClass = cls;
    p.softBudgetMs = budget;
    p.isEnabled = [] { return true; };
    p.fallback = ScanAnalysisPayload::largeFiles();
    p.operation = std::move(op);
    return p;
}

std::vector<FSNodePtr> files(int n)
{
    std::vector<FSNodePtr> out;
    for (int i = 0; i < n; ++i)
        out.push_back(FSNode::create(QUrl::fromLocalFile(QStringLiteral("/f%1").arg(i)), QStringLiteral("f%1").arg(i),
                                     false, 10, std::nullopt, std::nullopt));
    return out;
}

// Owns the clock and logger that env() refers to without owning them, so a harness has to outlive
// its run.
struct Harness {
    FakeClock clock;
    DiagnosticLogger logger;
    ScanAnalysisPhaseRunner::Environment env()
    {
        return {[this] { return clock.now(); }, &logger};
    }
    ScanAnalysisResults run(const std::vector<AnyScanAnalysisPhase>& phases, std::stop_token stop = {})
    {
        return ScanAnalysisPhaseRunner::run(phases, ScanAnalysisContext{}, stop, env());
    }
};

} // namespace

TEST(ScanAnalysisPhaseRunner, EmptyListGivesEmptyResults)
{
    Harness h;
    const auto r = h.run({});
    EXPECT_TRUE(r.metrics.empty());
    EXPECT_TRUE(r.largeFiles.empty());
}

// The operation itself advances the clock between the runner's start and end readings, so takesMs
// is exactly the duration to expect.
TEST(ScanAnalysisPhaseRunner, OutcomeOfOnePhase)
{
    struct Case {
        const char* name;
        qint64 takesMs;
        bool throws;
        bool enabled;
        bool available;
        ScanPhaseMetric metric;
        size_t payloadFiles;
        size_t errorLogs;
        std::optional<QString> loggedStatus;
    };
    const QString label = QStringLiteral("Label x");
    // The budget is inclusive: 2000 ms against 2000 completes, 2001 does not. Going over keeps the
    // 3 files. When a phase both throws and runs over, as with 2500 ms, the budget decides status
    // and reason, yet the payload is dropped and the error is still logged.
    const std::vector<Case> cases = {
        {"within budget", 2000, false, true, true, {label, 2000, 3, Status::completed, 2000, std::nullopt}, 3, 0, QStringLiteral("completed")},
        {"over budget keeps its result", 2001, false, true, true,
         {label, 2001, 3, Status::budgetExceeded, 2000, QStringLiteral("soft-budget-exceeded")}, 3, 0, QStringLiteral("budgetExceeded")},
        {"failing", 10, true, true, true, {label, 10, 0, Status::fallback, 2000, QStringLiteral("phase-error")}, 0, 1, QStringLiteral("fallback")},
        {"failing late", 2500, true, true, true,
         {label, 2500, 0, Status::budgetExceeded, 2000, QStringLiteral("soft-budget-exceeded")}, 0, 1, QStringLiteral("budgetExceeded")},
        {"switched off", 10, false, false, true,
         {label, 0, 0, Status::skipped, 2000, QStringLiteral("capability-unavailable")}, 0, 0, std::nullopt},
        // Not part of the application yet: no item count, so it cannot read as "found nothing".
        {"analysis not available", 10, false, true, false,
         {label, 0, std::nullopt, Status::skipped, 2000, QStringLiteral("analysis-unavailable")}, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        Harness h;
        bool ran = false;
        auto p = phase(QStringLiteral("x"), ScanAnalysisExecutionClass::localMetadata, 2000,
                       [&](const ScanAnalysisContext&, const std::stop_token&) -> ScanAnalysisPayload {
                           ran = true;
                           h.clock.advanceMs(c.takesMs);
                           if (c.throws)
                               throw DrovenkelError::accessDenied(QUrl::fromLocalFile(QStringLiteral("/x")));
                           return ScanAnalysisPayload::largeFiles(files(3));
                       });
        p.isEnabled = [&] { return c.enabled; };
        // A null operation is what makes a phase unavailable. It is separate from isEnabled, so
        // the two kinds of skipping can give different reasons.
        if (!c.available)
            p.operation = nullptr;

        const auto r = h.run({p});
        ASSERT_EQ(r.metrics.size(), 1u) << c.name;
        EXPECT_EQ(r.metrics[0], c.metric) << c.name;
        EXPECT_EQ(r.largeFiles.size(), c.payloadFiles) << c.name;
        EXPECT_EQ(ran, c.enabled && c.available) << c.name;

        const auto errors = h.logger.events(DiagnosticLevel::error);
        EXPECT_EQ(errors.size(), c.errorLogs) << c.name;
        if (!errors.empty()) {
            EXPECT_EQ(errors[0].component, QStringLiteral("ScanAnalysisPhaseRunner"));
            EXPECT_EQ(errors[0].context.value(QStringLiteral("phase")), QStringLiteral("x"));
        }
        const auto infos = h.logger.events(DiagnosticLevel::info);
        // Fatal because infos[0] is read below. Skipped phases expect no completion entry at all.
        ASSERT_EQ(infos.size(), c.loggedStatus ? 1u : 0u) << c.name;
        if (c.loggedStatus) {
            EXPECT_EQ(infos[0].message, QStringLiteral("Analysephase abgeschlossen"));
            EXPECT_EQ(infos[0].context.value(QStringLiteral("status")), *c.loggedStatus) << c.name;
            EXPECT_EQ(infos[0].context.value(QStringLiteral("ms")), QString::number(c.metric.durationMs));
            EXPECT_EQ(infos[0].context.value(QStringLiteral("budget_ms")), QStringLiteral("2000"));
            // Dereferencing itemCount is valid here: the one case without a count also has no
            // loggedStatus.
            EXPECT_EQ(infos[0].context.value(QStringLiteral("items")), QString::number(*c.metric.itemCount));
        }
    }
}

// The phases are given out of id order, so sorted metrics cannot come from the input order. The
// middle one throws a plain std::runtime_error instead of a DrovenkelError and must still end as a
// fallback while its neighbours deliver.
TEST(ScanAnalysisPhaseRunner, MetricsOrderedByIdAndAFailureStaysInItsPhase)
{
    Harness h;
    auto ok = [](int n) {
        return [n](const ScanAnalysisContext&, const std::stop_token&) -> ScanAnalysisPayload {
            return ScanAnalysisPayload::forgottenFiles(files(n));
        };
    };
    const std::vector<AnyScanAnalysisPhase> phases = {
        phase(QStringLiteral("virtual-machines"), ScanAnalysisExecutionClass::treeProjection, 2000, ok(1)),
        phase(QStringLiteral("large-files"), ScanAnalysisExecutionClass::treeProjection, 2000,
              [](const ScanAnalysisContext&, const std::stop_token&) -> ScanAnalysisPayload {
                  throw std::runtime_error("boom");
              }),
        phase(QStringLiteral("categories"), ScanAnalysisExecutionClass::treeProjection, 2000, ok(4)),
    };
    const auto r = h.run(phases);
    std::vector<QString> labels;
    for (const auto& m : r.metrics)
        labels.push_back(m.label);
    EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("Label categories"), QStringLiteral("Label large-files"),
                                            QStringLiteral("Label virtual-machines")}));
    EXPECT_EQ(r.metrics[1].resultStatus, Status::fallback);
    EXPECT_EQ(r.metrics[0].itemCount, 4);
    EXPECT_EQ(r.metrics[2].itemCount, 1);
    // Both other phases delivered forgotten files; the later id wins the shared field.
    EXPECT_EQ(r.forgottenFiles.size(), 1u);
}

TEST(ScanAnalysisPhaseRunner, AtMostTwoLocalMetadataPhasesAndWaitingCounts)
{
    Harness h;
    PhaseGate gate;
    std::vector<AnyScanAnalysisPhase> phases;
    for (int i = 0; i < 7; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        phases.push_back(phase(id, ScanAnalysisExecutionClass::localMetadata, 5000,
                               [&gate, id](const ScanAnalysisContext&, const std::stop_token&) -> ScanAnalysisPayload {
                                   gate.pass(id);
                                   return ScanAnalysisPayload::largeFiles();
                               }));
    }
    auto result = std::async(std::launch::async, [&] { return h.run(phases); });

    // Every phase reads its start time before queueing; then each second two finish.
    int reads = 7;
    ASSERT_TRUE(h.clock.waitForReads(reads));
    for (int second = 1, left = 7; left > 0; ++second) {
        const int running = std::min(2, left);
        ASSERT_TRUE(gate.waitUntilRunning(running)) << "second " << second;
        // The clock moves before the gate opens, so released phases read the new second as their
        // end time. Opening first could let one finish with the old time.
        h.clock.setMs(second * 1000);
        const auto finished = gate.openAllWaiting();
        ASSERT_EQ(static_cast<int>(finished.size()), running);
        left -= running;
        // The expected total grows from 7 starts to 9, 11, 13 and 14 as phases end. Waiting for it
        // also means the finished phases have left the running count, so the next waitUntilRunning
        // sees their successors and not a leftover 2.
        reads += running;
        ASSERT_TRUE(h.clock.waitForReads(reads)); // they have taken their end time
    }
    const auto r = result.get();

    EXPECT_EQ(gate.mostRunning(), 2);
    // Which phase gets a slot first is not fixed, so durations are compared without their labels.
    std::multiset<qint64> durations;
    for (const auto& m : r.metrics)
        durations.insert(m.durationMs);
    // The last phase waits 3000 ms for a slot and then works 1000 ms, which gives 4000. If the
    // start were read after queueing, each phase would show 1000.
    EXPECT_EQ(durations, (std::multiset<qint64>{1000, 1000, 2000, 2000, 3000, 3000, 4000}));
}

// Each operation stays at the gate until all five are counted, so any limit below five would make
// the wait run into its deadline.
TEST(ScanAnalysisPhaseRunner, TreeProjectionsAllRunAtOnce)
{
    Harness h;
    PhaseGate gate;
    std::vector<AnyScanAnalysisPhase> phases;
    for (int i = 0; i < 5; ++i) {
        const QString id = QStringLiteral("t%1").arg(i);
        phases.push_back(phase(id, ScanAnalysisExecutionClass::treeProjection, 2000,
                               [&gate, id](const ScanAnalysisContext&, const std::stop_token&) -> ScanAnalysisPayload {
                                   gate.pass(id);
                                   return ScanAnalysisPayload::largeFiles();
                               }));
    }
    auto result = std::async(std::launch::async, [&] { return h.run(phases); });
    EXPECT_TRUE(gate.waitUntilRunning(5));
    gate.openAllWaiting();
    EXPECT_EQ(result.get().metrics.size(), 5u);
}

TEST(ScanAnalysisPhaseRunner, CancellationWhilePhasesWaitEndsTheRunWithoutResults)
{
    Harness h;
    PhaseGate gate;
    std::vector<AnyScanAnalysisPhase> phases;
    for (int i = 0; i < 3; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        phases.push_back(phase(id, ScanAnalysisExecutionClass::localMetadata, 5000,
                               [&gate, id](const ScanAnalysisContext&, const std::stop_token&) -> ScanAnalysisPayload {
                                   gate.pass(id);
                                   return ScanAnalysisPayload::largeFiles();
                               }));
    }
    std::stop_source stop;
    auto result = std::async(std::launch::async, [&] { return h.run(phases, stop.get_token()); });
    // Three start readings together with two running phases show that the third has begun but has
    // no slot.
    ASSERT_TRUE(h.clock.waitForReads(3));
    ASSERT_TRUE(gate.waitUntilRunning(2));
    // The stop has to come before the gate opens. In the other order a finishing phase could pass
    // its slot to the third one before the stop is visible, and enteredCount could become 3.
    stop.request_stop();
    gate.openAllWaiting();
    EXPECT_THROW(result.get(), CancellationError);
    EXPECT_EQ(gate.enteredCount(), 2u); // the queued phase never started its work
}

// A CancellationError is not turned into a fallback as other exceptions are: the whole run throws,
// and the result of phase b is lost with it.
TEST(ScanAnalysisPhaseRunner, APhaseThatIsCancelledCancelsTheRun)
{
    Harness h;
    const auto r = [&] {
        return h.run({phase(QStringLiteral("a"), ScanAnalysisExecutionClass::treeProjection, 2000,
                            [](const ScanAnalysisContext&, const std::stop_token&) -> ScanAnalysisPayload {
                                throw CancellationError();
                            }),
                      phase(QStringLiteral("b"), ScanAnalysisExecutionClass::treeProjection, 2000,
                            [](const ScanAnalysisContext&, const std::stop_token&) -> ScanAnalysisPayload {
                                return ScanAnalysisPayload::largeFiles();
                            })});
    };
    EXPECT_THROW(r(), CancellationError);
}
