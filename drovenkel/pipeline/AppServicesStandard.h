#pragma once

#include "state/AppServices.h"

namespace drovenkel {

// The services of this build, for the application and its benchmarks; those that do not
// exist yet fail with ServiceUnavailableError.
AppServices standardAppServices();

} // namespace drovenkel
