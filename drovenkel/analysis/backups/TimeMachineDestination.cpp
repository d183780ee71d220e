/*
 * Converts a Time Machine destination to and from JSON and checks raw kind numbers. The two
 * directions must keep the same keys and agree on which are optional. Reading fills the target
 * field by field, so a failure midway leaves it partly changed.
 */
#include "analysis/backups/TimeMachineDestination.h"
#include "core/JsonCoding.h"

namespace drovenkel {

// The range is checked before the cast, so no value without an enumerator gets through: 2 gives
// network, 4 gives nothing.
std::optional<TimeMachineDestination::DestinationKind> TimeMachineDestination::kindFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<DestinationKind>(raw);
}

void to_json(Json& j, const TimeMachineDestination& v)
{
    j = Json::object();
    j["id"] = encode(v.id);
    j["name"] = encode(v.name);
    // Stored as its number, so renumbering the enumerators would change the meaning of saved
    // records.
    j["kind"] = static_cast<int>(v.kind);
    putOptional(j, "mountPoint", v.mountPoint);
    putOptional(j, "networkURL", v.networkURL);
    j["diskCapacity"] = v.diskCapacity;
    j["diskUsed"] = v.diskUsed;
    putOptional(j, "latestBackupDate", v.latestBackupDate);
    putOptional(j, "oldestBackupDate", v.oldestBackupDate);
    j["isConnected"] = v.isConnected;
    putOptional(j, "backupStatus", v.backupStatus);
    putOptional(j, "autoBackupEnabled", v.autoBackupEnabled);
}

void from_json(const Json& j, TimeMachineDestination& v)
{
    v.id = required<QString>(j, "id");
    v.name = required<QString>(j, "name");
    const auto kind = TimeMachineDestination::kindFromRaw(required<qint64>(j, "kind"));
    if (!kind)
        throw DecodingError("key \"kind\": not a destination kind");
    v.kind = *kind;
    v.mountPoint = optional<QUrl>(j, "mountPoint");
    v.networkURL = optional<QUrl>(j, "networkURL");
    v.diskCapacity = required<qint64>(j, "diskCapacity");
    v.diskUsed = required<qint64>(j, "diskUsed");
    v.latestBackupDate = optional<Date>(j, "latestBackupDate");
    v.oldestBackupDate = optional<Date>(j, "oldestBackupDate");
    v.isConnected = required<bool>(j, "isConnected");
    v.backupStatus = optional<TMBackupStatus>(j, "backupStatus");
    v.autoBackupEnabled = optional<bool>(j, "autoBackupEnabled");
}

} // namespace drovenkel
