#pragma once

#include "core/DownloadEntry.h"
#include "core/FSNode.h"

#include <QUrl>
#include <optional>
#include <stop_token>
#include <vector>

namespace drovenkel {

class DirectoryAccess;

// Lists what lies in the user's Downloads folder, largest first: from the scanned tree, or
// (where the tree does not hold it) by walking the folder on disk.
namespace DownloadsScanner {

// The home folder with "Downloads" appended.
QUrl defaultFolder();

// The folder's node in the tree, found by its path below the root's; nothing when the
// folder does not lie in the tree.
FSNodePtr findNode(const QUrl& folder, const FSNodePtr& root);

// The files of the folder's node at any depth (packages as one item), without further hard
// links and empty items. Without a folder: the default one.
std::vector<DownloadEntry> scanDirectory(const FSNodePtr& root, const std::optional<QUrl>& folder = std::nullopt);

// Walks the folder on disk: regular files with allocated bytes, hidden ones too; links are
// not followed and packages not entered. A missing or unreadable folder gives nothing.
std::vector<DownloadEntry> scan(const std::optional<QUrl>& folder = std::nullopt, const std::stop_token& stop = {},
                                DirectoryAccess* access = nullptr);

} // namespace DownloadsScanner
} // namespace drovenkel
