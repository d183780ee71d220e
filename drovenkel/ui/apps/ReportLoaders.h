#pragma once

#include "analysis/apps/AppSecurityProfiles.h"

#include <functional>
#include <optional>

namespace drovenkel {

class AppState;

// How the privacy and security reports get their data: by default the state's own loads;
// galleries and tests hand in their own.
struct ReportLoaders {
    using ProfilesDone = std::function<void(std::optional<AppSecurityProfiles::Report>)>;
    std::function<void(AppState&, ProfilesDone)> profiles;
    std::function<void(AppState&)> services;
    // The bundles of the running applications (called off the main thread).
    std::function<QStringList()> runningBundles;

    // Fills what is missing with the defaults.
    static ReportLoaders withDefaults(ReportLoaders loaders);
};

} // namespace drovenkel
