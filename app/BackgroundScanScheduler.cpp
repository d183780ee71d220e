/*
 * Runs the user's scan schedule: the dates stored in it give a due date, one timer waits for that
 * date, and a firing checks the machine's condition to start a scan, offer it to the user or put
 * it off. Each of these outcomes records its dates or a new earliest time, then the timer is aimed
 * again. Edits of the schedule go through the state, whose change notice leads back into the
 * aiming step, so that step has to stand being re-entered. A started scan is followed by its run
 * id, and its interval counts as used once the state no longer carries that id.
 */
#include "app/BackgroundScanScheduler.h"

#include "platform/DiagnosticLog.h"
#include "state/AppState.h"

#include <algorithm>
#include <cmath>

namespace drovenkel {

namespace ScheduledScanRules {

Decision decide(const Conditions& c)
{
    if (c.isScanning)
        return {Step::skip, ScanSkipReason::scanAlreadyRunning};
    if (c.onlyOnPower && c.onBattery)
        return {Step::skip, ScanSkipReason::onBattery};
    if (c.thermalCritical)
        return {Step::skip, ScanSkipReason::thermalPressure};
    if (!c.hasFolder)
        return {Step::skip, ScanSkipReason::noBookmark};
    // Comes last, so the user is offered a scan only when nothing else stands against it. An
    // active window without a folder to scan is a plain skip.
    if (c.windowActive)
        return {Step::handToUser, ScanSkipReason::windowActive};
    return {Step::run, std::nullopt};
}

std::optional<Date> fireDate(const ScanSchedule& schedule, Date now, Date notBefore)
{
    if (!schedule.isEnabled)
        return std::nullopt;
    Date base = schedule.lastBackgroundScanDate ? *schedule.lastBackgroundScanDate
              : schedule.scheduledSince         ? *schedule.scheduledSince
                                                : now;
    // With now at 5000 s and an interval of 3600 s, a base of 9000 s is cut to 5000 s, which makes
    // the scan due at 8600 s instead of 12600 s.
    base = std::min(base, now);
    // An overdue date gives way to `notBefore`: base 1000 s plus 3600 s is 4600 s, but with
    // `notBefore` at 5120 s the timer aims at 5120 s.
    return std::max(base.addingSeconds(timeInterval(schedule.interval)), notBefore);
}

} // namespace ScheduledScanRules

namespace {

const QString kComponent = QStringLiteral("BackgroundScanScheduler");

} // namespace

using namespace ScheduledScanRules;

BackgroundScanScheduler::BackgroundScanScheduler(Environment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BackgroundScanScheduler::timerFired);
    m_notBefore = m_env.now().addingSeconds(kStartGrace);
}

void BackgroundScanScheduler::setAppState(AppState* state)
{
    // Without this, a state set earlier would go on re-aiming the timer.
    disconnect(m_stateConnection);
    m_state = state;
    if (state)
        m_stateConnection = connect(state, &AppState::changed, this, [this](AppState::Field field) {
            if (field == AppState::Field::scanSchedule)
                schedule();
        });
}

bool BackgroundScanScheduler::isOnBatteryPower() const
{
    return PowerSupply::isOnBattery(m_env.powerRoot);
}

bool BackgroundScanScheduler::isThermalCritical() const
{
    return ThermalZones::isCritical(m_env.thermalRoot);
}

// Needs a live `m_state`, which is not checked here. Since the setter can re-enter schedule()
// before it returns, callers must first bring `m_notBefore`, `m_starting` and `m_run` up to date.
void BackgroundScanScheduler::updateSchedule(const std::function<void(ScanSchedule&)>& change)
{
    ScanSchedule s = m_state->scanSchedule();
    change(s);
    m_state->setScanSchedule(s); // announces a real change, which calls schedule() again
}

void BackgroundScanScheduler::schedule()
{
    if (!m_state) {
        m_timer.stop();
        m_fireDate.reset();
        return;
    }
    const Date now = m_env.now();
    const ScanSchedule& s = m_state->scanSchedule();
    if (!s.isEnabled) {
        m_timer.stop();
        m_fireDate.reset();
        if (s.scheduledSince)
            updateSchedule([](ScanSchedule& x) { x.scheduledSince.reset(); });
        return;
    }
    // A schedule that has never run counts its first interval from now.
    if (!s.scheduledSince && !s.lastBackgroundScanDate)
        updateSchedule([now](ScanSchedule& x) { x.scheduledSince = now; });
    if (isRunInFlight()) {
        // Aimed again when the run has ended.
        m_timer.stop();
        m_fireDate.reset();
        return;
    }
    // Read from the state again, because the update above may just have set `scheduledSince`.
    if (const auto target = ScheduledScanRules::fireDate(m_state->scanSchedule(), now, m_notBefore))
        arm(*target);
}

void BackgroundScanScheduler::arm(Date target)
{
    m_fireDate = target;
    // An overdue target gives 0 ms and one five hours away gives 3600000 ms, the longest single
    // step. Rounding up keeps a fraction of a millisecond from waking the timer early.
    const double ms = std::clamp(target.secondsSince(m_env.now()) * 1000.0, 0.0, double(kMaxWaitMs));
    m_timer.start(static_cast<int>(std::ceil(ms)));
}

