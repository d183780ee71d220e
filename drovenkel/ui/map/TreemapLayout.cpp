#include "ui/map/TreemapLayout.h"

#include "ui/map/LargestFirst.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace drovenkel {

double TreemapRect::aspectRatio() const
{
    if (!(width > 0) || !(height > 0))
        return std::numeric_limits<double>::infinity();
    const double r = width / height;
    return r > 1 ? r : 1.0 / r;
}

namespace TreemapLayout {

namespace {

constexpr double kThin = 1e-10;

} // namespace

double worstRatio(double sum, double largest, double smallest, double side, double total)
{
    if (!(side > 0) || !(sum > 0))
        return std::numeric_limits<double>::infinity();
    const double w = side * (side * (sum / total));
    const double a = w * largest / (sum * sum);
    const double b = (sum * sum) / (w * smallest);
    return a > b ? a : b;
}

double worstRatio(std::span<const double> row, double side, double total)
{
    if (row.empty())
        return std::numeric_limits<double>::infinity();
    double sum = 0;
    double largest = row.front();
    double smallest = row.front();
    for (const double v : row) {
        sum += v;
        largest = std::max(largest, v);
        smallest = std::min(smallest, v);
    }
    return worstRatio(sum, largest, smallest, side, total);
}

std::vector<Placement> place(std::span<const double> values, const Frame& frame)
{
    std::vector<Placement> out;
    if (values.empty() || !(frame.width > 0) || !(frame.height > 0))
        return out;

    // Only positive finite values are summed and sorted: a NaN would break the order, and a
    // negative or infinite one would make every share meaningless.
    std::vector<LargestFirst::Key> sorted;
    sorted.reserve(values.size());
    double total = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        if (v > 0 && v <= std::numeric_limits<double>::max()) {
            total += v;
            sorted.push_back({LargestFirst::keyOf(v), static_cast<uint32_t>(i)});
        }
    }
    if (!(total > 0))
        return out;
    // Largest first, equal values in input order: the order of a stable sort.
    LargestFirst::sort(sorted);
    const auto valueAt = [&sorted](size_t k) { return std::bit_cast<double>(sorted[k].key); };
    out.reserve(sorted.size());

    double x = frame.x, y = frame.y, w = frame.width, h = frame.height;
    double remaining = total;
    size_t rowBegin = 0; // the row is sorted[rowBegin, next)
    size_t next = 0;
    double rowSum = 0; // running sum in row order: the same bits as adding the row up again

    const auto placeRow = [&] {
        const double ratio = rowSum / remaining;
        if (h <= w) {
            const double columnWidth = w * ratio;
            double offset = y;
            for (size_t k = rowBegin; k < next; ++k) {
                const double itemHeight = h * (valueAt(k) / rowSum);
                out.push_back({sorted[k].index, x, offset, columnWidth, itemHeight});
                offset += itemHeight;
            }
        } else {
            const double stripHeight = h * ratio;
            double offset = x;
            for (size_t k = rowBegin; k < next; ++k) {
                const double itemWidth = w * (valueAt(k) / rowSum);
                out.push_back({sorted[k].index, offset, y, itemWidth, stripHeight});
                offset += itemWidth;
            }
        }
        return ratio;
    };

    const size_t n = sorted.size();
    while (true) {
        if (!(w > kThin) || !(h > kThin) || !(remaining > kThin)) {
            if (next > rowBegin)
                placeRow();
            break; // what is left gets no rectangle
        }
        const double side = h < w ? h : w;
        if (next == n) {
            if (next > rowBegin)
                placeRow();
            break;
        }
        const double v = valueAt(next);
        if (next > rowBegin) {
            const double largest = valueAt(rowBegin);
            const double current = worstRatio(rowSum, largest, valueAt(next - 1), side, remaining);
            const double candidate = worstRatio(rowSum + v, largest, v, side, remaining);
            if (candidate > current) {
                const double ratio = placeRow();
                if (h > w) {
                    y = y + h * ratio;
                    h = h - h * ratio;
                } else {
                    x = x + w * ratio;
                    w = w - w * ratio;
                }
                remaining = remaining - rowSum;
                rowBegin = next;
                rowSum = 0;
                continue;
            }
        }
        rowSum += v;
        ++next;
        if (next == n) {
            placeRow();
            break;
        }
    }
    return out;
}

std::vector<TreemapRect> layout(const std::vector<TreemapItem>& items, const Frame& frame)
{
    std::vector<double> values;
    values.reserve(items.size());
    for (const auto& item : items)
        values.push_back(item.value);
    const std::vector<Placement> placed = place(values, frame);
    std::vector<TreemapRect> out;
    out.reserve(placed.size());
    // The items are visited in size order, which jumps through the list: fetch each item, and
    // then the shared text blocks its strings point to, a few steps ahead of their use, so that
    // copying the strings does not wait on memory each time.
    const auto fetch = [](const QString& text) {
        // The block's header (with its reference count) lies just before the characters.
        __builtin_prefetch(reinterpret_cast<const char*>(text.constData()) - sizeof(QArrayData), 1);
    };
    constexpr size_t kItemAhead = 16;
    constexpr size_t kTextAhead = 8;
    for (size_t k = 0; k < placed.size(); ++k) {
        if (k + kItemAhead < placed.size())
            __builtin_prefetch(&items[placed[k + kItemAhead].index]);
        if (k + kTextAhead < placed.size()) {
            const TreemapItem& ahead = items[placed[k + kTextAhead].index];
            fetch(ahead.id);
            fetch(ahead.sourceID);
            fetch(ahead.label);
        }
        const auto& p = placed[k];
        const TreemapItem& item = items[p.index];
        out.push_back({item.id, p.x, p.y, p.width, p.height, item.value, item.sourceID, item.label});
    }
    return out;
}

} // namespace TreemapLayout
} // namespace drovenkel
