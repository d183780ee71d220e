#include "persistence/FileSearchIndex.h"

#include "core/FSNode.h"

namespace drovenkel {

QString plainPath(const QUrl& url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

FileSearchIndex FileSearchIndex::build(const FSNode& root, Date scanDate)
{
    FileSearchIndex index;
    index.scanDate = scanDate;
    index.rootPath = plainPath(root.url());
    for (const auto& leaf : root.leafNodes()) {
        // Empty folders and folders held without their contents are not files.
        if (leaf->isDirectory())
            continue;
        index.entries.push_back({leaf->path(), leaf->size()});
    }
    return index;
}

} // namespace drovenkel
