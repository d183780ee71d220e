/*
 * Turns measured sizes into sunburst slices: an inner ring of the sources and, when one is
 * drilled, an outer ring of its categories. Each ring is filtered to positive sizes, sorted and
 * then laid out by one shared template, with a callback filling in what differs between the two.
 * The size table must belong to the very list passed in, as it is read by that list's indexes.
 */
#include "ui/map/SunburstLayout.h"

#include "core/SaturatingMath.h"
#include "knowledge/StorageSourceName.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace drovenkel::SunburstLayout {

namespace {

// The index travels with the size through the sort, so each slice can still find its source or
// category afterwards.
struct Entry {
    size_t index; // in the source list, or in the drilled source's categories
    qint64 size;
};

// Largest first; equal sizes keep their order.
void sortBySize(std::vector<Entry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.size > b.size; });
}

// Lays one ring out from 12 o'clock: each slice's share of what the gaps leave.
template <typename Make>
void ring(const std::vector<Entry>& kept, double sum, std::vector<SunburstSlice>& out, Make make)
{
    const double g = gap(kept.size());
    // The last slice is followed by a gap too, so there are as many gaps as slices. Sizes of 60,
    // 30 and 10 get 0.6, 0.3 and 0.1 of what remains.
    const double available = static_cast<double>(kept.size()) * (-g) + fullTurn;
    double start = firstAngle;
    for (size_t i = 0; i < kept.size(); ++i) {
        const double sweep = available * (static_cast<double>(kept[i].size) / sum);
        double end = start + sweep;
        if (!(end > start)) // a share too small to move the angle still gets an arc
            end = std::nextafter(start, std::numeric_limits<double>::infinity());
        SunburstSlice s = make(kept[i], i);
        s.value = static_cast<double>(kept[i].size);
        s.startAngle = start;
        s.endAngle = end;
        out.push_back(std::move(s));
        // Goes on from the computed sweep and not from the nudged end, so tiny slices do not push
        // the later ones round.
        start = start + (sweep + g);
    }
}

} // namespace

double gap(size_t count)
{
    if (count == 0)
        return largestGap;
    // All gaps together take at most a twentieth of the ring: for 100 slices each is no wider than
    // 0.0005 of a turn.
    return std::min(largestGap, 0.05 * fullTurn / static_cast<double>(count));
}

std::vector<SunburstSlice> slices(const std::vector<StorageSource>& sources, const StorageSizes& sizes,
                                  const std::optional<QString>& drilledSourceID)
{
    std::vector<SunburstSlice> out;
    std::vector<Entry> kept;
    for (size_t i = 0; i < sources.size(); ++i)
        if (sizes.sourceTotals[i] > 0)
            kept.push_back({i, sizes.sourceTotals[i]});
    sortBySize(kept);
    // Added up as doubles, which lose some precision on huge sizes but cannot overflow.
    double sum = 0;
    for (const auto& e : kept)
        sum += static_cast<double>(e.size);
    if (!(sum > 0))
        return out;
    out.reserve(kept.size());
    ring(kept, sum, out, [&](const Entry& e, size_t) {
        const StorageSource& s = sources[e.index];
        SunburstSlice slice;
        slice.id = s.id;
        slice.sourceID = s.id;
        slice.label = storageSourceName(s, QLocale());
        slice.innerFraction = innerRingInner;
        slice.outerFraction = innerRingOuter;
        slice.depth = 0;
        slice.isDimmed = drilledSourceID && *drilledSourceID != s.id;
        return slice;
    });

    if (!drilledSourceID)
        return out;
    const int drilled = StorageSizes::indexOf(sources, *drilledSourceID);
    if (drilled < 0)
        return out;
    const StorageSource& source = sources[static_cast<size_t>(drilled)];
    const auto& categorySizes = sizes.categorySizes[static_cast<size_t>(drilled)];
    std::vector<Entry> categories;
    qint64 total = 0; // only what gets a slice: a negative size must not widen the others
    for (size_t i = 0; i < source.categories.size(); ++i) {
        if (categorySizes[i] > 0) {
            categories.push_back({i, categorySizes[i]});
            total = saturatingAdd(total, categorySizes[i]);
        }
    }
    // Without category slices the ring of sources is the whole result, and ring is spared a
    // division by zero.
    if (categories.empty() || total <= 0)
        return out;
    sortBySize(categories);
    ring(categories, static_cast<double>(total), out, [&](const Entry& e, size_t position) {
        const SourceCategory& c = source.categories[e.index];
        SunburstSlice slice;
        slice.id = c.id;
        slice.sourceID = *drilledSourceID;
        slice.label = storageCategoryName(c, QLocale());
        slice.innerFraction = outerRingInner;
        slice.outerFraction = outerRingOuter;
        slice.depth = 1;
        slice.isDimmed = false;
        // The place in the sorted ring, not in source.categories: for sizes 5, 0 and 9 the 9 gets
        // 0, the 5 gets 1 and the 0 has no slice.
        slice.categoryIndex = static_cast<int>(position);
        return slice;
    });
    return out;
}

std::vector<SunburstSlice> slices(const std::vector<StorageSource>& sources, const std::optional<QString>& drilledSourceID)
{
    return slices(sources, StorageSizes::measure(sources), drilledSourceID);
}

} // namespace drovenkel::SunburstLayout
