#pragma once

#include "core/StorageSource.h"

#include <QString>
#include <vector>

namespace drovenkel {

// The sizes of the storage sources and their categories, measured once per list of sources:
// a category without a cached size walks its nodes, which the screens must not repeat for
// every tile, slice, legend row and paint. Indexes follow the list the table was made from.
struct StorageSizes {
    std::vector<qint64> sourceTotals;                 // StorageSource::totalSize
    std::vector<std::vector<qint64>> categorySizes;   // SourceCategory::size, per source

    static StorageSizes measure(const std::vector<StorageSource>& sources);
    // The index of the first source with the id; -1 when none has it.
    static int indexOf(const std::vector<StorageSource>& sources, const QString& id);
    // Whether the table belongs to a list of this shape.
    bool matches(const std::vector<StorageSource>& sources) const;
    // The sum of all sources' totals (saturating).
    qint64 grandTotal() const;
};

} // namespace drovenkel
