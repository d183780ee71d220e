#pragma once

#include "ui/registry/Fixtures.h"

namespace drovenkel {

namespace ScreenRegistry {
// The window in its main states and the galleries of the shared components.
void registerShellScreenshots();
} // namespace ScreenRegistry

} // namespace drovenkel
