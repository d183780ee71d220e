#include "persistence/FileSearchIndex.h"

#include "core/FSNode.h"

#include "platform/PathNormalization.h"

#include <QFile>
#include <string_view>
#include <vector>

namespace drovenkel {

QString plainPath(const QUrl& url)
{
    QByteArray path = url.isLocalFile() ? nativePathFromFileUrl(url) : url.path(QUrl::FullyDecoded).toUtf8();
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return storedPath(path);
}

FileSearchIndex FileSearchIndex::build(const FSNode& root, Date scanDate)
{
    FileSearchIndex index;
    index.scanDate = scanDate;
    index.rootPath = plainPath(root.url());
    forEachFile(root, [&index](const QByteArray& path, qint64 size) {
        index.entries.push_back({storedPath(path), size});
    });
    return index;
}

// The leaf list's order (a node's children last to first, each subtree whole), walked with one
// path buffer instead of asking every file for its path.
void FileSearchIndex::forEachFile(const FSNode& root, const std::function<void(const QByteArray&, qint64)>& visit)
{
    QByteArray path = root.nativePath();
    if (root.children().empty()) {
        // Empty folders and folders held without their contents are not files.
        if (!root.isDirectory())
            visit(path, root.size());
        return;
    }
    struct Frame {
        const FSNode* node;
        size_t remaining;    // children not visited yet: those before this index
        qsizetype pathLength; // length of the node's own path in the buffer
    };
    std::vector<Frame> frames{{&root, root.children().size(), path.size()}};
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.remaining == 0) {
            frames.pop_back();
            continue;
        }
        const FSNode* child = frame.node->children()[--frame.remaining].get();
        path.truncate(frame.pathLength);
        if (!path.endsWith('/'))
            path.append('/');
        const std::string_view name = child->nativeName();
        path.append(name.data(), static_cast<qsizetype>(name.size()));
        if (!child->children().empty())
            frames.push_back({child, child->children().size(), path.size()});
        else if (!child->isDirectory())
            visit(path, child->size());
    }
}

} // namespace drovenkel
