#pragma once

#include "analysis/vm/VMInventory.h"
#include "core/FSNode.h"

#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>
#include <stop_token>

namespace drovenkel {

// Finds virtual machines, loose disk images and the data folders of managed providers in a
// scanned tree. Reads no file: every decision rests on names, sizes, dates and document
// identifiers the tree already holds. One scanner per scan; it keeps no state between calls.
class VMScanner {
public:
    // Folder extensions of machine bundles plus the disk bundle "hdd": the file categories
    // count a folder with one of these as one item instead of walking into it.
    static const QSet<QString>& packageExtensions();
    static constexpr qint64 minimumSmallImageBytes = 1'048'576; // below it "img"/"raw" files are no disks
    static constexpr int yieldInterval = 1024;                  // nodes between cancellation checks

    // The provider data folder a node lies in.
    struct ProviderContext {
        VMProvider provider = VMProvider::unknown;
        QString rootPath; // standardised, not percent-encoded

        bool operator==(const ProviderContext&) const = default;
    };

    // Walks `tree` and everything below it. A requested stop gives the empty inventory, never
    // a partial one.
    VMInventory scan(const FSNodePtr& tree, const std::stop_token& stop = {}) const;

    // The machine a bundle or configuration folder describes; nothing only when stopped.
    // `scopeRootPath` is the standardised path of the scanned tree's root.
    std::optional<VirtualMachine> classifyNode(const FSNode& package, const FSNode* configuration,
                                               const QString& scopeRootPath, const std::stop_token& stop = {}) const;

    // The resource kind of a file by its path (folders named cache, log or tmp anywhere on
    // it, then its extension); never `disk` or `sharedFolderMetadata`.
    static VMResourceKind fileResourceKind(const QString& path);
    // The provider data folder a folder path lies in, by the first marker that fits.
    static std::optional<ProviderContext> providerRoot(const QString& folderPath);
    // The kind a folder's name imposes on everything below it.
    static std::optional<VMResourceKind> directoryResourceKind(const FSNode& node);
    // "document:<root>:<id>" for a node with a document identifier, else "path:<path>".
    static QString nodeIdentityKey(const FSNode& node, const QString& scopeRootPath);

private:
    struct Walk;
};

} // namespace drovenkel
