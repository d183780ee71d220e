#pragma once

#include "core/MailClientEntry.h"
#include "platform/SourceStatus.h"

#include <vector>

namespace drovenkel {

// What one mail analysis found, and whether the mail clients' places exist here at all.
struct MailScanResult {
    std::vector<MailClientEntry> entries; // largest first
    // `notOnThisSystem` when no data folder of the known clients exists: the empty list then
    // means nothing.
    SourceStatus status;
};

} // namespace drovenkel
