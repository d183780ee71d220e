/*
 * Works out when the next background scan is due and keeps the schedule as one JSON record in the
 * preferences. The dates here name no coding of their own; they rely on PreferenceRecord, which
 * sets seconds since 2001 around each conversion.
 */
#include "core/ScanSchedule.h"

#include "core/PreferenceRecord.h"
#include "core/JsonCoding.h"

namespace drovenkel {

double timeInterval(ScanScheduleInterval interval)
{
    switch (interval) {
    case ScanScheduleInterval::daily: return 86400;
    case ScanScheduleInterval::weekly: return 604800;
    case ScanScheduleInterval::biweekly: return 1209600;
    }
    // Reached only by a value outside the enumeration, which counts as weekly.
    return 604800;
}

std::optional<Date> ScanSchedule::nextDueDate(Date now) const
{
    if (!isEnabled)
        return std::nullopt;
    // With neither date set, the result moves along with `now` and stays one interval ahead.
    // Example: daily, scheduledSince Monday noon and no run yet is due 86400 seconds later, on
    // Tuesday noon.
    const Date base = lastBackgroundScanDate ? *lastBackgroundScanDate : scheduledSince ? *scheduledSince : now;
    return base.addingSeconds(timeInterval(interval));
}

void to_json(Json& j, const ScanSchedule& s)
{
    j = Json::object();
    j["isEnabled"] = s.isEnabled;
    j["interval"] = encode(s.interval);
    j["onlyOnPower"] = s.onlyOnPower;
    putOptional(j, "lastBackgroundScanDate", s.lastBackgroundScanDate);
    putOptional(j, "lastSkipReason", s.lastSkipReason);
    putOptional(j, "scheduledSince", s.scheduledSince);
}

void from_json(const Json& j, ScanSchedule& s)
{
    s.isEnabled = required<bool>(j, "isEnabled");
    s.interval = required<ScanScheduleInterval>(j, "interval");
    s.onlyOnPower = required<bool>(j, "onlyOnPower");
    s.lastBackgroundScanDate = optional<Date>(j, "lastBackgroundScanDate");
    s.lastSkipReason = optional<ScanSkipReason>(j, "lastSkipReason");
    s.scheduledSince = optional<Date>(j, "scheduledSince");
}

ScanSchedule loadScanSchedule(const SettingsStore& store)
{
    return PreferenceRecord::read<ScanSchedule>(store, QString::fromLatin1(kScanScheduleKey), QStringLiteral("AppState"))
        .value_or(ScanSchedule());
}

void storeScanSchedule(SettingsStore& store, const ScanSchedule& schedule)
{
    PreferenceRecord::store(store, QString::fromLatin1(kScanScheduleKey), schedule, QStringLiteral("AppState"));
}

} // namespace drovenkel
