#pragma once

#include "core/LaunchItem.h"
#include "core/LoginItem.h"
#include "core/SystemExtensionItem.h"
#include "platform/SourceStatus.h"

#include <vector>

namespace drovenkel {

// Everything found running in the background.
struct SystemServicesResult {
    std::vector<LaunchItem> launchAgents;
    std::vector<LoginItem> loginItems;
    std::vector<SystemExtensionItem> systemExtensions;
    // Whether the places they are read from exist at all; empty lists then say nothing.
    SourceStatus status;
};

} // namespace drovenkel
