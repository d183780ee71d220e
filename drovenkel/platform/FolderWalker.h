#pragma once

#include "platform/DirectoryAccess.h"

#include <QByteArray>
#include <functional>
#include <stop_token>

namespace drovenkel {

// The one walk over a folder tree that the analyses share (sizes of caches, application
// data, downloads, backups). It lists each folder in bulk through DirectoryAccess (falling
// back to the entry-by-entry reader when the bulk read fails), never follows a symbolic link
// below the root (links are not reported at all), goes on past folders it cannot list, and
// stops between folders once `stop` is requested. One walk runs on the caller's thread;
// parallel measurement is DirectorySize's job.
class FolderWalker {
public:
    enum class Links { leaveOut, include };
    struct Options {
        DirectoryAccess* access = nullptr; // the system's when null
        // When false, a folder whose extension makes it a package (PackageExtensions) is
        // reported but not entered.
        bool descendIntoPackages = true;
        // Symbolic links reported too (never entered); the listing then reads entry by entry.
        Links links = Links::leaveOut;
        std::stop_token stop;
    };

    // Sees one entry below the root: the folder it is in and its values (both valid during
    // the call; `childPath(folder, entry.name)` is its path). For a folder, returning false
    // keeps the walk out of it. An entry whose metadata could not be read comes with
    // `hasValues` false and is never entered.
    using Visitor = std::function<bool(const QByteArray& folder, const DirectoryEntry& entry)>;

    struct Outcome {
        bool rootListed = false;     // false: the root could not be listed (nothing visited)
        qint64 unreadableFolders = 0; // folders below the root that could not be listed
        bool cancelled = false;
    };

    // `root` in the file system's encoding; a link given as the root is followed.
    static Outcome walk(const QByteArray& root, const Visitor& visit, const Options& options);
    static Outcome walk(const QByteArray& root, const Visitor& visit) { return walk(root, visit, Options{}); }

    // `directory` + "/" + `name`, without doubling a trailing slash.
    static QByteArray childPath(const QByteArray& directory, std::string_view name);

    // Lists one folder completely (bulk, else entry by entry) and hands each entry to
    // `visit`; 0 or the error number when neither reader could list it. Symbolic links are
    // left out unless asked for. A partial bulk listing is thrown away before the fallback
    // runs, so no entry is seen twice.
    static int listFolder(DirectoryAccess& access, const QByteArray& path,
                          const std::function<void(const DirectoryEntry&)>& visit, Links links = Links::leaveOut);
};

} // namespace drovenkel
