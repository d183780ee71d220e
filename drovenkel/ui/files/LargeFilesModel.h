#pragma once

#include "core/FSNode.h"
#include "platform/Date.h"
#include "ui/design/FileFilters.h"

#include <vector>

namespace drovenkel {

// The large and forgotten files screen without widgets: the three filters and what they leave
// of the scan's two lists.
namespace LargeFilesModel {

struct Filters {
    LargeFileFilter::MinSize minSize = LargeFileFilter::MinSize::all;
    LargeFileFilter::FileType fileType = LargeFileFilter::FileType::all;
    LargeFileFilter::MinAge minAge = LargeFileFilter::MinAge::all;
    int activeCount() const;
    bool operator==(const Filters&) const = default;
};

struct Lists {
    size_t candidateCount = 0; // forgotten then largest, each file once
    std::vector<FSNodePtr> filtered;
    std::vector<FSNodePtr> forgottenMatches; // the very nodes of the forgotten list
    std::vector<FSNodePtr> largestMatches;   // at most 50
    qint64 maxSize = 0;                      // over all filtered files; scales both sections' bars
};

constexpr size_t kLargestShown = 50;

Lists make(const std::vector<FSNodePtr>& forgotten, const std::vector<FSNodePtr>& largest, const Filters& filters,
           Date now = Date::now());

} // namespace LargeFilesModel
} // namespace drovenkel
