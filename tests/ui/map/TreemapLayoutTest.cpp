/*
 * Checks the treemap layout in three ways: against boxes worked out by hand, against a slow
 * recursive reference that must agree bit for bit, and against plain properties such as sort order
 * and covered area. The helpers turn bare numbers into items whose ids name their input position,
 * so a rectangle can be traced back after sorting. The last test compares the hit grid with a
 * linear scan over the placed tiles. Random inputs use fixed seeds, and the expected results are
 * computed from the same inputs during the run.
 */
#include "ui/map/TreemapHitGrid.h"
#include "ui/map/TreemapLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>

using namespace drovenkel;
using TreemapLayout::Frame;

namespace {

std::vector<TreemapItem> itemsOf(const std::vector<double>& values)
{
    std::vector<TreemapItem> items;
    for (size_t i = 0; i < values.size(); ++i)
        items.push_back({QStringLiteral("i%1").arg(i), values[i], QStringLiteral("s%1").arg(i), QStringLiteral("l%1").arg(i)});
    return items;
}

struct Box {
    double x, y, w, h;
};

// The size check must come first, because the loop indexes both lists. A failed ASSERT leaves only
// this helper, so the calling test carries on with its next example.
void expectBoxes(const std::vector<TreemapRect>& rects, const std::vector<Box>& boxes)
{
    ASSERT_EQ(rects.size(), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(rects[i].x, boxes[i].x);
        EXPECT_DOUBLE_EQ(rects[i].y, boxes[i].y);
        EXPECT_DOUBLE_EQ(rects[i].width, boxes[i].w);
        EXPECT_DOUBLE_EQ(rects[i].height, boxes[i].h);
    }
}

// The layout as the rules read, rescanning the row at every step and calling itself per row:
// the reference the running sums must match bit for bit.
void referenceSquarify(std::vector<TreemapItem> remaining, std::vector<TreemapItem> row, std::vector<TreemapRect>& result,
                       double x, double y, double w, double h, double total)
{
    const auto values = [](const std::vector<TreemapItem>& r) {
        std::vector<double> v;
        for (const auto& i : r)
            v.push_back(i.value);
        return v;
    };
    // Places one closed row and returns its share of the total with its sum. For 3 and 1 in 100 ×
    // 50 the sum is 4 and the share 1, so the column is 100 wide and the heights are 50 · 3/4 =
    // 37.5 and 12.5. The value is divided by the sum before the multiplication; another order
    // could round differently and break the exact comparison.
    const auto placeRow = [&](const std::vector<TreemapItem>& r) {
        double s = 0;
        for (const auto& i : r)
            s += i.value;
        const double ratio = s / total;
        // A square counts as wide, so its row is a column at the left edge, stacked downwards. The
        // offset is an absolute coordinate.
        double offset = h <= w ? y : x;
        for (const auto& i : r) {
            if (h <= w) {
                const double ih = h * (i.value / s);
                result.push_back({i.id, x, offset, w * ratio, ih, i.value, i.sourceID, i.label});
                offset += ih;
            } else {
                const double iw = w * (i.value / s);
                result.push_back({i.id, offset, y, iw, h * ratio, i.value, i.sourceID, i.label});
                offset += iw;
            }
        }
        return std::pair{ratio, s};
    };
    // The negated comparisons also catch NaN, which would slip through a test for <= 1e-10. Items
    // still waiting here get no rectangle.
    if (!(w > 1e-10) || !(h > 1e-10) || !(total > 1e-10)) {
        if (!row.empty())
            placeRow(row);
        return;
    }
    const double side = h < w ? h : w;
    while (!remaining.empty()) {
        auto candidate = row;
        candidate.push_back(remaining.front());
        const auto cv = values(candidate), rv = values(row);
        // An empty row takes the next item untested, so each call that recurses has placed at
        // least one item and the recursion ends. The item that would worsen the row is still at
        // the front of the remaining ones and opens the next row.
        if (!row.empty() && TreemapLayout::worstRatio(cv, side, total) > TreemapLayout::worstRatio(rv, side, total)) {
            const auto [ratio, s] = placeRow(row);
            // The cut must follow the same axis as in the row placement: h > w is the exact
            // opposite of h <= w. Taking the sum off the total keeps the shares right: 2e9 and 1e9
            // in 300 × 300 leave 100 × 300 with a total of 1e9, which the second item fills.
            if (h > w)
                referenceSquarify(remaining, {}, result, x, y + h * ratio, w, h - h * ratio, total - s);
            else
                referenceSquarify(remaining, {}, result, x + w * ratio, y, w - w * ratio, h, total - s);
            return;
        }
        row = candidate;
        remaining.erase(remaining.begin());
    }
    if (!row.empty())
        placeRow(row);
}

std::vector<TreemapRect> referenceLayout(const std::vector<TreemapItem>& items, const Frame& f)
{
    // Summed in input order, before sorting, since the order of additions can change the last
    // bits. Nothing is filtered here, so callers must pass positive finite values.
    double total = 0;
    for (const auto& i : items)
        total += i.value;
    auto sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TreemapItem& a, const TreemapItem& b) { return a.value > b.value; });
    std::vector<TreemapRect> result;
    referenceSquarify(sorted, {}, result, f.x, f.y, f.width, f.height, total);
    return result;
}

} // namespace

