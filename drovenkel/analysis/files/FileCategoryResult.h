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
    std::vector<FSNodePtr> topNodes;
};

} // namespace drovenkel
