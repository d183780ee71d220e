/*
 * Checks the angles, order and dimming that SunburstLayout::slices gives for small hand-made
 * sources. Each test builds its sources from category sizes alone, lays them out and compares the
 * slices with fractions worked out by hand. The result is one flat vector, inner ring first and
 * then the drilled source's categories, so tests cut off the outer ring by position before
 * checking it.
 */
#include "ui/map/SunburstLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace drovenkel;

namespace {

// Angles are in radians; the start is minus a quarter of kTurn.
constexpr double kTop = -1.5707963267948966;
constexpr double kTurn = 6.283185307179586;

SourceCategory category(const QString& id, qint64 size)
{
    return SourceCategory::restored(id, id + QStringLiteral(" name"), size, std::nullopt, RiskLevel::low, TrustLevel::safe,
                                    BenefitLevel::high);
}

// Category ids number the sizes in the order given, zero and negative ones included, so an id
// still tells the original place after the layout sorts and drops some. The upper-case name lets a
// test tell a label from an id.
StorageSource source(const QString& id, std::vector<qint64> categorySizes)
{
    StorageSource s;
    s.id = id;
    s.displayName = id.toUpper();
    int i = 0;
    for (const qint64 size : categorySizes)
        s.categories.push_back(category(id + QStringLiteral(".c%1").arg(i++), size));
    return s;
}

void expectRingFillsTheTurn(const std::vector<SunburstSlice>& ring)
{
    // Stops only this helper, before front() and back() would touch an empty ring; the calling
    // test goes on.
    ASSERT_FALSE(ring.empty());
    const double gap = SunburstLayout::gap(ring.size());
    EXPECT_EQ(ring.front().startAngle, kTop);
    for (size_t i = 0; i < ring.size(); ++i) {
        EXPECT_GT(ring[i].endAngle, ring[i].startAngle) << i;
        if (i > 0) {
            // Neighbours are held to a tighter tolerance than the closing check below, where the
            // rounding of the whole ring has added up.
            EXPECT_NEAR(ring[i].startAngle, ring[i - 1].endAngle + gap, 1e-12) << i;
        }
    }
    // The last slice ends one gap before the first begins, a turn later.
    EXPECT_NEAR(ring.back().endAngle + gap, kTop + kTurn, 1e-9);
}

} // namespace

TEST(SunburstLayout, NothingOfSizeGivesNoSlices)
{
    EXPECT_TRUE(SunburstLayout::slices({}, std::nullopt).empty());
    EXPECT_TRUE(SunburstLayout::slices({source("a", {0}), source("b", {})}, QStringLiteral("a")).empty());
}

TEST(SunburstLayout, InnerRingIsLargestFirstFromTwelveOClock)
{
    const auto one = SunburstLayout::slices({source("a", {5})}, std::nullopt);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].startAngle, kTop);
    // Even a lone slice gives up one gap, so its end does not meet its start.
    EXPECT_DOUBLE_EQ(one[0].endAngle, kTop + kTurn - 0.01);
    EXPECT_FALSE(one[0].isDimmed);

    // Both input orders must give the same ring: "big" sums to 3 of 4, hence 0.75 of what two gaps
    // of 0.01 leave.
    for (const bool reversed : {false, true}) {
        std::vector<StorageSource> sources{source("small", {1}), source("big", {2, 1})};
        if (reversed)
            std::swap(sources[0], sources[1]);
        const auto s = SunburstLayout::slices(sources, std::nullopt);
        ASSERT_EQ(s.size(), 2u);
        const double available = kTurn - 0.02;
        EXPECT_EQ(s[0].id, QStringLiteral("big"));
        EXPECT_EQ(s[0].label, QStringLiteral("BIG"));
        EXPECT_DOUBLE_EQ(s[0].sweepAngle(), 0.75 * available);
        EXPECT_DOUBLE_EQ(s[1].startAngle, s[0].endAngle + 0.01);
        EXPECT_DOUBLE_EQ(s[1].sweepAngle(), 0.25 * available);
        EXPECT_EQ(s[1].innerFraction, 0.30);
        EXPECT_EQ(s[1].outerFraction, 0.55);
        EXPECT_EQ(s[1].depth, 0);
    }
}

