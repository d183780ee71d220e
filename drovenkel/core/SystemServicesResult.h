#pragma once

#include "core/LaunchItem.h"
#include "core/LoginItem.h"
#include "core/SystemExtensionItem.h"

#include <vector>

namespace drovenkel {

// Everything found running in the background.
struct SystemServicesResult {
    std::vector<LaunchItem> launchAgents;
    std::vector<LoginItem> loginItems;
    std::vector<SystemExtensionItem> systemExtensions;
};

} // namespace drovenkel
