#pragma once

#include "core/DKColorRole.h"
#include "history/ScanChangeSummary.h"

#include <QString>
#include <vector>

namespace drovenkel {

// The top movers card: up to three gains and three losses, each with the size of the change,
// and the same list as plain text for the clipboard.
namespace TopMoversModel {

struct Row {
    QUuid id;
    QString name;
    QString amount; // the section's sign, then the magnitude's byte count
};
struct Section {
    QString headingKey;
    QString symbol;
    DKColorRole role = DKColorRole::muted;
    std::vector<Row> rows;
};
// Gains first, then losses; a section without records is left out.
std::vector<Section> sections(const ScanChangeSummary& summary);
// Lines joined by line feeds, no line feed at the end.
QString copyText(const ScanChangeSummary& summary);

} // namespace TopMoversModel
} // namespace drovenkel
