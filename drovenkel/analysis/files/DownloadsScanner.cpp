/*
 * Builds the list of download entries in two ways that end in the same size sort. One descends the
 * scanned tree to the folder's node and takes its leaves. The other walks the folder on disk and
 * turns directory entries into download entries as they arrive. Both fall back to the default
 * folder when none is given. The tree variant also records each leaf's expected file as the
 * entry's identity, which the disk walk leaves unset.
 */
#include "analysis/files/DownloadsScanner.h"

#include "core/StandardizedPath.h"
#include "platform/AppPaths.h"
#include "platform/FolderWalker.h"

#include <QFile>
#include <algorithm>

namespace drovenkel::DownloadsScanner {

namespace {

// Entries of equal size keep the order in which they were found, because the sort is stable.
void sortLargestFirst(std::vector<DownloadEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DownloadEntry& a, const DownloadEntry& b) { return a.size > b.size; });
}

} // namespace

QUrl defaultFolder()
{
    return QUrl::fromLocalFile(AppPaths::userDownloadFolder(withoutTrailingSlash(AppPaths::homeDirectory())));
}

// Descends one level per path piece and gives up at the first piece without a matching directory,
// so a file of that name does not count as a hit.
FSNodePtr findNode(const QUrl& folder, const FSNodePtr& root)
{
    if (!root)
        return {};
    const QString rootPath = root->path();
    const QString folderPath = withoutTrailingSlash(folder.toLocalFile());
    if (rootPath == folderPath)
        return root->isDirectory() ? root : FSNodePtr();
    // The prefix ends in a slash so that only whole names match: with root "/data/a", the folder
    // "/data/ab" is rejected. A root of "/" already ends in one and gets no second.
    const QString prefix = rootPath.endsWith(QLatin1Char('/')) ? rootPath : rootPath + QLatin1Char('/');
    if (!folderPath.startsWith(prefix))
        return {};
    FSNodePtr node = root;
    const QStringList pieces = folderPath.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        // Names are compared as the bytes used on disk, so the piece is encoded once here rather
        // than decoding the name of each child.
        const QByteArray name = QFile::encodeName(piece);
        const std::string_view wanted(name.constData(), static_cast<size_t>(name.size()));
        FSNodePtr next;
        for (const FSNodePtr& child : node->children())
            if (child->isDirectory() && child->nativeName() == wanted) {
                next = child;
                break;
            }
        if (!next)
            return {};
        node = std::move(next);
    }
    return node;
}

std::vector<DownloadEntry> scanDirectory(const FSNodePtr& root, const std::optional<QUrl>& folder)
{
    const FSNodePtr node = findNode(folder.value_or(defaultFolder()), root);
    if (!node)
        return {};
    std::vector<DownloadEntry> entries;
    for (const FSNodePtr& leaf : node->leafNodes()) {
        // Further hard links are skipped so that the same content is not listed twice.
        if (leaf->isHardlinkDuplicate() || leaf->size() < 1)
            continue;
        const QUrl url = leaf->url();
        entries.emplace_back(url, leaf->name(), leaf->size(), leaf->lastModified(), DownloadEntry::fileTypeFor(url));
        entries.back().identity = leaf->expectedFile();
    }
    sortLargestFirst(entries);
    return entries;
}

std::vector<DownloadEntry> scan(const std::optional<QUrl>& folder, const std::stop_token& stop, DirectoryAccess* access)
{
    const QByteArray root = QFile::encodeName(withoutTrailingSlash(folder.value_or(defaultFolder()).toLocalFile()));
    std::vector<DownloadEntry> entries;
    FolderWalker::Options options;
    options.access = access;
    options.descendIntoPackages = false;
    options.stop = stop;
    FolderWalker::walk(
        root,
        [&entries](const QByteArray& directory, const DirectoryEntry& entry) {
            // Entries without values carry no usable type or size, so they are passed over before
            // anything else is read from them.
            if (!entry.hasValues || entry.type != DirectoryEntry::Type::file)
                return true;
            if (!entry.hasAllocatedSize || entry.allocatedSize <= 0)
                return true;
            const QString path = QFile::decodeName(FolderWalker::childPath(directory, entry.name));
            const QUrl url = QUrl::fromLocalFile(path);
            // The size shown is the allocated one, not the file's length, and the sort below goes
            // by it too.
            entries.emplace_back(url,
                                 QFile::decodeName(QByteArray(entry.name.data(), static_cast<qsizetype>(entry.name.size()))),
                                 entry.allocatedSize, entry.lastModified, DownloadEntry::fileTypeFor(url));
            return true;
        },
        options);
    sortLargestFirst(entries);
    return entries;
}

} // namespace drovenkel::DownloadsScanner
