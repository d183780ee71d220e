/*
 * Checks each loader slot on its own, so a caller may replace just one: an empty std::function
 * tests false and gets the application's own source instead.
 */
#include "ui/apps/ReportLoaders.h"

#include "platform/RunningApplications.h"
#include "state/AppState.h"

namespace drovenkel {

ReportLoaders ReportLoaders::withDefaults(ReportLoaders loaders)
{
    if (!loaders.profiles)
        loaders.profiles = [](AppState& state, ProfilesDone done) { state.loadSecurityProfiles(std::move(done)); };
    if (!loaders.services)
        loaders.services = [](AppState& state) { state.loadSystemServices(); };
    if (!loaders.runningBundles)
        loaders.runningBundles = [] { return RunningApplications::bundlePaths(); };
    return loaders;
}

} // namespace drovenkel
