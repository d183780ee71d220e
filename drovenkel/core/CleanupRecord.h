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
    // False for a run that was still moving when the line was stored: if it stays so, the run
    // was cut short, and `itemCount` and `bytesFreed` tell at least what had moved by then.
    bool finished = true;
};

void to_json(Json& j, const CleanupRecord& r);
void from_json(const Json& j, CleanupRecord& r);

} // namespace drovenkel
