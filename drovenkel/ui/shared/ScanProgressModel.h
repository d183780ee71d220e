#pragma once

#include "core/ScanProgress.h"

#include <QString>
#include <vector>

namespace drovenkel {

// What the scan progress screen shows, from the phase and the counters alone.
namespace ScanProgressModel {

enum class StepState { done, running, pending };

struct Step {
    QString icon;     // symbol name, shown while pending
    QString labelKey; // caption
};

// Walk, sources, analysis.
const std::vector<Step>& defaultSteps();

// The running step: the phase's position; while cancelling, the position of the phase the
// progress last reported.
int currentPhaseIndex(const ScanPhase& phase, const ScanPhase& progressPhase);
StepState stepState(int position, int currentIndex);

// The phase's status text, looked up (a failure's text carries its message and stays as is).
QString statusText(const ScanPhase& phase);
// The folder being read, or the preparing text before the first report.
QString pathText(const ScanProgress& progress);

struct Figure {
    QString icon;
    QString text;
};
// Files and bytes, and the skipped folders when there are any.
std::vector<Figure> figures(const ScanProgress& progress);

struct CancelButton {
    QString titleKey;
    QString icon;
    bool enabled = true;
};
CancelButton cancelButton(const ScanPhase& phase);

} // namespace ScanProgressModel
} // namespace drovenkel
