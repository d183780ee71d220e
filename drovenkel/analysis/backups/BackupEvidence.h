#pragma once

#include "analysis/backups/BackupEnums.h"

#include <optional>

namespace drovenkel {

// How one aspect of a backup entry ("destination", "size") was established.
struct BackupEvidence {
    BackupEvidenceQuality quality = BackupEvidenceQuality::unavailable;
    BackupEvidenceSource source = BackupEvidenceSource::systemConfiguration;
    // Why the aspect could not be established; absent unless the quality is `unavailable`.
    std::optional<BackupUnavailableReason> unavailableReason;

    static constexpr const char* kDestination = "destination";
    static constexpr const char* kSize = "size";

    bool operator==(const BackupEvidence&) const = default;
};

void to_json(Json& j, const BackupEvidence& v);
void from_json(const Json& j, BackupEvidence& v);

} // namespace drovenkel
