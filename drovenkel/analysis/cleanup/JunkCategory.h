#pragma once

#include "analysis/cleanup/JunkItem.h"
#include "core/SaturatingMath.h"
#include "platform/SourceStatus.h"

#include <QString>
#include <vector>

namespace drovenkel {

// One category of junk and cache items.
struct JunkCategory {
    QString id;
    QString displayName;
    QString sfSymbol; // symbol name
    std::vector<JunkItem> items;

    // The items' sizes added up, a negative size counting 0.
    qint64 totalSize() const
    {
        qint64 total = 0;
        for (const auto& item : items)
            total = saturatingAdd(total, std::max<qint64>(item.size, 0));
        return total;
    }
};

// Whether the places of one junk category could be looked at. Only `available` makes an
// empty category mean "nothing found".
struct JunkCategoryStatus {
    QString id;
    QString displayName; // localisation key of the title
    QString sfSymbol;
    SourceStatus status;
    bool operator==(const JunkCategoryStatus&) const = default;
};

} // namespace drovenkel
