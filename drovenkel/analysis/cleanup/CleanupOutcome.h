#pragma once

#include "core/CleanupRecord.h"
#include "platform/FreedesktopTrash.h"
#include "scan/PathGuard.h"

#include <QUrl>
#include <optional>
#include <vector>

namespace drovenkel {

// One thing the user asked to remove.
struct CleanupItem {
    CleanupItem() = default;
    CleanupItem(QUrl url, qint64 size, PathGuard::Purpose purpose = PathGuard::Purpose::general,
                std::optional<ExpectedFile> expected = std::nullopt)
        : url(std::move(url)), size(size), purpose(purpose), expected(std::move(expected))
    {
    }

    QUrl url;
    qint64 size = 0;
    PathGuard::Purpose purpose = PathGuard::Purpose::general;
    // The file the caller's result describes; when given, a path that names another file by
    // now is refused.
    std::optional<ExpectedFile> expected;
    // What a scan result knows of its file when it knows no device: the inode and, for a
    // file, the allocated size. A path whose file differs in either by now is refused.
    struct Scanned {
        quint64 inode = 0;
        std::optional<qint64> allocatedSize;
    };
    std::optional<Scanned> scanned;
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
    // False when the record could not be stored in the protocol (it is returned all the same).
    bool recordSaved = false;
};

} // namespace drovenkel
