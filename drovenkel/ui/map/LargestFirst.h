#pragma once

#include <cstdint>
#include <vector>

namespace drovenkel {

// Orders positions by a 64-bit unsigned key, largest first, equal keys by position: the order of
// a stable sort of a list by size, for lists of up to millions of entries. Pure; any thread.
namespace LargestFirst {

struct Key {
    uint64_t key;
    uint32_t index;
};

// Sorts keys that were made in increasing `index` order. Long lists take a least-significant-
// digit radix sort (a few linear passes, digits that every key shares skipped), short ones a
// comparison sort.
void sort(std::vector<Key>& keys);

// The key of a positive finite double: the bits of such values order as the values do.
uint64_t keyOf(double positiveValue);

} // namespace LargestFirst
} // namespace drovenkel
