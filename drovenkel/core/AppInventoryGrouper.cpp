/*
 * Turns a flat list of installed copies into one group per logical id, then orders the groups for
 * display. A hash from id to position in the result finds an existing group without a search.
 */
#include "core/AppInventoryGrouper.h"

#include <QCollator>
#include <QHash>
#include <algorithm>

namespace drovenkel::AppInventoryGrouper {

std::vector<AppInstallationGroup> group(const std::vector<AppUsageInfo>& apps, const QLocale& locale)
{
    std::vector<AppInstallationGroup> groups;
    QHash<QString, size_t> indexOf;
    for (const AppUsageInfo& app : apps) {
        const auto it = indexOf.constFind(app.logicalAppID.rawValue);
        if (it != indexOf.constEnd()) {
            groups[*it].installations.push_back(app);
            continue;
        }
        // The size before the push is the new group's position, so the insert has to come first.
        // Positions hold only until the sort.
        indexOf.insert(app.logicalAppID.rawValue, groups.size());
        groups.push_back(AppInstallationGroup{app.logicalAppID, {app}});
    }

    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Groups whose names compare equal keep the order in which they were first met.
    std::stable_sort(groups.begin(), groups.end(), [&](const AppInstallationGroup& a, const AppInstallationGroup& b) {
        return collator.compare(a.installations.front().name, b.installations.front().name) < 0;
    });
    return groups;
}

} // namespace drovenkel::AppInventoryGrouper
