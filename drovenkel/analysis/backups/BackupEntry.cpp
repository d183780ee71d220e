/*
 * Converts one backup entry to a JSON object and back. Both functions spell out the same keys, so
 * a key changed in one must change in the other, or written entries lose the field or fail to
 * read. The coding of a value is left to the helpers, which pick it by the field's type.
 */
#include "analysis/backups/BackupEntry.h"
#include "core/JsonCoding.h"

namespace drovenkel {

void to_json(Json& j, const BackupEntry& v)
{
    j = Json::object();
    j["id"] = encode(v.id);
    j["type"] = encode(v.type);
    j["name"] = encode(v.name);
    putOptional(j, "sourceURL", v.sourceURL);
    putOptional(j, "destinationURL", v.destinationURL);
    // Written even when 0, because reading requires both numbers.
    j["size"] = v.size;
    j["versionCount"] = v.versionCount;
    putOptional(j, "lastModified", v.lastModified);
    putOptional(j, "oldestEntry", v.oldestEntry);
    j["medium"] = encode(v.medium);
    putOptional(j, "filesystem", v.filesystem);
    j["isConnected"] = v.isConnected;
    putOptional(j, "availability", v.availability);
    putOptional(j, "evidence", v.evidence);
}

void from_json(const Json& j, BackupEntry& v)
{
    // Fields are assigned one after another, so a failure halfway leaves v partly filled.
    v.id = required<QUuid>(j, "id");
    v.type = required<BackupType>(j, "type");
    v.name = required<QString>(j, "name");
    v.sourceURL = optional<QUrl>(j, "sourceURL");
    v.destinationURL = optional<QUrl>(j, "destinationURL");
    v.size = required<qint64>(j, "size");
    v.versionCount = required<qint64>(j, "versionCount");
    v.lastModified = optional<Date>(j, "lastModified");
    v.oldestEntry = optional<Date>(j, "oldestEntry");
    v.medium = required<BackupMedium>(j, "medium");
    v.filesystem = optional<QString>(j, "filesystem");
    v.isConnected = required<bool>(j, "isConnected");
    v.availability = optional<BackupAvailability>(j, "availability");
    v.evidence = optional<QMap<QString, BackupEvidence>>(j, "evidence");
}

} // namespace drovenkel
