#pragma once

#include "pipeline/ScanAnalysisContext.h"
#include "pipeline/ScanAnalysisExecutionClass.h"
#include "pipeline/ScanAnalysisPayload.h"

#include <QString>
#include <functional>
#include <optional>
#include <stop_token>

namespace drovenkel {

// One analysis phase of a scan, described uniformly so that one runner executes them all.
struct AnyScanAnalysisPhase {
    using Operation = std::function<ScanAnalysisPayload(const ScanAnalysisContext&, const std::stop_token&)>;

    QString id;    // stable technical id; sort key of the results and "phase" in the log
    QString label; // German display name, the label of the phase metric
    ScanAnalysisExecutionClass executionClass = ScanAnalysisExecutionClass::treeProjection;
    qint64 softBudgetMs = 0;          // measured, never enforced
    std::function<bool()> isEnabled;  // asked once per run; cheap and thread-safe
    // Used when the phase is switched off or fails: the phase's own case with an empty value.
    std::optional<ScanAnalysisPayload> fallback;
    // Runs on a worker thread; may throw. Absent while the analysis itself is not part of
    // the application yet: the phase then does not run and its metric says so.
    Operation operation;

    bool isAvailable() const { return static_cast<bool>(operation) && fallback.has_value(); }
};

} // namespace drovenkel
