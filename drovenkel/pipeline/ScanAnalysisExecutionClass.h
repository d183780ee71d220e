#pragma once

namespace drovenkel {

// How an analysis phase touches the machine, which decides whether it needs a limiter slot.
enum class ScanAnalysisExecutionClass {
    treeProjection, // reads only the scanned tree in memory; never throttled
    localMetadata,  // reads the file system, the user's library or runs a tool; throttled
};

} // namespace drovenkel
