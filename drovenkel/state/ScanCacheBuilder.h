#pragma once

#include "persistence/ScanCache.h"

#include <optional>

namespace drovenkel {

class AppState;

// Copies the state's results into a scan-cache document: flat lists by path, sources with
// their categories' sizes but no nodes, category totals without their top files. Nothing
// when no scan has completed (no root or no date); the caller then writes nothing. Reads
// the state only, on its own (the main) thread.
std::optional<ScanCache> buildScanCache(const AppState& state);

} // namespace drovenkel
