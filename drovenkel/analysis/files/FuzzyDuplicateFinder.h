#pragma once

#include "core/FSNode.h"
#include "core/FuzzyDuplicateGroup.h"

#include <QString>
#include <stop_token>
#include <vector>

namespace drovenkel {

// Finds files that look like versions or copies of one another: same extension, alike names
// (bigram similarity of the names stripped of extension, case and punctuation) and close
// sizes. Reads no file content. A new finder for every search; it keeps nothing.
class FuzzyDuplicateFinder {
public:
    static constexpr size_t kExtensionGroupLimit = 2000; // files compared per extension
    static constexpr size_t kMemberLimit = 10;           // members shown per group
    static constexpr double kMinimumSizeRatio = 0.8;
    static constexpr double kMinimumNameSimilarity = 0.5;

    // Groups of two or more alike files, `high` confidence first (stable). Groups with a
    // member in a protected place or a Trash are left out. Throws CancellationError once
    // `stop` is requested.
    std::vector<FuzzyDuplicateGroup> findFuzzyDuplicates(const std::vector<FSNodePtr>& nodes,
                                                         const std::stop_token& stop = {}) const;

    // The name without its extension, lower-cased, every character other than a-z and 0-9
    // replaced by a space, spaces trimmed at both ends ("Urlaub_2023 (1).JPG" gives
    // "urlaub 2023  1").
    static QString normalizedName(const QString& name);
};

} // namespace drovenkel
