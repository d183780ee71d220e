/*
 * Maps hubs to sections and back with two switches that must agree: the root section of a hub has
 * to map back to that same hub. The list of a hub's sections is not stored but filtered from all
 * sections through the second switch.
 */
#include "state/HubID.h"

namespace drovenkel {

QString hubTitleKey(HubID hub) { return QStringLiteral("hub.") + rawValue(hub); }

AppSection hubRootSection(HubID hub)
{
    switch (hub) {
    case HubID::overview: return AppSection::overview;
    case HubID::storage: return AppSection::analyze;
    case HubID::files: return AppSection::search;
    case HubID::apps: return AppSection::appsDashboard;
    case HubID::development: return AppSection::developer;
    case HubID::systemDevices: return AppSection::systemMaintenance;
    case HubID::settings: return AppSection::settings;
    }
    return AppSection::overview;
}

// Gives each section exactly one hub, which decides the list it appears in. A section without a
// case here falls to the overview hub.
HubID sectionHub(AppSection section)
{
    using S = AppSection;
    switch (section) {
    case S::overview:
    case S::recommendations: return HubID::overview;
    case S::analyze:
    case S::categories:
    case S::storageHistory: return HubID::storage;
    case S::search:
    case S::largeFiles:
    case S::duplicates:
    case S::similarImages:
    case S::downloads:
    case S::mailAttachments: return HubID::files;
    case S::appsDashboard:
    case S::installedApps:
    case S::appsPrivacy:
    case S::securityReport:
    case S::appRemnants:
    case S::updates:
    case S::browserDashboard:
    case S::browser: return HubID::apps;
    case S::developer:
    case S::packageManager: return HubID::development;
    case S::systemMaintenance:
    case S::softwareUpdates:
    case S::apfsSnapshots:
    case S::junk:
    case S::iosBackups:
    case S::virtualMachines:
    case S::backups: return HubID::systemDevices;
    case S::settings:
    case S::privacy:
    case S::cleanupHistory:
    case S::diagnostics:
    case S::exclusionList:
    case S::exportReport: return HubID::settings;
    }
    return HubID::overview;
}

// The root is placed first and skipped in the loop, so it appears once. For development this gives
// developer, then packageManager.
std::vector<AppSection> hubSections(HubID hub)
{
    const AppSection root = hubRootSection(hub);
    std::vector<AppSection> out{root};
    for (AppSection s : allCases<AppSection>())
        if (s != root && sectionHub(s) == hub)
            out.push_back(s);
    return out;
}

// The number follows the order of declaration, so reordering the hubs changes it: settings has
// index 6 and gets 7.
int hubShortcutNumber(HubID hub) { return declarationIndex(hub) + 1; }

} // namespace drovenkel
