#pragma once

#include "pipeline/AnyScanAnalysisPhase.h"
#include "pipeline/ScanAnalysisResults.h"
#include "platform/Date.h"

#include <functional>
#include <stop_token>
#include <vector>

namespace drovenkel {

class DiagnosticLogger;

// Runs one list of analysis phases, each on its own worker thread, with at most two
// local-metadata phases at a time. Budgets are measured, not enforced; a phase that is
// switched off, not available or failing yields its empty result, so one analysis never
// fails the scan. Only cancellation ends a run early.
namespace ScanAnalysisPhaseRunner {

inline constexpr const char* kComponent = "ScanAnalysisPhaseRunner";
// Reason of a phase whose analysis is not part of this build of the application.
inline constexpr const char* kAnalysisUnavailableReason = "analysis-unavailable";

struct Environment {
    std::function<Date()> now = [] { return Date::now(); };
    DiagnosticLogger* logger = nullptr; // the shared logger when null
};

// Blocks the calling thread (never call it on the main thread) until every phase has ended.
// Throws CancellationError when `stop` is requested or a phase was cancelled; nothing of
// the finished phases is returned then. Metrics come out ordered by phase id.
ScanAnalysisResults run(const std::vector<AnyScanAnalysisPhase>& phases, const ScanAnalysisContext& context,
                        std::stop_token stop = {}, const Environment& environment = {});

} // namespace ScanAnalysisPhaseRunner
} // namespace drovenkel
