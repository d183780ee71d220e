#pragma once

#include "core/ScanSchedule.h"
#include "platform/PowerSupply.h"
#include "platform/ThermalZones.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

namespace drovenkel {

class AppState;

// The decisions of the scheduler, free of timers and of the state.
namespace ScheduledScanRules {

// Seconds after the program starts before an overdue scan runs.
inline constexpr double kStartGrace = 120;
// Seconds a run that could not start waits before the next try; the due date stays.
inline constexpr double kBackoff = 30 * 60;

struct Conditions {
    bool isScanning = false;
    bool onlyOnPower = true;
    bool onBattery = false;
    bool thermalCritical = false;
    bool hasFolder = true;
    bool windowActive = false;
};

enum class Step { run, skip, handToUser };
struct Decision {
    Step step = Step::run;
    std::optional<ScanSkipReason> reason; // for skip and handToUser

    bool operator==(const Decision&) const = default;
};

// The checks in their order; the first that applies decides.
Decision decide(const Conditions& conditions);

// When the one timer fires: at the schedule's next due date (a base in the future counts as
// now, so a clock set back does not postpone the scan by the difference), never before
// `notBefore`. None while the schedule is off.
std::optional<Date> fireDate(const ScanSchedule& schedule, Date now, Date notBefore);

} // namespace ScheduledScanRules

// What the scheduler reads of the machine, replaceable in tests.
struct ScheduledScanEnvironment {
    std::function<Date()> now = [] { return Date::now(); };
    QString powerRoot = PowerSupply::kDefaultRoot;
    QString thermalRoot = ThermalZones::kDefaultRoot;
    // A visible main window of the program is the active one.
    std::function<bool()> windowActive = [] { return false; };
};

// Runs the background scans of the user's schedule: one single-shot timer aimed at the next due
// date from the persisted dates, a decision at each firing, and the run recorded when the
// scan it started has ended. A run that cannot start now is tried again after a back-off,
// without moving the due date.
class BackgroundScanScheduler : public QObject {
    Q_OBJECT
public:
    using Environment = ScheduledScanEnvironment;
    enum class RunOutcome { completed, failed, cancelled };
    Q_ENUM(RunOutcome)

    explicit BackgroundScanScheduler(Environment environment = {}, QObject* parent = nullptr);

    // Holds the state weakly and follows every change of its schedule.
    void setAppState(AppState* state);
    // Aims the timer from the state's schedule (writes `scheduledSince` as the schedule asks).
    // Idempotent: any number of calls leaves one timer.
    void schedule();
    // One firing: decides, records, starts the scan.
    void runScheduledScan();

    bool isOnBatteryPower() const;
    bool isThermalCritical() const;

    std::optional<Date> fireDate() const { return m_fireDate; }
    bool isArmed() const { return m_timer.isActive(); }
    bool isRunInFlight() const { return m_run.has_value() || m_starting; }

    // Longest single wait of the timer; it re-aims when it wakes early (after a suspend, or
    // a change of the clock).
    static constexpr int kMaxWaitMs = 60 * 60 * 1000;

Q_SIGNALS:
    void runEnded(drovenkel::BackgroundScanScheduler::RunOutcome outcome);

private:
    void arm(Date target);
    void timerFired();
    void defer();
    void watchRun();
    void finishRun();
    void updateSchedule(const std::function<void(ScanSchedule&)>& change);

    Environment m_env;
    QPointer<AppState> m_state;
    QMetaObject::Connection m_stateConnection;
    QTimer m_timer;
    std::optional<Date> m_fireDate;
    Date m_notBefore;
    bool m_starting = false;
    std::optional<QUuid> m_run;
    bool m_sawCancel = false;
};

} // namespace drovenkel
