#pragma once

#include "history/GrowthRecord.h"

#include <QString>
#include <vector>

namespace drovenkel {

// What changed since the last comparable scan (built by the history analyses).
struct ScanChangeSummary {
    double period = 0;
    std::vector<GrowthRecord> records;

    // Why there is no summary.
    enum class Unavailability { noComparableSnapshot, incompatibleScope, noData };
};

inline QString localizationKey(ScanChangeSummary::Unavailability u)
{
    switch (u) {
    case ScanChangeSummary::Unavailability::noComparableSnapshot: return QStringLiteral("changes.since.unavailable.noSnapshot");
    case ScanChangeSummary::Unavailability::incompatibleScope: return QStringLiteral("changes.since.unavailable.incompatibleScope");
    case ScanChangeSummary::Unavailability::noData: return QStringLiteral("changes.since.unavailable.noData");
    }
    return {};
}

} // namespace drovenkel
