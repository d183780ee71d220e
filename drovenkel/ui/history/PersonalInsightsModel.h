#pragma once

#include "core/DKColorRole.h"
#include "history/PersonalInsight.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// The rows of the personal insights card, in the order the insights engine gave them.
namespace PersonalInsightsModel {

struct Figures {
    std::optional<QString> arrowSymbol; // none for the single figure of the dominant object
    QString figure;                      // the figure after the arrow, in the kind's colour
    DKColorRole role = DKColorRole::muted;
    std::optional<QString> trailing;     // a muted text after the figure (rate or context)
    bool middleDot = false;              // a "·" before the trailing text
};

struct Row {
    QString titleKey;
    QString symbol;
    DKColorRole role = DKColorRole::muted;
    std::optional<QString> name;     // none for the insights about the whole disk
    std::optional<Figures> figures;  // none when the kind's figure is missing
    QString evidence;
    bool dividerBelow = false;
};
Row row(const PersonalInsight& insight);
std::vector<Row> rows(const std::vector<PersonalInsight>& insights);

// Whole days of an evidence period, halves away from zero.
qint64 evidenceDays(double evidencePeriod);
// "Grundlage: 5 Messungen über 3 Tage", or the single-measurement sentence below 2 snapshots
// or 1 day.
QString evidenceText(qint64 snapshots, double evidencePeriod);

} // namespace PersonalInsightsModel
} // namespace drovenkel
