#include "core/SimilarImagesScanProgress.h"
#include "platform/UuidText.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

SimilarImageEntry picture(qint64 size)
{
    return {newUuid(), QUrl::fromLocalFile("/p.jpg"), size, Date(), std::nullopt, std::nullopt, std::nullopt};
}

} // namespace

TEST(SimilarImageGroup, TotalsKeepOnlyTheLargest)
{
    const auto g = SimilarImageGroup::make(newUuid(), {picture(1000), picture(3000), picture(2000)});
    ASSERT_TRUE(g);
    EXPECT_EQ(g->totalBytes(), 6000);
    EXPECT_EQ(g->potentialSavingsBytes(), 3000);

    const auto same = SimilarImageGroup::make(newUuid(), {picture(500), picture(500)});
    EXPECT_EQ(same->potentialSavingsBytes(), 500);

    EXPECT_FALSE(SimilarImageGroup::make(newUuid(), {picture(1)}));

    // Replacing the members leaves the sums as they were.
    auto copy = *g;
    copy.setMembers({picture(1), picture(1)});
    EXPECT_EQ(copy.totalBytes(), 6000);
}

TEST(SimilarImagesScanProgress, FractionByPhase)
{
    using Phase = SimilarImagesScanProgress::Phase;
    struct Row {
        Phase phase;
        qint64 completed, total;
        double expected;
    };
    const Row rows[] = {
        {Phase::Kind::collecting, 10, 20, 0},
        {Phase::Kind::analyzingImages, 50, 200, 0.2},
        {Phase::Kind::analyzingImages, 5, 0, 0},
        {Phase::Kind::clustering, 0, 0, 0.8},
        {Phase::Kind::done, 0, 0, 1},
        {Phase::Kind::cancelled, 30, 120, 0.25},
        {Phase::Kind::cancelled, 3, 0, 3},
        {Phase::failed(QStringLiteral("x")), 1, 4, 0.25},
    };
    for (const Row& r : rows) {
        const SimilarImagesScanProgress p{r.phase, r.completed, r.total, {}};
        EXPECT_DOUBLE_EQ(p.fractionCompleted(), r.expected) << static_cast<int>(r.phase.kind()) << " " << r.completed;
    }
}

TEST(SimilarImagesScanProgress, FailedPhasesCompareByMessage)
{
    using Phase = SimilarImagesScanProgress::Phase;
    EXPECT_EQ(Phase::failed(QStringLiteral("a")), Phase::failed(QStringLiteral("a")));
    EXPECT_NE(Phase::failed(QStringLiteral("a")), Phase::failed(QStringLiteral("b")));
    EXPECT_NE(Phase::failed(QString()), Phase(Phase::Kind::cancelled));
    EXPECT_EQ(Phase(Phase::Kind::done), Phase(Phase::Kind::done));
}
