/*
 * Checks the scoring rules one at a time through RecommendationScorer and then their combination
 * in a constructed Recommendation. The scorer tests pin the size steps, the floor of the safety
 * score and the limits between priorities. The Recommendation tests show that the constructor
 * takes the size from the category and derives both scores and the priority from it.
 */
#include "knowledge/Recommendation.h"
#include "core/RecommendationScorer.h"
#include "platform/UuidText.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

FSNodePtr node(const char* path, bool isDirectory, qint64 size)
{
    const QUrl url = QUrl::fromLocalFile(QString::fromUtf8(path));
    return FSNode::create(url, url.fileName(), isDirectory, size, std::nullopt, std::nullopt);
}

// The object takes the category's id, so the pairing of category and object always matches here.
// The category goes both into the source and into the recommendation itself.
Recommendation recommend(SourceCategory category)
{
    StorageSource source{QStringLiteral("s"), QStringLiteral("S"), QStringLiteral("folder"), {category}, QStringLiteral("s")};
    KnowledgeObject object;
    object.id = category.id;
    return Recommendation(newUuid(), source, category, object);
}

// The size is given directly and there are no nodes, so a test can use gigabyte figures without
// describing files.
SourceCategory restored(qint64 size, BenefitLevel benefit, TrustLevel trust, RiskLevel risk)
{
    return SourceCategory::restored(QStringLiteral("c"), QStringLiteral("C"), size, std::nullopt, risk, trust, benefit);
}

} // namespace

TEST(RecommendationScorer, BenefitThresholdsAndLevels)
{
    struct Row {
        qint64 size;
        BenefitLevel level;
        double expected;
    };
    // The limits are inclusive: 99,999,999 bytes still score 0.3 and 100,000,000 already 0.6, with
    // the next step at exactly 1,000,000,000. A low level multiplies by 0.4, so 5 bytes give 0.3 *
    // 0.4 = 0.12. A negative size falls into the lowest step.
    const Row rows[] = {
        {5, BenefitLevel::high, 0.3},
        {99'999'999, BenefitLevel::high, 0.3},
        {100'000'000, BenefitLevel::high, 0.6},
        {999'999'999, BenefitLevel::high, 0.6},
        {1'000'000'000, BenefitLevel::high, 1.0},
        {2'000'000'000, BenefitLevel::low, 0.4},
        {2'000'000'000, BenefitLevel::medium, 0.7},
        {5, BenefitLevel::low, 0.12},
        {-1, BenefitLevel::high, 0.3},
    };
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(RecommendationScorer::benefitScore(r.size, r.level), r.expected) << r.size;
}

TEST(RecommendationScorer, SafetyNeverNegative)
{
    // Safe starts at 0.8 and medium risk takes off 0.2; the difference isn't exactly 0.6 in
    // binary, hence the tolerance.
    EXPECT_NEAR(RecommendationScorer::safetyScore(TrustLevel::safe, RiskLevel::medium), 0.6, 1e-12);
    EXPECT_EQ(RecommendationScorer::safetyScore(TrustLevel::review, RiskLevel::high), 0.0);
    // Caution starts at 0.1, so taking off 0.2 would give -0.1; the score is cut off at 0 instead.
    EXPECT_EQ(RecommendationScorer::safetyScore(TrustLevel::caution, RiskLevel::medium), 0.0);
    EXPECT_EQ(RecommendationScorer::safetyScore(TrustLevel::caution, RiskLevel::high), 0.0);
    EXPECT_DOUBLE_EQ(RecommendationScorer::safetyScore(TrustLevel::verified, RiskLevel::low), 1.0);
}

TEST(RecommendationScorer, PriorityFromTheMean)
{
    // The means are 0.4, 0.7, 0.46, 0.35 and 0.65. So 0.4 already counts as medium and 0.65
    // already as high, which makes the first and last rows the ones to watch when a limit changes.
    EXPECT_EQ(RecommendationScorer::priority(0.3, 0.5), RecommendationPriority::medium);
    EXPECT_EQ(RecommendationScorer::priority(0.6, 0.8), RecommendationPriority::high);
    EXPECT_EQ(RecommendationScorer::priority(0.12, 0.8), RecommendationPriority::medium);
    EXPECT_EQ(RecommendationScorer::priority(0.3, 0.4), RecommendationPriority::low);
    EXPECT_EQ(RecommendationScorer::priority(0.5, 0.8), RecommendationPriority::high);
}

TEST(Recommendation, GradesTheCategoryOnConstruction)
{
    const auto cached = recommend(restored(5, BenefitLevel::high, TrustLevel::verified, RiskLevel::low));
    EXPECT_EQ(cached.size(), 5);
    EXPECT_DOUBLE_EQ(cached.benefitScore(), 0.3);
    EXPECT_DOUBLE_EQ(cached.safetyScore(), 1.0);
    // The mean of 0.3 and 1.0 is 0.65, so even a 5-byte category ranks high when it is verified
    // and low in risk.
    EXPECT_EQ(cached.priority(), RecommendationPriority::high);

    // Folder nodes add nothing: their size already counts what lies below.
    const SourceCategory scanned(QStringLiteral("c"), QStringLiteral("C"), RiskLevel::low, TrustLevel::safe,
                                 BenefitLevel::high,
                                 {node("/c", true, 5'000'000'000), node("/c/f", false, 1'048'576)}, std::nullopt);
    const auto fromNodes = recommend(scanned);
    EXPECT_EQ(fromNodes.size(), 1'048'576);
    // Had the 5 GB folder been counted, the benefit would be 1.0 instead of 0.3.
    EXPECT_DOUBLE_EQ(fromNodes.benefitScore(), 0.3);

    const SourceCategory onlyFolder(QStringLiteral("c"), QStringLiteral("C"), RiskLevel::low, TrustLevel::safe,
                                    BenefitLevel::high, {node("/c", true, 5'000'000'000)}, std::nullopt);
    // A Recommendation can be built with size 0; the constructor doesn't reject a category that
    // holds nothing.
    EXPECT_EQ(recommend(onlyFolder).size(), 0);

    // Caution keeps a recommendation low whatever its scores.
    const auto risky = recommend(restored(3'000'000'000, BenefitLevel::high, TrustLevel::caution, RiskLevel::low));
    EXPECT_DOUBLE_EQ(risky.benefitScore(), 1.0);
    EXPECT_DOUBLE_EQ(risky.safetyScore(), 0.1);
    // The mean of 1.0 and 0.1 is 0.55, which would otherwise be medium.
    EXPECT_EQ(risky.priority(), RecommendationPriority::low);
    EXPECT_EQ(risky.knowledgeObject().id, QStringLiteral("c"));
}
