#pragma once

#include "export/ExportEngine.h"

namespace drovenkel {

class AppState;

// The values a report is made of, copied from the state at the moment of the call, so that
// results the state replaces later do not change an export under way.
namespace ReportInputsBuilder {
ReportInputs fromState(const AppState& state);
// The version written into reports: the application's marketing version, "—" when empty.
QString applicationVersion();
} // namespace ReportInputsBuilder

} // namespace drovenkel
