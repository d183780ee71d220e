#pragma once

#include "core/AppUsageInfo.h"
#include "core/BrowserEntry.h"
#include "state/NavigationEntry.h"
#include "state/NavigationTarget.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace drovenkel {

// The detail destinations' decisions and texts, from plain values (no widgets).
namespace DestinationModels {

// Used space of the scanned volume: capacity minus free, never below 0.
qint64 usedSpace(qint64 totalCapacity, qint64 available);

// Where the unavailable view offers to go, and whether it offers it at all.
NavigationTarget unavailableFallback(const NavigationTarget& target, bool isDirectBuild);
bool offersFallback(const NavigationTarget& target, bool isDirectBuild);

// The header takes the accessibility focus after a plain navigation to a new target, unless a
// scan runs or the context names the element to focus.
bool shouldFocusTitle(bool isScanning, NavigationTransition transition, const std::optional<QString>& focusedElementID);

// The fact rows of the plain reports: label key and value; a missing text is "—".
using Facts = std::vector<std::pair<QString, QString>>;
Facts appFacts(const AppUsageInfo& app);
Facts browserFacts(const BrowserEntry& browser);
QString engineName(BrowserEntry::EngineType engine);

// The first entry of a list whose key matches, as the destination view shows it.
const AppUsageInfo* findApp(const std::vector<AppUsageInfo>& apps, const QString& id);
const BrowserEntry* findBrowser(const std::vector<BrowserEntry>& browsers, const QString& bundleID);

} // namespace DestinationModels
} // namespace drovenkel
