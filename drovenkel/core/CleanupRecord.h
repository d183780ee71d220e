#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"

#include <QString>
#include <QUuid>

namespace drovenkel {

// One line of the clean-up protocol: a removal that moved items to the Trash.
// Only `id` identifies a line; equal texts and counts make distinct lines.
struct CleanupRecord {
    QUuid id;
    Date timestamp;
    QString sourceID;
    QString categoryID;
    QString displayName;
    qint64 bytesFreed = 0;
    qint64 itemCount = 0;
    bool movedToTrash = true;
};

void to_json(Json& j, const CleanupRecord& r);
void from_json(const Json& j, CleanupRecord& r);

} // namespace drovenkel
