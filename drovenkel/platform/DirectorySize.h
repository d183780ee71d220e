#pragma once

#include "platform/DirectoryAccess.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <stop_token>

namespace drovenkel {

// What a folder tree occupies, as the clean-up and application analyses measure it: every
// item below the folder that is not a folder counts, hidden ones and the contents of packages
// included; a file with several hard links counts once per measurement; symbolic links are
// never followed (and count nothing); a folder that cannot be listed leaves the rest counted.
// Sums saturate.
struct DirectoryMeasurement {
    qint64 allocatedBytes = 0; // blocks × 512
    qint64 logicalBytes = 0;   // file lengths
    qint64 fileCount = 0;
    // Of `allocatedBytes`, what files with more than one link hold: another link outside the
    // folder may have counted them elsewhere.
    qint64 linkedBytes = 0;
    // The same of `logicalBytes`.
    qint64 linkedLogicalBytes = 0;
    // The newest status change of a file below (folders and symbolic links left out, as a scan
    // leaves them out); none when no file lies below.
    std::optional<Date> newestChange;
    // Every entry below, at any depth (files, folders, symbolic links), when asked for.
    qint64 entryCount = 0;
    bool rootListed = false;
    qint64 unreadableFolders = 0;
    bool cancelled = false;

    struct Options {
        DirectoryAccess* access = nullptr; // the system's when null
        // Measure the first-level folders side by side on the shared bounded pool.
        bool parallel = true;
        // Count every entry below too (`entryCount`); the listing then reads entry by entry.
        bool countEntries = false;
        std::stop_token stop;
    };

    // A plain file or anything that cannot be listed measures 0 with `rootListed` false.
    static DirectoryMeasurement measure(const QByteArray& path, const Options& options);
    static DirectoryMeasurement measure(const QString& path, const Options& options);
};

// The allocated bytes below `path`, walked on the caller's thread; 0 when it cannot be
// listed (so a plain file measures 0).
qint64 allocatedDirectorySize(const QString& path, std::stop_token stop = {}, DirectoryAccess* access = nullptr);

// The same, with the first level listed here and its folders measured side by side on the
// shared bounded pool; hard links still count once across the whole measurement.
qint64 measureDirectory(const QString& path, std::stop_token stop = {}, DirectoryAccess* access = nullptr);

} // namespace drovenkel
