#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"

#include <QString>
#include <optional>

namespace drovenkel {

class SettingsStore;

// How often a background scan is due.
enum class ScanScheduleInterval { daily, weekly, biweekly };
// Why the last due background run did not start.
enum class ScanSkipReason { onBattery, thermalPressure, scanAlreadyRunning, noBookmark, windowActive };

template <> struct EnumTable<ScanScheduleInterval> {
    static constexpr std::array<EnumCase<ScanScheduleInterval>, 3> cases{{
        {ScanScheduleInterval::daily, "daily"},
        {ScanScheduleInterval::weekly, "weekly"},
        {ScanScheduleInterval::biweekly, "biweekly"}}};
};
template <> struct EnumTable<ScanSkipReason> {
    static constexpr std::array<EnumCase<ScanSkipReason>, 5> cases{{
        {ScanSkipReason::onBattery, "onBattery"},
        {ScanSkipReason::thermalPressure, "thermalPressure"},
        {ScanSkipReason::scanAlreadyRunning, "scanAlreadyRunning"},
        {ScanSkipReason::noBookmark, "noBookmark"},
        {ScanSkipReason::windowActive, "windowActive"}}};
};

// Seconds of an interval.
double timeInterval(ScanScheduleInterval interval);
inline QString localizationKey(ScanScheduleInterval i) { return QStringLiteral("schedule.interval.") + rawValue(i); }
inline QString localizationKey(ScanSkipReason r) { return QStringLiteral("scanskip.") + rawValue(r); }

// The user's setting for background scans and the little state the scheduler keeps between runs.
struct ScanSchedule {
    bool isEnabled = false;
    ScanScheduleInterval interval = ScanScheduleInterval::weekly;
    bool onlyOnPower = true;
    std::optional<Date> lastBackgroundScanDate;
    std::optional<ScanSkipReason> lastSkipReason;
    std::optional<Date> scheduledSince; // counts the interval while no background scan has run

    // None while disabled; else the last background scan, else `scheduledSince`, else `now`,
    // plus the interval. A time in the past means the run is overdue.
    std::optional<Date> nextDueDate(Date now = Date::now()) const;

    bool operator==(const ScanSchedule&) const = default;
};

void to_json(Json& j, const ScanSchedule& s);
void from_json(const Json& j, ScanSchedule& s);

inline constexpr const char* kScanScheduleKey = "drovenkel.scanSchedule";

// The stored schedule, or the default one when none is stored or it cannot be read.
ScanSchedule loadScanSchedule(const SettingsStore& store);
// Writes the schedule as compact JSON data; an unreadable stored value is set aside first.
void storeScanSchedule(SettingsStore& store, const ScanSchedule& schedule);

} // namespace drovenkel
