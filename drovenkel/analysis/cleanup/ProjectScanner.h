#pragma once

#include "analysis/cleanup/ProjectFind.h"
#include "core/FSNode.h"

#include <QHash>
#include <optional>
#include <stop_token>
#include <vector>

namespace drovenkel {

// Finds developer projects in the scanned tree by their marker files ("package.json",
// "Cargo.toml", …) and measures the rebuildable folder beside each marker by its physical
// extents. Reads only the tree, never the disk.
class ProjectScanner {
public:
    using ProjectPattern = drovenkel::ProjectPattern;
    using ProjectFind = drovenkel::ProjectFind;

    // The table, in the order a marker is tried against it.
    static const std::vector<ProjectPattern>& patterns();
    // Folder names below which a marker is not a project of its own.
    static bool isIgnoredAncestorName(const QString& name);

    // At most `limit` finds, largest first (equal sizes in the order found); an empty list when
    // `limit` < 1 or when cancelled.
    std::vector<ProjectFind> scan(const FSNodePtr& root, const std::optional<QString>& volumeID, int limit,
                                  std::stop_token stop = {}) const;

    // The leaves below an artifact folder by extent: the inode when known, else the path; hard
    // link duplicates and empty leaves left out; the folder itself when nothing else counts.
    static QHash<ExtentID, qint64> physicalExtents(const FSNode& folder, const QString& scopeKey);

    // Lower-case hexadecimal SHA-256 of the UTF-8 form of `text`: every identifier is made so.
    static QString sha256Hex(const QString& text);
};

} // namespace drovenkel
