#pragma once

#include "analysis/cleanup/JunkItem.h"

#include <QString>
#include <vector>

namespace drovenkel {

// One category of junk and cache items.
struct JunkCategory {
    QString id;
    QString displayName;
    QString sfSymbol; // symbol name
    std::vector<JunkItem> items;
};

} // namespace drovenkel
