#pragma once

#include "core/DrovenkelError.h"

#include <QString>

namespace drovenkel {

// The live counters of a running scan. The walker keeps one and hands out copies.
struct ScanProgress {
    ScanPhase phase;            // idle for the state's copy; the walker starts at scanning
    qint64 bytesScanned = 0;    // allocated bytes counted so far
    qint64 filesScanned = 0;
    QString currentPath;        // name of the directory finished most recently (display only)
    qint64 skipped = 0;         // skipped directories whose reason requires attention
};

} // namespace drovenkel
