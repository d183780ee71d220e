#pragma once

#include "state/AppSection.h"

namespace drovenkel {

class AppState;

// Opens a section from a dashboard (the apps dashboard, the overview, the settings): its
// target without detail, source `dashboard`, the default context.
void navigateToSection(AppState& state, AppSection section);

} // namespace drovenkel
