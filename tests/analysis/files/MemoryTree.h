#pragma once

// Scanned trees built in memory, shaped as the scan engine leaves them: a root with its full
// path, children named by their bytes, folders with size 0 until sumSizes.

#include "core/FSNode.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace drovenkel::memtree {

inline FSNodePtr root(const QString& path)
{
    return FSNode::create(QUrl::fromLocalFile(path), path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), true, 0, {}, {});
}

inline FSNode* dir(FSNode* parent, const char* name)
{
    FSNodePtr node = FSNode::createChild(parent, name, true, 0, std::nullopt, std::nullopt);
    FSNode* raw = node.get();
    parent->addChild(std::move(node));
    return raw;
}

// A file, or a package the scan engine keeps as one item.
inline FSNode* file(FSNode* parent, const char* name, qint64 size, std::optional<Date> modified = std::nullopt)
{
    FSNodePtr node = FSNode::createChild(parent, name, false, size, std::nullopt, modified);
    FSNode* raw = node.get();
    parent->addChild(std::move(node));
    return raw;
}

// Folder sizes as the scan engine leaves them: the sum of the children.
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

} // namespace drovenkel::memtree
