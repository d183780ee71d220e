#pragma once

#include "core/CleanupRecord.h"
#include "platform/trash/FreedesktopTrash.h"
#include "scan/PathGuard.h"

#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

namespace drovenkel {

// A copy that must stay when the other copies of its group go: the file as the analysis saw
// it, and the digest of its content where the analysis read it whole.
struct KeptCopy {
    QUrl url;
    std::optional<ExpectedFile> expected;
    std::optional<QString> contentDigest; // SHA-256, lower-case hexadecimal
};

// The copies of one group that must stay. Items that share it are removed only while at least
// one of these is still there as it was.
struct CleanupKeep {
    std::vector<KeptCopy> copies;
};

// What a scan found inside a folder whose content is the user's: the folder goes only while it
// still holds that much, changed no later than that.
struct ScannedContent {
    qint64 allocatedSize = 0;         // blocks × 512, every file below counted once
    std::optional<Date> newestChange; // of anything below; none when the scan did not record it
    // Every entry below (files, folders, symbolic links): a new empty folder or a new link shows
    // in neither of the others. None when the scan did not count them.
    std::optional<qint64> entries = std::nullopt;
    // The lengths of the files below, each counted once: a file rewritten to another length may
    // keep its blocks. None where the scan did not keep them (results of an earlier version).
    std::optional<qint64> byteSize = std::nullopt;
};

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
    // The file or folder the caller's result describes; a path that names something else by
    // now, or the same file edited, is refused.
    std::optional<ExpectedFile> expected;
    // For a folder of the user's (not a cache or a build output, whose content churns by
    // nature): what the scan found inside it.
    std::optional<ScannedContent> content;
    // For a copy: the copies of its group that must stay.
    std::shared_ptr<const CleanupKeep> keep;
    // For a copy: the digest of its group's content (SHA-256, lower-case hexadecimal). Where the
    // drive's change time tells no edit (ChangeTimes), the copy is read again right before its
    // move and stays unless it still holds that content.
    std::optional<QString> contentDigest;
    // Named by saved results (a restart's, not a scan of this run): moved only with the
    // identity they kept, never on its path alone.
    bool fromSavedResults = false;
    // The index in the request of an item that must have gone first (an application's data
    // goes only with the application itself).
    std::optional<size_t> onlyAfter;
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
