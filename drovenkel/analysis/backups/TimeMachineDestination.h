#pragma once

#include "analysis/backups/TMBackupStatus.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace drovenkel {

// One Time Machine destination as the system's configuration and the mounted volumes tell it.
struct TimeMachineDestination {
    enum class DestinationKind { unknown = 0, local = 1, network = 2, external = 3 };

    QString id;
    QString name;
    DestinationKind kind = DestinationKind::unknown;
    std::optional<QUrl> mountPoint;
    std::optional<QUrl> networkURL; // never carries a password
    qint64 diskCapacity = 0;        // used plus available bytes
    qint64 diskUsed = 0;
    std::optional<Date> latestBackupDate;
    std::optional<Date> oldestBackupDate;
    bool isConnected = false;
    std::optional<TMBackupStatus> backupStatus;
    std::optional<bool> autoBackupEnabled;

    // 0 to 3; anything else gives no kind.
    static std::optional<DestinationKind> kindFromRaw(qint64 raw);

    bool operator==(const TimeMachineDestination&) const = default;
};

void to_json(Json& j, const TimeMachineDestination& v);
// A kind outside 0 to 3 or a missing required key fails the record.
void from_json(const Json& j, TimeMachineDestination& v);

} // namespace drovenkel
