/*
 * Turns sources, categories, nodes and file categories into treemap items, one pass over the input
 * each. The overloads without sizes measure first and hand over to those that take them, so a
 * caller that already has the sizes spares the second measuring.
 */
#include "ui/map/TreemapModel.h"

#include "core/JsonCoding.h"
#include "knowledge/StorageSourceName.h"
#include "platform/UuidText.h"

namespace drovenkel::TreemapModel {

std::vector<TreemapItem> sourceItems(const std::vector<StorageSource>& sources, const StorageSizes& sizes)
{
    std::vector<TreemapItem> items;
    for (size_t i = 0; i < sources.size(); ++i) {
        const auto& s = sources[i];
        // Sizes are matched by position alone: they must come from this same list in this same
        // order, and nothing here checks the length.
        if (!s.categories.empty() && sizes.sourceTotals[i] > 0)
            items.push_back({s.id, static_cast<double>(sizes.sourceTotals[i]), s.id, storageSourceName(s, QLocale())});
    }
    return items;
}

std::vector<TreemapItem> sourceItems(const std::vector<StorageSource>& sources)
{
    return sourceItems(sources, StorageSizes::measure(sources));
}

std::vector<TreemapItem> categoryItems(const StorageSource& source, const std::vector<qint64>& categorySizes)
{
    std::vector<TreemapItem> items;
    for (size_t i = 0; i < source.categories.size(); ++i) {
        const auto& c = source.categories[i];
        // As with the sources, categorySizes needs one entry per category, in category order.
        if (categorySizes[i] >= 1)
            items.push_back({c.id, static_cast<double>(categorySizes[i]), c.id, storageCategoryName(c, QLocale())});
    }
    return items;
}

std::vector<TreemapItem> categoryItems(const StorageSource& source)
{
    std::vector<qint64> sizes;
    // Zero sizes are kept here, because dropping one would shift the positions that the other
    // overload pairs up.
    for (const auto& c : source.categories)
        sizes.push_back(c.size());
    return categoryItems(source, sizes);
}

std::vector<TreemapItem> nodeItems(const std::vector<FSNodePtr>& nodes)
{
    std::vector<TreemapItem> items;
    for (const auto& n : nodes) {
        // Null nodes are skipped like empty ones.
        if (!n || n->size() <= 0)
            continue;
        const QString id = uuidText(n->id());
        items.push_back({id, static_cast<double>(n->size()), id, n->name()});
    }
    return items;
}

std::vector<TreemapItem> fileCategoryItems(const std::vector<FileCategoryResult>& results)
{
    std::vector<TreemapItem> items;
    for (const auto& r : results) {
        if (r.totalSize < 1)
            continue;
        const QString name = rawValue(r.id);
        const QString id = kFileCategoryPrefix + name;
        items.push_back({id, static_cast<double>(r.totalSize), id, name});
    }
    return items;
}

} // namespace drovenkel::TreemapModel
