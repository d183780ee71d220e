#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "core/AppRemnant.h"
#include "core/AppUsageInfo.h"
#include "platform/SourceStatus.h"

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

class AppState;

// The remnants screen: which state it shows and one panel per removed application.
namespace AppRemnantsModel {

// `unavailable`: not in this build. `placeholder`: not looked for yet. `sourceUnavailable`: the
// search could not run here (the status says why). `noneFound`: it ran and found nothing (or
// everything found has gone to the Trash).
enum class State { unavailable, placeholder, sourceUnavailable, noneFound, list };

struct Row {
    QString path;
    bool isDirectory = false;
    qint64 size = 0;
};

struct Panel {
    QUuid id;
    QString appName;
    QString bundleID;
    qint64 totalBytes = 0;
    QString subtitle; // "bundleID · total"
    std::vector<Row> rows;
    std::vector<CleanupItem> items; // every node, purpose general
    // The application is installed again since the scan: its data are live, nothing is offered.
    bool isInstalledAgain = false;
};

struct Screen {
    State state = State::placeholder;
    std::optional<SourceStatus> source; // set for `sourceUnavailable`
    std::vector<Panel> panels;
};

// Bundle ids of the installed applications (lower-case), from the inventory and the set the
// remnant search used.
QSet<QString> installedIdentifiers(const std::vector<AppUsageInfo>& apps, const QSet<QString>& installedBundleIDs);
// Whether the remnant's name belongs to an installed application by now (also by its vendor or
// as its preferences file); a name that is no identifier counts as installed, so it is kept.
bool isInstalled(const QString& bundleID, const QSet<QString>& installedLowerCase);
Panel panel(const AppRemnant& remnant, const QSet<QString>& installedLowerCase);
// `status`: how the last search went (none: no search yet).
Screen make(const std::vector<AppRemnant>& remnants, bool isDirectBuild, const QSet<QString>& installedLowerCase,
            const std::optional<SourceStatus>& status = std::nullopt);
Screen make(const AppState& state, bool isDirectBuild);

} // namespace AppRemnantsModel
} // namespace drovenkel
