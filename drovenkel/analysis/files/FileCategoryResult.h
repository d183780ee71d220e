#pragma once

#include "core/FSNode.h"
#include "core/Grades.h"

#include <vector>

namespace drovenkel {

// The total of one file category after a scan.
struct FileCategoryResult {
    FileCategory id = FileCategory::other;
    qint64 totalSize = 0;
    qint64 fileCount = 0;
    std::vector<FSNodePtr> topNodes; // at most 50, largest first

    // The category's fraction of `total`; 0 when `total` is below 1.
    double share(qint64 total) const { return total >= 1 ? double(totalSize) / double(total) : 0.0; }
};

} // namespace drovenkel
