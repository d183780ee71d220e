#pragma once

#include "core/CoverageConfidence.h"
#include "history/GrowthAnalysis.h"
#include "history/GrowthRecord.h"
#include "platform/Date.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// What changed since the last comparable scan: every record of one comparison, largest
// change first. Never persisted; rebuilt after every scan.
struct ScanChangeSummary {
    Date generatedAt;
    double period = 0; // seconds between the two snapshots
    CoverageConfidence minCoverage = CoverageConfidence::limited;
    std::vector<GrowthRecord> records; // by |deltaBytes|, largest first, at least one

    // Why there is no summary.
    enum class Unavailability { noComparableSnapshot, incompatibleScope, noData };

    // A summary only for a comparison that gave records.
    static std::optional<ScanChangeSummary> fromComparison(const GrowthAnalysis::ComparisonResult& result,
                                                           Date now = Date::now());
    // None for records; incompatibleScope for any incompatibility; noData for an empty comparison.
    static std::optional<Unavailability> unavailabilityFor(const GrowthAnalysis::ComparisonResult& result);

    std::vector<GrowthRecord> grewRecords() const;
    std::vector<GrowthRecord> shrunkRecords() const;
    std::vector<GrowthRecord> appearedRecords() const;
    std::vector<GrowthRecord> disappearedRecords() const;
    qsizetype stableCount() const;
    bool hasChanges() const;
    // Non-stable records, at most 5.
    std::vector<GrowthRecord> topChanges() const;
    // Grew then appeared, by signed delta, at most 3.
    std::vector<GrowthRecord> topGrowers() const;
    // Shrunk then disappeared, by magnitude, at most 3.
    std::vector<GrowthRecord> topShrinkers() const;
    // Saturates at the ends of the range.
    qint64 netDeltaBytes() const;

    friend bool operator==(const ScanChangeSummary&, const ScanChangeSummary&) = default;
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
