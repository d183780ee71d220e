#pragma once

#include "pipeline/AnyScanAnalysisPhase.h"

#include <functional>
#include <vector>

namespace drovenkel {

// The two phase lists of a scan, built anew for every call. Rows whose analysis is not part
// of the application yet carry no operation; the runner reports them as not available.

// Read only the scanned tree; run all at once before the first publication.
std::vector<AnyScanAnalysisPhase> coreProjectionPhases();

// Read the machine beyond the tree; run two at a time after the duplicate stage. Five of
// them need the direct-download build.
std::vector<AnyScanAnalysisPhase> deepAnalysisPhases(std::function<bool()> isDirectBuild = {});

} // namespace drovenkel
