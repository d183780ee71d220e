#pragma once

#include "core/AppUsageInfo.h"
#include "platform/Date.h"
#include "platform/SourceStatus.h"
#include "state/NavigationEntry.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// The installed-apps list: its three choices, the filtering and ordering, and which empty
// state stands in for an empty list. Plain values, no widgets.
namespace InstalledAppsModel {

// Raw values are the labels (lookup keys) and what the navigation context stores.
enum class UsageFilter { all, unused, unknown };
enum class SortOrder { lastUsed, size, name, byOrigin };
enum class OriginFilter { all, appStore, sparkle, direct, other };

QString rawValue(UsageFilter f);
QString rawValue(SortOrder s);
QString rawValue(OriginFilter f);
std::vector<UsageFilter> allUsageFilters();
std::vector<SortOrder> allSortOrders();
std::vector<OriginFilter> allOriginFilters();
template <typename E> std::optional<E> fromRaw(const QString& raw);

struct Choices {
    UsageFilter usage = UsageFilter::all;
    SortOrder sort = SortOrder::lastUsed;
    OriginFilter origin = OriginFilter::all;
    bool operator==(const Choices&) const = default;
};

// The choices a navigation context names; a missing value or one that is no raw value keeps
// the choice given.
Choices restore(const NavigationContext& context, Choices current);
// Writes the three choices into the context's "usage", "origin" and sort.
void store(NavigationContext& context, const Choices& choices);

// More than 180 whole calendar days since the last use; none or a future date is not.
bool isLongIdle(const AppUsageInfo& app, Date now);
bool passesUsage(const AppUsageInfo& app, UsageFilter filter, Date now);
bool passesOrigin(const AppUsageInfo& app, OriginFilter filter);
// Usage, then origin, then a stable sort (none for `lastUsed`).
std::vector<AppUsageInfo> filteredApps(const std::vector<AppUsageInfo>& apps, const Choices& choices, Date now);
// App Store 0, direct 1, Homebrew 2, update feed 3, unknown 4.
int originRank(AppOrigin origin);

// What the main part shows.
enum class Body { list, filteredEmpty, accessDenied, notAvailable, noScan, empty };
struct BodyInput {
    bool hasApps = false;
    bool hasFilteredApps = false;
    bool hadAccessErrors = false;
    bool hasScanDate = false;
    std::optional<SourceStatus> status; // of the application folders in the last scan; none: not looked at
};
Body body(const BodyInput& input);

} // namespace InstalledAppsModel
} // namespace drovenkel
