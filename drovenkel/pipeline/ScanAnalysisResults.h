#pragma once

#include "core/FSNode.h"
#include "core/ScanRunMetrics.h"
#include "pipeline/ScanAnalysisPayload.h"

#include <vector>

namespace drovenkel {

// The combined outcome of one runner call. Fields no phase filled keep their empty values.
struct ScanAnalysisResults {
    std::vector<FSNodePtr> largeFiles;
    std::vector<FSNodePtr> forgottenFiles;
    std::vector<ScanPhaseMetric> metrics;

    // Moves a phase's payload into the field of its case.
    void store(ScanAnalysisPayload payload);
};

} // namespace drovenkel
