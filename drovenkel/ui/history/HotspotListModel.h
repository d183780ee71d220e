#pragma once

#include "core/DKColorRole.h"
#include "history/StorageHotspot.h"

#include <QString>
#include <vector>

namespace drovenkel {

// The rows of the hotspot card: every hotspot in the order given.
namespace HotspotListModel {

// How easily the space comes back: regenerating or re-downloadable data is green, restorable
// yellow, the user's own or unknown data red.
DKColorRole recoverabilityRole(KnowledgeRecoverability recoverability);

struct Row {
    QString name;
    QString rate;          // "1 GB pro Tag"
    QString added;         // "+2 GB"
    QString relativeGrowth; // "+50 %", "—" for a growth from nothing
    DKColorRole dotRole = DKColorRole::danger;
    bool dividerBelow = false;
};
std::vector<Row> rows(const std::vector<StorageHotspot>& hotspots);
// "3 Objekte wachsen schnell".
QString subtitle(qsizetype count);

} // namespace HotspotListModel
} // namespace drovenkel
