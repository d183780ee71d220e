#pragma once

#include "core/CleanupRecord.h"
#include "scan/PathGuard.h"

#include <QUrl>
#include <optional>
#include <vector>

namespace drovenkel {

// One thing the user asked to remove.
struct CleanupItem {
    QUrl url;
    qint64 size = 0;
    PathGuard::Purpose purpose = PathGuard::Purpose::general;
};

struct CleanupFailure {
    QUrl url;
    QString reason;
};

// What a clean-up did: the items moved to the Trash, the failures, the bytes freed and the
// protocol line when one was stored.
struct CleanupOutcome {
    std::vector<QUrl> trashed;
    std::vector<CleanupFailure> failed;
    qint64 bytesFreed = 0;
    std::optional<CleanupRecord> record;
};

} // namespace drovenkel
