#pragma once

#include "analysis/vm/VirtualMachine.h"

#include <QUrl>
#include <functional>

namespace drovenkel {

// Access to the scanned folder that the virtual-machine analysis opens around its reads.
struct VMScopedAccess {
    QUrl root;
    std::function<bool()> beginAccess;
    std::function<void()> endAccess;
};

// The result of one detail analysis.
struct VMDetailAnalysis {
    VirtualMachine machine;
    bool cacheHit = false;
};

} // namespace drovenkel
