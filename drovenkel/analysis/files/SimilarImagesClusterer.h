#pragma once

#include "platform/ImagePrint.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace drovenkel {

// Single-linkage grouping of pictures by the distance of their prints.
namespace SimilarImagesClusterer {

// The distance of pictures i and j; nothing when either has no print. Such a pair, and a
// pair at NaN, never joins, whatever the threshold.
using PairDistance = std::function<std::optional<float>(size_t i, size_t j)>;

// Joins every pair whose distance lies strictly below `threshold` and returns the connected
// sets of at least two pictures (indices ascending, sets by their first index). Nothing when
// `stop` was requested before the last pair was compared.
std::optional<std::vector<std::vector<size_t>>> cluster(size_t count, const PairDistance& distance, float threshold,
                                                        const std::stop_token& stop = {});

// The same over prints, with the work shared out over up to `threads` threads.
std::optional<std::vector<std::vector<size_t>>> cluster(const std::vector<std::optional<ImagePrint>>& prints,
                                                        float threshold, const std::stop_token& stop = {},
                                                        int threads = 4);

} // namespace SimilarImagesClusterer
} // namespace drovenkel
