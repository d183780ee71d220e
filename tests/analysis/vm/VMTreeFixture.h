#pragma once

// In-memory scanned trees for the discovery tests. Paths are synthetic ("/Users/a/…") on
// purpose: the resource kind of a file looks at every folder of its path, so a tree below
// /tmp would make every file a temporary one.

#include "core/FSNode.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace drovenkel::vmtest {

inline FSNodePtr root(const char* path)
{
    const QString p = QString::fromUtf8(path);
    return FSNode::create(QUrl::fromLocalFile(p), p.mid(p.lastIndexOf(QLatin1Char('/')) + 1), true, 0, {}, {});
}

inline FSNode* dir(FSNode* parent, const char* name)
{
    FSNodePtr node = FSNode::createChild(parent, name, true, 0, std::nullopt, std::nullopt);
    FSNode* raw = node.get();
    parent->addChild(std::move(node));
    return raw;
}

// A package the scan engine kept as one item: not a folder, no children.
inline FSNode* file(FSNode* parent, const char* name, qint64 size, std::optional<qint64> document = std::nullopt,
                    std::optional<Date> modified = std::nullopt)
{
    FSNodePtr node = FSNode::createChild(parent, name, false, size, std::nullopt, modified);
    node->setDocumentIdentifier(document);
    FSNode* raw = node.get();
    parent->addChild(std::move(node));
    return raw;
}

// Folder sizes as the scan engine leaves them: the sum of the children. Returns the size.
inline qint64 sumSizes(FSNode* node)
{
    if (!node->isDirectory())
        return node->size();
    qint64 sum = 0;
    for (const auto& child : node->children())
        sum += sumSizes(child.get());
    node->setSize(sum);
    return sum;
}

} // namespace drovenkel::vmtest