// The expected numbers are side² · v / (sum · total) for the largest value v: 2500 · 3 / (3 · 4) =
// 625, then 2500 · 3 / (4 · 4) = 468.75. The ratio falls, so the 1 joins the row. An empty row, a
// side of zero or a zero value answers infinity.
TEST(TreemapLayout, RatioTestIsTheRowsOwnFormula)
{
    // The row [3] against side 50 and total 4, then with the 1 added.
    EXPECT_DOUBLE_EQ(TreemapLayout::worstRatio(std::vector<double>{3}, 50, 4), 625);
    EXPECT_DOUBLE_EQ(TreemapLayout::worstRatio(std::vector<double>{3, 1}, 50, 4), 468.75);
    EXPECT_TRUE(std::isinf(TreemapLayout::worstRatio(std::vector<double>{}, 50, 4)));
    EXPECT_TRUE(std::isinf(TreemapLayout::worstRatio(std::vector<double>{3}, 0, 4)));
    EXPECT_TRUE(std::isinf(TreemapLayout::worstRatio(std::vector<double>{3, 0}, 50, 4)));
}

// The byte example closes after 5e9 because the inverse ratio, sum · total / (side² · v),
// dominates: 5e9 · 11e9 / (500² · 5e9) = 44000, and with 3e9 added it is about 117333. With 5 and
// 3 the other ratio dominates and falls from about 22727 to 14205, so the row grows. After the
// first column 4800/11 × 500 remains, which is taller than wide, so 3e9 lies across the top half
// and the last two share the rest side by side.
TEST(TreemapLayout, ExamplesLayOutAsWritten)
{
    // 3 and 1 in 100 × 50 share one column.
    expectBoxes(TreemapLayout::layout(itemsOf({1, 3}), {0, 0, 100, 50}), {{0, 0, 100, 37.5}, {0, 37.5, 100, 12.5}});
    // Byte counts close every row after one item: the ratio test depends on the scale.
    expectBoxes(TreemapLayout::layout(itemsOf({5e9, 3e9, 2e9, 1e9}), {0, 0, 800, 500}),
                {{0, 0, 4000.0 / 11, 500},
                 {4000.0 / 11, 0, 4800.0 / 11, 250},
                 {4000.0 / 11, 250, 3200.0 / 11, 250},
                 {7200.0 / 11, 250, 1600.0 / 11, 250}});
    // Small values never close a row: one column.
    expectBoxes(TreemapLayout::layout(itemsOf({5, 3, 2, 1}), {0, 0, 800, 500}),
                {{0, 0, 800, 2500.0 / 11}, {0, 2500.0 / 11, 800, 1500.0 / 11}, {0, 4000.0 / 11, 800, 1000.0 / 11},
                 {0, 5000.0 / 11, 800, 500.0 / 11}});
    // 6 and 2 against side 4 and total 8: the row [6] and the row [6, 2] both test 2. A tie
    // keeps growing the row, so both share one column.
    EXPECT_EQ(TreemapLayout::worstRatio(std::vector<double>{6}, 4, 8), 2);
    // Here the smallest item decides: 8 · 8 / (16 · 2) = 2, while the 6 gives only 1.5. Exact
    // equality matters, since one bit more would close the row.
    EXPECT_EQ(TreemapLayout::worstRatio(std::vector<double>{6, 2}, 4, 8), 2);
    // Closing on the tie would give tiles of 6 × 4 and 2 × 4 instead.
    expectBoxes(TreemapLayout::layout(itemsOf({6, 2}), {0, 0, 8, 4}), {{0, 0, 8, 3}, {0, 3, 8, 1}});
    // A single item fills the frame, wherever it lies; a square frame makes a column at the left.
    expectBoxes(TreemapLayout::layout(itemsOf({7}), {10, 20, 30, 40}), {{10, 20, 30, 40}});
    expectBoxes(TreemapLayout::layout(itemsOf({2e9, 1e9}), {0, 0, 300, 300}), {{0, 0, 200, 300}, {200, 0, 100, 300}});
}

