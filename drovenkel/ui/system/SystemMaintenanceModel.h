#pragma once

#include "core/DKIcon.h"
#include "platform/SourceStatus.h"
#include "state/AppSection.h"

#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

class AppState;

// What the system-maintenance hub shows (no widgets): one tile per analysis area, in a fixed
// order, each with its total or with the plain status of its source — so an area that was not
// checked, or cannot be checked here, never reads as empty.
namespace SystemMaintenanceModel {

enum class TileStatus {
    figure,        // the area holds data: its total (or the snapshot count)
    nothingFound,  // checked, and nothing is there
    notChecked,    // no analysis has looked yet
    running,       // the analysis runs now
    unavailable,   // the source could not be read, or does not exist here (`source` says why)
    failed,        // the analysis ended with an error
    partlyChecked, // nothing where the analysis looked, but some of its places it could not look at
};

struct MaintenanceTile {
    QString id; // fixed per area: "junk", "duplicates", …
    AppSection section = AppSection::systemMaintenance;
    QString labelKey;
    DKIcon icon = DKIcon::info;
    TileStatus status = TileStatus::notChecked;
    qint64 size = 0;                      // the bytes the area holds; 0 without data
    std::optional<qint64> snapshotCount;  // the snapshot tile shows a count instead of a size
    std::optional<SourceStatus> source;   // why an unavailable area could not be read
    qint64 uncheckedParts = 0;            // of a partly checked area, the places not looked at
    bool onDemand = false;                // its analysis runs only when the user starts it
};

// Every tile the build offers, in the fixed order; a tile whose screen this build does not
// have is left out. Sums are saturating; negative sizes count as 0.
std::vector<MaintenanceTile> tiles(const AppState& state, bool isDirectBuild);

// The tile's figure line: the size, the snapshot count, or the status in a few words.
QString valueText(const MaintenanceTile& tile, const QLocale& locale);
// The line below the label: why a source is missing or what to do next; empty for a figure.
QString detailText(const MaintenanceTile& tile, const QLocale& locale);

} // namespace SystemMaintenanceModel
} // namespace drovenkel