TEST(SunburstLayout, DrillingDimsTheOthersAndAddsTheCategoriesAsAnOuterRing)
{
    const std::vector<StorageSource> sources{source("a", {10}), source("b", {0, 3, 0, 9}), source("b", {100})};
    const auto s = SunburstLayout::slices(sources, QStringLiteral("b"));
    // Inner: the second "b" (100), the first "b" (12), a (10); outer: the first "b"'s two sized categories.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_FALSE(s[0].isDimmed); // both "b" slices count as the drilled source
    EXPECT_FALSE(s[1].isDimmed);
    EXPECT_TRUE(s[2].isDimmed);
    const std::vector<SunburstSlice> outer(s.begin() + 3, s.end());
    EXPECT_EQ(outer[0].id, QStringLiteral("b.c3"));
    // The index is the rank within the outer ring, not the place in the source: c3 (size 9) comes
    // first and gets 0.
    EXPECT_EQ(outer[0].categoryIndex, 0);
    EXPECT_EQ(outer[1].id, QStringLiteral("b.c1"));
    EXPECT_EQ(outer[1].categoryIndex, 1);
    for (const auto& o : outer) {
        EXPECT_EQ(o.sourceID, QStringLiteral("b"));
        EXPECT_EQ(o.depth, 1);
        EXPECT_EQ(o.innerFraction, 0.58);
        EXPECT_EQ(o.outerFraction, 0.86);
        EXPECT_FALSE(o.isDimmed);
    }
    expectRingFillsTheTurn(outer); // starts at the top again, wherever "b" lies
    EXPECT_DOUBLE_EQ(outer[0].sweepAngle(), (kTurn - 0.02) * 0.75);

    // A drilled id that names no source dims every slice; one without sized categories adds no ring.
    for (const char* id : {"nobody", "z"}) {
        // "z" sums to zero, so it adds no inner slice either and the count stays at three.
        auto withEmpty = sources;
        withEmpty.push_back(source("z", {0, 0}));
        const auto d = SunburstLayout::slices(withEmpty, QString::fromLatin1(id));
        ASSERT_EQ(d.size(), 3u) << id;
        for (const auto& slice : d)
            EXPECT_TRUE(slice.isDimmed) << id;
    }
}

TEST(SunburstLayout, OuterTotalCountsOnlyTheCategoriesThatGetASlice)
{
    // A negative size (a corrupt cache) gets no slice and must not stretch the others past the turn.
    const auto s = SunburstLayout::slices({source("a", {-50, 100, 300})}, QStringLiteral("a"));
    // The shares are 300 and 100 of 400. Dividing by the plain sum of 350 would make them add up
    // to more than one.
    ASSERT_EQ(s.size(), 3u);
    const std::vector<SunburstSlice> outer(s.begin() + 1, s.end());
    EXPECT_DOUBLE_EQ(outer[0].sweepAngle(), (kTurn - 0.02) * 0.75);
    EXPECT_DOUBLE_EQ(outer[1].sweepAngle(), (kTurn - 0.02) * 0.25);
    expectRingFillsTheTurn(outer);
}

TEST(SunburstLayout, ManySlicesShrinkTheGapAndNeverRunBackwards)
{
    // The counts straddle two limits. At 31 the gaps take 0.31, just under a twentieth of the turn
    // (about 0.314), and at 32 they would take 0.32. At 629, gaps of 0.01 would need 6.29, more
    // than the whole turn, leaving the slices a negative sweep.
    for (const int n : {31, 32, 100, 628, 629, 5000}) {
        std::vector<StorageSource> sources;
        for (int i = 0; i < n; ++i)
            sources.push_back(source(QStringLiteral("s%1").arg(i), {1 + (i % 7)}));
        const auto s = SunburstLayout::slices(sources, std::nullopt);
        ASSERT_EQ(s.size(), size_t(n));
        SCOPED_TRACE(n);
        expectRingFillsTheTurn(s);
        // Up to 31 slices the gap is the full 0.01; beyond, the gaps take a twentieth of the turn.
        EXPECT_DOUBLE_EQ(SunburstLayout::gap(size_t(n)), n <= 31 ? 0.01 : 0.05 * kTurn / n);
    }
}

TEST(SunburstLayout, ASliceTooSmallToMoveTheAngleStillEndsAfterItStarts)
{
    // Half the maximum leaves room to add the 1 without overflow. The tiny slice's share of the
    // turn is about 1e-18, far below the spacing of doubles near its start angle, so simply adding
    // it would give an end equal to the start.
    const qint64 huge = std::numeric_limits<qint64>::max() / 2;
    const auto s = SunburstLayout::slices({source("big", {huge}), source("tiny", {1})}, std::nullopt);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_GT(s[1].endAngle, s[1].startAngle);
}