TEST(TreemapLayout, OutputIsLargestFirstWithTiesInInputOrderAndCarriesTheItems)
{
    // The three 2s stand at inputs 0, 2 and 4 and must come out in that order, behind the 9 and
    // the 5.
    const auto rects = TreemapLayout::layout(itemsOf({2, 5, 2, 9, 2}), {0, 0, 400, 300});
    ASSERT_EQ(rects.size(), 5u);
    const std::vector<QString> ids{"i3", "i1", "i0", "i2", "i4"};
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(rects[i].id, ids[i]);
    EXPECT_EQ(rects[0].sourceID, QStringLiteral("s3"));
    EXPECT_EQ(rects[0].label, QStringLiteral("l3"));
    EXPECT_EQ(rects[0].value, 9);
}

TEST(TreemapLayout, NothingToLayOutGivesNothing)
{
    // A side must be strictly greater than 1e-10, so a width of exactly that is refused. NaN fails
    // the same comparison.
    const struct {
        const char* name;
        std::vector<double> values;
        Frame frame;
    } cases[] = {
        {"no items", {}, {0, 0, 100, 100}},
        {"no width", {1}, {0, 0, 0, 100}},
        {"negative height", {1}, {0, 0, 100, -5}},
        {"NaN width", {1}, {0, 0, std::nan(""), 100}},
        {"width at the guard", {1}, {0, 0, 1e-10, 100}},
        {"only zeros", {0, 0}, {0, 0, 100, 100}},
        {"only negatives and NaN", {-3, std::nan(""), -1}, {0, 0, 100, 100}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(TreemapLayout::layout(itemsOf(c.values), c.frame).empty()) << c.name;
}

TEST(TreemapLayout, ValuesThatAreNotPositiveNumbersGetNoRectangleAndDoNotSkewTheRest)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Only the two 2s count, so the total is 4 and each gets 100 × 25 = 2500. Were the -1 added,
    // the total would be 3 and the areas would no longer sum to 5000.
    const auto rects = TreemapLayout::layout(itemsOf({std::nan(""), 2, -1, inf, 0, 2}), {0, 0, 100, 50});
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].id, QStringLiteral("i1"));
    EXPECT_EQ(rects[1].id, QStringLiteral("i5"));
    // The two share the whole frame: neither the negative nor the infinite value counted.
    EXPECT_DOUBLE_EQ(rects[0].area() + rects[1].area(), 5000);
    EXPECT_DOUBLE_EQ(rects[0].area(), rects[1].area());
}

// The row [1] closes because adding 1e-12 lifts the worst ratio from about 2500 to about 4e8. The
// free total is then about 1e-12, below 1e-10, and the layout stops.
TEST(TreemapLayout, ItemsAfterTheFreeAreaRunsOutGetNoRectangle)
{
    // After [1] is placed, 1e-12 is all that remains: at or under the guard, so it gets none.
    const auto rects = TreemapLayout::layout(itemsOf({1, 1e-12}), {0, 0, 100, 50});
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].id, QStringLiteral("i0"));
    // Zero values sort last and are not reached.
    EXPECT_EQ(TreemapLayout::layout(itemsOf({3, 0, 1}), {0, 0, 100, 50}).size(), 2u);
}

TEST(TreemapLayout, RunningSumsGiveTheSameBitsAsRescanningTheRow)
{
    std::mt19937_64 random(7);
    std::lognormal_distribution<double> bytes(15, 3);
    std::uniform_real_distribution<double> small(0.5, 40);
    const Frame frames[] = {{0, 0, 800, 420}, {0, 0, 960, 640}, {3.5, 7.25, 120, 900}, {0, 0, 1, 1}};
    // The parity of the round picks the values and the round modulo 4 the frame, so 800 × 420 and
    // 120 × 900 get small numbers, the other two byte counts. Rounding lifts 0.5 to 1, so no value
    // is zero and the unfiltered reference can take them all.
    for (int round = 0; round < 40; ++round) {
        const int n = 1 + static_cast<int>(random() % 300);
        std::vector<double> values;
        for (int i = 0; i < n; ++i)
            values.push_back(round % 2 ? std::round(bytes(random)) + 1 : std::round(small(random)));
        const auto items = itemsOf(values);
        const Frame f = frames[round % 4];
        const auto ours = TreemapLayout::layout(items, f);
        const auto expected = referenceLayout(items, f);
        ASSERT_EQ(ours.size(), expected.size()) << "round " << round;
        // Compared without tolerance. Each row starts where the last one ended, so one early
        // difference would spread; the test stops at the first.
        for (size_t i = 0; i < ours.size(); ++i) {
            ASSERT_EQ(ours[i].id, expected[i].id) << "round " << round << " item " << i;
            ASSERT_EQ(ours[i].x, expected[i].x);
            ASSERT_EQ(ours[i].y, expected[i].y);
            ASSERT_EQ(ours[i].width, expected[i].width);
            ASSERT_EQ(ours[i].height, expected[i].height);
        }
    }
}

