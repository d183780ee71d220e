#include "ui/map/LargestFirst.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

namespace drovenkel::LargestFirst {

uint64_t keyOf(double positiveValue)
{
    return std::bit_cast<uint64_t>(positiveValue);
}

void sort(std::vector<Key>& keys)
{
    constexpr size_t kRadixFrom = 2048;
    if (keys.size() < kRadixFrom) {
        std::sort(keys.begin(), keys.end(),
                  [](const Key& a, const Key& b) { return a.key > b.key || (a.key == b.key && a.index < b.index); });
        return;
    }
    constexpr int kBits = 11;
    constexpr int kPasses = 6; // 66 bits cover the 64
    constexpr size_t kBuckets = size_t(1) << kBits;
    // Inverted keys in increasing order are the keys largest first; a stable pass keeps equal
    // keys in the order they came, which is increasing `index`.
    const auto digit = [](const Key& k, int pass) { return static_cast<size_t>((~k.key >> (pass * kBits)) & (kBuckets - 1)); };
    std::vector<std::array<uint32_t, kBuckets>> counts(kPasses);
    for (auto& c : counts)
        c.fill(0);
    for (const Key& k : keys)
        for (int pass = 0; pass < kPasses; ++pass)
            ++counts[static_cast<size_t>(pass)][digit(k, pass)];
    std::vector<Key> buffer;
    for (int pass = 0; pass < kPasses; ++pass) {
        auto& count = counts[static_cast<size_t>(pass)];
        if (std::find(count.begin(), count.end(), static_cast<uint32_t>(keys.size())) != count.end())
            continue; // every key has the same digit here
        if (buffer.empty())
            buffer.resize(keys.size());
        uint32_t offset = 0;
        for (auto& c : count) {
            const uint32_t n = c;
            c = offset;
            offset += n;
        }
        for (const Key& k : keys)
            buffer[count[digit(k, pass)]++] = k;
        keys.swap(buffer);
    }
}

} // namespace drovenkel::LargestFirst
