#pragma once

#include "analysis/files/FileCategoryResult.h"

#include <stop_token>
#include <vector>

namespace drovenkel {

// Totals the scanned tree by file category: allocated bytes, number of files and the 50
// largest files of each. Folders of virtual machines and disk bundles count as one file.
// A new scanner for every use; it keeps nothing between calls.
class FileCategoryScanner {
public:
    static constexpr size_t kTopNodeLimit = 50;

    // One pass over the tree below `root`, logged at its start and end. A requested stop
    // ends the walk; what was counted until then is returned.
    std::vector<FileCategoryResult> scan(const FSNodePtr& root, const std::stop_token& stop = {}) const;

    // Counts the files of a flat list (folders are skipped). A requested stop gives nothing.
    std::vector<FileCategoryResult> categorize(const std::vector<FSNodePtr>& nodes, const std::stop_token& stop = {}) const;
};

} // namespace drovenkel
