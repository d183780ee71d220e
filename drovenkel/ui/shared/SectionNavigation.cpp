/*
 * Sends a section choice through AppState::navigate as a whole target, marked as dashboard.
 */
#include "ui/shared/SectionNavigation.h"

#include "state/AppState.h"

namespace drovenkel {

void navigateToSection(AppState& state, AppSection section)
{
    state.navigate(NavigationTarget::fromSection(section), NavigationSource::dashboard);
}

} // namespace drovenkel
