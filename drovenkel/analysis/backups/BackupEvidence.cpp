/*
 * Converts the evidence for one aspect of a backup to a JSON object and back; quality and source
 * must be present when reading, the reason may be absent.
 */
#include "analysis/backups/BackupEvidence.h"
#include "core/JsonCoding.h"

namespace drovenkel {

void to_json(Json& j, const BackupEvidence& v)
{
    j = Json::object();
    j["quality"] = encode(v.quality);
    j["source"] = encode(v.source);
    putOptional(j, "unavailableReason", v.unavailableReason);
}

void from_json(const Json& j, BackupEvidence& v)
{
    v.quality = required<BackupEvidenceQuality>(j, "quality");
    v.source = required<BackupEvidenceSource>(j, "source");
    v.unavailableReason = optional<BackupUnavailableReason>(j, "unavailableReason");
}

} // namespace drovenkel
