#pragma once

#include "core/AppUsageInfo.h"
#include "core/AppLogicalID.h"

#include <vector>

namespace drovenkel {

// One application in the inventory: its installed copies, all with the same logical id.
struct AppInstallationGroup {
    AppLogicalID id;
    std::vector<AppUsageInfo> installations; // at least one, in input order
};

} // namespace drovenkel