void BackgroundScanScheduler::timerFired()
{
    if (!m_fireDate)
        return;
    // The very coarse timer keeps time only to about a second, so a firing up to one second early
    // counts as due.
    if (m_fireDate->secondsSince(m_env.now()) > 1.0) {
        arm(*m_fireDate); // woke early: a long wait in steps, or the clock changed
        return;
    }
    // Cleared before the run, which may arm the timer again; clearing afterwards would wipe the
    // new date.
    m_fireDate.reset();
    runScheduledScan();
}

void BackgroundScanScheduler::defer()
{
    m_notBefore = m_env.now().addingSeconds(kBackoff);
}

void BackgroundScanScheduler::runScheduledScan()
{
    if (!m_state || isRunInFlight())
        return;
    AppState& state = *m_state;
    const ScanSchedule& s = state.scanSchedule();
    const std::optional<QUrl> folder = AppState::resolveLastScanBookmark(state.defaults());
    Conditions c;
    c.isScanning = state.isScanning();
    c.onlyOnPower = s.onlyOnPower;
    // The power supply is read only if the schedule asks for mains power.
    c.onBattery = s.onlyOnPower && isOnBatteryPower();
    c.thermalCritical = isThermalCritical();
    c.hasFolder = folder.has_value();
    c.windowActive = m_env.windowActive && m_env.windowActive();
    const Decision d = decide(c);

    if (d.step == Step::handToUser) {
        // The banner offers the scan: that uses up the interval, so the next offer comes one
        // interval later, not again after the back-off.
        const Date now = m_env.now();
        // Moving `scheduledSince` alone would not be enough: fireDate() prefers the last scan date
        // when there is one, and that date stays as it is here.
        m_notBefore = now.addingSeconds(timeInterval(s.interval));
        updateSchedule([&](ScanSchedule& x) {
            x.lastSkipReason = d.reason;
            x.scheduledSince = now;
        });
        state.setPendingBackgroundScan(true);
        schedule();
        return;
    }
    if (d.step != Step::run) {
        // Must precede the update, whose change notice may aim the timer at once and would
        // otherwise use the old `m_notBefore`.
        defer();
        updateSchedule([&](ScanSchedule& x) { x.lastSkipReason = d.reason; });
        schedule(); // the same reason again is no change of the schedule
        return;
    }

    // Counts as a run in flight, so change notices during the start only stop the timer and a
    // nested call returns at once.
    m_starting = true;
    updateSchedule([](ScanSchedule& x) { x.lastSkipReason.reset(); });
    state.setPendingBackgroundScan(false);
    // The run this start creates, recognised by its id: a run that had ended before, or one
    // someone else starts later, is not ours.
    std::optional<QUuid> started;
    const auto capture = connect(&state, &AppState::changed, this, [&](AppState::Field field) {
        if (field == AppState::Field::activeScanRunID && !started && state.activeScanRunID())
            started = state.activeScanRunID();
    });
    state.startScan(*folder);
    // The handler writes to the local `started` by reference, so the connection must not outlive
    // this function.
    disconnect(capture);
    m_starting = false;

    if (!started) {
        state.setPendingBackgroundScan(true);
        defer();
        schedule();
        return;
    }
    m_run = started;
    m_sawCancel = false;
    // The notice that ended the run has already passed; a watcher would wait for it in vain.
    if (state.activeScanRunID() != m_run) {
        finishRun(); // ended within the start
        return;
    }
    watchRun();
}

void BackgroundScanScheduler::watchRun()
{
    // One watcher for each run: deleting it drops the connection. It is deleted later, not at
    // once, because that happens inside its own handler.
    auto* watcher = new QObject(this);
    connect(m_state, &AppState::changed, watcher, [this, watcher](AppState::Field field) {
        if (!m_run)
            return;
        if (field == AppState::Field::scanPhase && m_state->scanPhase().kind() == ScanPhase::Kind::cancelling)
            m_sawCancel = true;
        if (field == AppState::Field::activeScanRunID && m_state->activeScanRunID() != m_run) {
            watcher->deleteLater();
            finishRun();
        }
    });
}

void BackgroundScanScheduler::finishRun()
{
    const ScanPhase::Kind phase = m_state->scanPhase().kind();
    // A failure outranks a cancel seen on the way. Ending in the idle phase counts as cancelled
    // even if the cancelling phase was never seen.
    const RunOutcome outcome = phase == ScanPhase::Kind::failed                ? RunOutcome::failed
                             : m_sawCancel || phase == ScanPhase::Kind::idle ? RunOutcome::cancelled
                                                                             : RunOutcome::completed;
    // Reset before the update below, or schedule() would still see a run in flight and leave the
    // timer stopped.
    m_run.reset();
    m_notBefore = m_env.now();
    // A run that failed or was cancelled still uses up its interval (no retry every few
    // minutes), but it leaves a trace.
    if (outcome == RunOutcome::failed)
        DiagnosticLog::shared().warning(QStringLiteral("Geplanter Scan fehlgeschlagen"), kComponent);
    else if (outcome == RunOutcome::cancelled)
        DiagnosticLog::shared().warning(QStringLiteral("Geplanter Scan abgebrochen"), kComponent);
    const Date now = m_env.now();
    updateSchedule([now](ScanSchedule& x) {
        x.lastBackgroundScanDate = now;
        x.scheduledSince.reset();
    });
    schedule();
    // Sent last, so listeners find the dates written and the timer aimed.
    Q_EMIT runEnded(outcome);
}

} // namespace drovenkel
