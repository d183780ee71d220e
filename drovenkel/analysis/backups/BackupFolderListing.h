#pragma once

#include "platform/DirectoryAccess.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// The direct entries of a folder for the backup scanners, sorted by name so that results do
// not depend on the file system's order.
class BackupFolderListing {
public:
    struct Item {
        QString name;
        bool isDirectory = false; // a symbolic link is none, wherever it points
    };
    enum class Hidden { include, skip };

    // Absent when the folder cannot be listed (missing, denied, not a folder).
    static std::optional<std::vector<Item>> list(const QString& path, Hidden hidden, DirectoryAccess* access = nullptr);
};

} // namespace drovenkel
