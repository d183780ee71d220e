/*
 * Reads each category's size once and stores it beside a running total, in two tables that run
 * parallel to the source list. An index from indexOf therefore fits the list and both tables
 * alike. Sums saturate, so huge sizes stop at the limit instead of wrapping round.
 */
#include "ui/map/StorageSizes.h"

#include "core/SaturatingMath.h"

namespace drovenkel {

StorageSizes StorageSizes::measure(const std::vector<StorageSource>& sources)
{
    StorageSizes s;
    s.sourceTotals.reserve(sources.size());
    s.categorySizes.reserve(sources.size());
    for (const auto& source : sources) {
        std::vector<qint64> sizes;
        sizes.reserve(source.categories.size());
        qint64 total = 0;
        for (const auto& c : source.categories) {
            sizes.push_back(c.size());
            total = saturatingAdd(total, sizes.back());
        }
        s.sourceTotals.push_back(total);
        s.categorySizes.push_back(std::move(sizes));
    }
    return s;
}

int StorageSizes::indexOf(const std::vector<StorageSource>& sources, const QString& id)
{
    for (size_t i = 0; i < sources.size(); ++i)
        if (sources[i].id == id)
            return static_cast<int>(i);
    return -1;
}

bool StorageSizes::matches(const std::vector<StorageSource>& sources) const
{
    if (sourceTotals.size() != sources.size())
        return false;
    // Equal source counts make categorySizes[i] valid here, since measure fills both tables in
    // step. Only counts are compared, not ids or sizes.
    for (size_t i = 0; i < sources.size(); ++i)
        if (categorySizes[i].size() != sources[i].categories.size())
            return false;
    return true;
}

qint64 StorageSizes::grandTotal() const
{
    qint64 total = 0;
    for (const qint64 t : sourceTotals)
        total = saturatingAdd(total, t);
    return total;
}

} // namespace drovenkel