TEST(TreemapLayout, LongListsComeOutInTheOrderOfAStableSortLargestFirst)
{
    // Long lists are sorted differently from short ones; the order must be the same: largest
    // first, equal values in input order, whatever the range of the values.
    std::mt19937_64 random(5);
    std::lognormal_distribution<double> bytes(14, 4);
    std::uniform_int_distribution<int> pick(0, 9);
    for (const size_t n : {size_t(2047), size_t(2048), size_t(60'000)}) {
        std::vector<double> values(n);
        for (auto& v : values) {
            switch (pick(random)) {
            case 0: v = 4096; break;                 // many ties
            case 1: v = 0.75; break;                 // below one
            case 2: v = 1e15; break;                 // huge
            // Such values add nothing to a sum of ordinary size, yet they are positive and must
            // sort behind all the others.
            case 3: v = 5e-324; break;               // the smallest positive
            default: v = std::round(bytes(random)) + 1;
            }
        }
        // Sorts indices rather than values, so that ties can be told apart.
        std::vector<uint32_t> expected(n);
        std::iota(expected.begin(), expected.end(), 0u);
        std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return values[a] > values[b]; });
        const auto placed = TreemapLayout::place(values, {0, 0, 1000, 420});
        ASSERT_FALSE(placed.empty());
        // The tail may be dropped once the free total runs out, so the result is checked as a
        // prefix of the expected order. The next check keeps that prefix from being trivially
        // short.
        ASSERT_LE(placed.size(), n);
        EXPECT_GT(placed.size(), n / 2);
        for (size_t i = 0; i < placed.size(); ++i)
            ASSERT_EQ(placed[i].index, expected[i]) << "n " << n << " at " << i;
    }
}

TEST(TreemapLayout, AMillionItemsLayOutWithoutRecursionAndCoverTheFrame)
{
    std::mt19937_64 random(11);
    std::lognormal_distribution<double> bytes(12, 2.5);
    std::vector<double> values(1'000'000);
    for (auto& v : values)
        v = std::round(bytes(random)) + 1;
    const auto placed = TreemapLayout::place(values, {0, 0, 1000, 420});
    ASSERT_FALSE(placed.empty());
    double area = 0;
    for (const auto& p : placed)
        area += p.width * p.height;
    // The frame holds 1000 · 420 = 420000. The tolerance leaves room for rounding over the many
    // additions and for a dropped tail.
    EXPECT_NEAR(area, 420000, 1e-3);
}

TEST(TreemapRect, AspectRatio)
{
    // The longer side is divided by the shorter, so 10 × 40 and 40 × 10 both give 4.
    EXPECT_DOUBLE_EQ((TreemapRect{{}, 0, 0, 10, 40, 0, {}, {}}.aspectRatio()), 4);
    EXPECT_DOUBLE_EQ((TreemapRect{{}, 0, 0, 40, 10, 0, {}, {}}.aspectRatio()), 4);
    EXPECT_TRUE(std::isinf(TreemapRect{{}, 0, 0, 0, 10, 0, {}, {}}.aspectRatio()));
}

TEST(TreemapHitGrid, AnswersTheTileUnderEveryPixelAndSkipsTilesTooSmallToDraw)
{
    std::mt19937_64 random(3);
    std::lognormal_distribution<double> bytes(10, 3);
    std::vector<double> values(5000);
    for (auto& v : values)
        v = std::round(bytes(random)) + 1;
    const int w = 200, h = 90;
    const auto placed = TreemapLayout::place(values, {0, 0, double(w), double(h)});
    // Tiles and grid share one size, so one layout unit is one pixel.
    const TreemapHitGrid grid(placed, w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            int expected = -1;
            // The first tile in layout order that holds the pixel's centre wins. Left and top
            // edges belong to a tile, right and bottom ones do not, so neighbours don't both claim
            // a shared edge. A pixel whose centre lies on a tile with an area under 0.25 expects
            // -1.
            for (size_t k = 0; k < placed.size(); ++k) {
                const auto& p = placed[k];
                if (p.width * p.height >= 0.25 && cx >= p.x && cx < p.x + p.width && cy >= p.y && cy < p.y + p.height) {
                    expected = static_cast<int>(k);
                    break;
                }
            }
            // Any point of the pixel answers as its centre.
            ASSERT_EQ(grid.at(x + 0.9, y + 0.1), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(grid.at(-1, 5), -1);
    // The valid columns are 0 to 199, so the width itself is already outside.
    EXPECT_EQ(grid.at(w, 5), -1);
    EXPECT_EQ(grid.at(std::nan(""), 5), -1);
}
