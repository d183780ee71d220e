#pragma once

#include "analysis/backups/BackupEnums.h"
#include "analysis/backups/BackupEvidence.h"
#include "platform/Date.h"

#include <QMap>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace drovenkel {

// One backup found on the machine, whatever tool made it. Ids other than Time Machine's are
// fresh for every analysis, so a screen that holds one must cope with it being gone after the
// next analysis.
struct BackupEntry {
    QUuid id;
    BackupType type = BackupType::generic;
    QString name;
    std::optional<QUrl> sourceURL;
    std::optional<QUrl> destinationURL;
    qint64 size = 0; // 0 when not measured; the "size" evidence says how it was established
    qint64 versionCount = 0;
    std::optional<Date> lastModified;
    std::optional<Date> oldestEntry;
    BackupMedium medium = BackupMedium::external;
    std::optional<QString> filesystem;
    bool isConnected = false;
    std::optional<BackupAvailability> availability;
    // Keyed by aspect: BackupEvidence::kDestination, BackupEvidence::kSize.
    std::optional<QMap<QString, BackupEvidence>> evidence;

    bool operator==(const BackupEntry&) const = default;
};

void to_json(Json& j, const BackupEntry& v);
// A missing required key or an unknown raw value fails the whole record (DecodingError).
void from_json(const Json& j, BackupEntry& v);

} // namespace drovenkel
