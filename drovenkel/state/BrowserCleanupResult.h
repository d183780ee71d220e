#pragma once

#include "analysis/cleanup/CleanupOutcome.h"

#include <QString>

namespace drovenkel {

// What one clean-up of a browser's category that left something behind did: what moved, what
// stayed and why. Kept apart from the browser list, because the rescan that follows may no
// longer list the category (or a refused item in it, or the browser) whose outcome the user
// still has to see.
struct BrowserCleanupResult {
    QString bundleID;
    QString browserName;
    QString categoryKey;
    QString categoryLocalizationKey; // the category's name, looked up when shown
    CleanupOutcome outcome;
};

} // namespace drovenkel
