#pragma once

#include "core/AppUpdateEntry.h"
#include "core/AppUsageInfo.h"
#include "core/DKColorRole.h"
#include "core/DKIcon.h"
#include "platform/Date.h"
#include "platform/SourceStatus.h"
#include "state/AppSection.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

class AppState;

// The apps dashboard: every figure from the state, recomputed on each redraw.
namespace AppsDashboardModel {

// A card's tint: a colour role at an opacity, or the fixed Homebrew orange.
struct Tint {
    DKColorRole role = DKColorRole::muted;
    qreal opacity = 1.0;
    bool homebrew = false;
    bool operator==(const Tint&) const = default;
};

struct Card {
    DKIcon icon = DKIcon::apps;
    QString value;    // shown verbatim
    QString labelKey; // looked up by the card
    QString sublabel; // already in words
    Tint tint;
    AppSection target = AppSection::installedApps;
};

struct Group {
    QString headingKey;
    int columns = 1;
    std::vector<Card> cards;
};

struct Dashboard {
    // Set when there is nothing to show but an empty state.
    std::optional<QString> emptyTitleKey;
    std::optional<QString> emptyHintKey;
    // Set instead when the scan could not look for applications: why, never "no apps".
    std::optional<SourceStatus> unavailable;
    std::vector<Group> groups; // overview, origin, action
};

// The figures behind the cards.
struct Figures {
    qint64 appCount = 0;
    qint64 totalAppBytes = 0;
    qint64 unusedAppCount = 0;
    qint64 neverOpenedAppCount = 0;
    qint64 appStoreAppCount = 0;
    qint64 directAppCount = 0;
    qint64 homebrewCount = 0;
    qint64 homebrewBytes = 0;
    qint64 remnantCount = 0;
    qint64 remnantBytes = 0;
    qint64 availableUpdateCount = 0;
    bool updatesChecked = false;      // a check has delivered results
    bool updateCheckIncomplete = false; // some applications could not be checked
    qint64 developerArtifactBytes = 0;
    qint64 sharedDeveloperBytes = 0;
};

// More than 180 whole days since the last use; a future date or none is not unused.
bool isUnused(const AppUsageInfo& app, Date now);
Figures figures(const AppState& state, Date now);
// "0 %" for a total below 1, else the share rounded half away from zero ("apps.dashboard.pct").
QString shareText(qint64 count, qint64 total);
Dashboard make(const AppState& state, bool isDirectBuild, Date now);

} // namespace AppsDashboardModel
} // namespace drovenkel
