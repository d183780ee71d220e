#pragma once

#include "core/AppUpdateEntry.h"
#include "core/AppUsageInfo.h"
#include "core/DKColorRole.h"
#include "platform/SourceStatus.h"
#include "scan/ExclusionList.h"

#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace drovenkel {

// The update screen's decisions, apart from its widgets.
namespace AppUpdatesModel {

// The applications with a known update source (store or own feed), in inventory order.
std::vector<AppUsageInfo> candidateApps(const std::vector<AppUsageInfo>& apps);
QStringList candidateIDs(const std::vector<AppUsageInfo>& candidates);

// Moves legacy exclusions of the candidates to their installation ids, then the selection:
// every candidate not excluded for good. A candidate that was there before keeps the user's
// choice (`previous`, over `previousCandidates`); new ones start included.
QSet<AppInstallationID> prepareSelection(ExclusionList& list, const std::vector<AppUsageInfo>& candidates,
                                         const QSet<AppInstallationID>& previous = {},
                                         const QStringList& previousCandidates = {});

struct ExclusionSets {
    QSet<AppInstallationID> installationIDs;
    QSet<QString> legacyBundleIDs;
};
ExclusionSets exclusionSets(const std::vector<ExclusionList::UpdateExclusion>& exclusions);

// What a result row shows.
struct SourceLook {
    QString badgeKey;
    DKColorRole role = DKColorRole::muted;
    QString actionKey;
};
SourceLook sourceLook(AppUpdateSource source);

struct StatusLine {
    std::optional<QString> symbol; // none: no icon
    bool progress = false;         // a small spinner instead of an icon
    DKColorRole iconRole = DKColorRole::muted;
    QString text;
    DKColorRole textRole = DKColorRole::muted;
};
StatusLine statusLine(const AppUpdateEntry& entry);

// Where the update button leads: the offered address only when it is https, the application
// itself when none was offered; nothing (no button) for any other address or status.
std::optional<QUrl> updateTarget(const AppUpdateEntry& entry);
qint64 availableCount(const std::vector<AppUpdateEntry>& entries);

// Without an installed application: before any scan, how to start; where the scan shown could
// not look at the application folders (or did not get to them), why; otherwise that it found none.
enum class NoApps { noScan, notChecked, noneFound };
NoApps noApps(bool hasScan, const std::optional<SourceStatus>& appsStatus);

} // namespace AppUpdatesModel
} // namespace drovenkel
