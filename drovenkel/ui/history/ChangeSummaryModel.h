#pragma once

#include "core/DKColorRole.h"
#include "history/ScanChangeSummary.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// The change summary card: what appeared, grew, shrank or disappeared since the last
// comparable scan, or why there is no comparison.
namespace ChangeSummaryModel {

enum class State {
    summary,     // the comparison
    noSnapshot,  // neither summary nor reason: one muted sentence, no title
    unavailable, // a reason: title and the reason's sentence
};
State state(const std::optional<ScanChangeSummary>& summary,
            const std::optional<ScanChangeSummary::Unavailability>& reason);

struct Row {
    GrowthRecord record;
    QString amount; // the section's sign and the byte count of the section's figure
};
struct Section {
    QString headingKey;
    DKColorRole role = DKColorRole::muted;
    std::vector<Row> rows;
};
// Appeared, grew, shrunk, disappeared: each only when it has records, rows in summary order.
// Growth reads "+", loss "−", whatever sign a figure was stored with.
std::vector<Section> sections(const ScanChangeSummary& summary);

// How long ago the compared scan was, in words ("vor 3 Tagen").
QString periodText(double period, Date now);
// The coverage of the comparison in words, in the colour of its grade.
struct Coverage {
    QString text;
    DKColorRole role = DKColorRole::muted;
};
Coverage coverage(CoverageConfidence confidence);
// "12 Objekte unverändert"; none without stable records.
std::optional<QString> stableLine(const ScanChangeSummary& summary);

} // namespace ChangeSummaryModel
} // namespace drovenkel
