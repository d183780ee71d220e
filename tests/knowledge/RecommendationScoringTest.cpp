/*
 * Runs whole storage sources through RecommendationScoring::score and checks which categories
 * become recommendations, how they are graded and in what order they come back. The lookup
 * callback decides whether a category is explained at all, and a category without an object or
 * without bytes yields no recommendation. Scoring keeps the order of sources and categories;
 * ranking is a separate step done by sortedByPriority. The worked table ties size, benefit, trust
 * and risk to the resulting scores and priority.
 */
#include "knowledge/RecommendationScoring.h"

#include <gtest/gtest.h>
#include <map>

using namespace drovenkel;

namespace {

// The static counter gives each node its own name and path across the whole test program, so two
// nodes of equal size can't be mistaken for the same file.
FSNodePtr node(qint64 size, bool isDirectory = false)
{
    static int n = 0;
    const QString name = QStringLiteral("n%1").arg(++n);
    return FSNode::create(QUrl::fromLocalFile(QStringLiteral("/x/") + name), name, isDirectory, size, {}, {});
}

SourceCategory category(const QString& id, std::vector<FSNodePtr> nodes, BenefitLevel benefit = BenefitLevel::high,
                        TrustLevel trust = TrustLevel::safe, RiskLevel risk = RiskLevel::low)
{
    return SourceCategory(id, id, risk, trust, benefit, std::move(nodes), std::nullopt);
}

// The source id and knowledgeID differ on purpose: a lookup by the wrong one would show up in the
// checks on the recommendation's object.
StorageSource scoredSource(const QString& id, std::vector<SourceCategory> categories)
{
    StorageSource s;
    s.id = id;
    s.displayName = id;
    s.categories = std::move(categories);
    s.knowledgeID = QStringLiteral("explained-source"); // never used for the lookup
    return s;
}

// Knows every id that does not start with "unknown".
std::optional<KnowledgeObject> lookup(const QString& id)
{
    if (id.startsWith(QStringLiteral("unknown")))
        return std::nullopt;
    KnowledgeObject o;
    o.id = id;
    o.displayName = QStringLiteral("Object ") + id;
    return o;
}

std::vector<QString> categoryIDs(const std::vector<Recommendation>& list)
{
    std::vector<QString> out;
    for (const auto& r : list)
        out.push_back(r.category().id);
    return out;
}

} // namespace

TEST(RecommendationScoring, WorkedValues)
{
    using B = BenefitLevel;
    using T = TrustLevel;
    using R = RiskLevel;
    using P = RecommendationPriority;
    // Benefit is a size step (0.3, 0.6 from 100 MB, 1.0 from 1 GB) times a level factor (high 1.0,
    // medium 0.7, low 0.4). For example, 500 MB at medium gives 0.6 * 0.7 = 0.42. Safety starts
    // from the trust level and loses 0.2 at medium risk, so verified drops from 1.0 to 0.8.
    struct Case {
        qint64 size;
        B benefit;
        T trust;
        R risk;
        double benefitScore, safetyScore;
        P priority;
    };
    // Priority follows the mean of both scores: 0.3 and 0.8 give 0.55, medium, while 0.3 and 1.0
    // give 0.65, high. The last row also averages 0.55 yet stays low, because caution overrides
    // the mean.
    const std::vector<Case> cases = {
        {50'000'000, B::high, T::safe, R::low, 0.3, 0.8, P::medium},
        {50'000'000, B::high, T::verified, R::low, 0.3, 1.0, P::high},
        {150'000'000, B::high, T::safe, R::low, 0.6, 0.8, P::high},
        {500'000'000, B::medium, T::review, R::medium, 0.42, 0.3, P::low},
        {999'999'999, B::medium, T::verified, R::medium, 0.42, 0.8, P::medium},
        {1'000'000'000, B::medium, T::verified, R::medium, 0.7, 0.8, P::high},
        {1'500'000'000, B::low, T::review, R::high, 0.4, 0.0, P::low},
        {5'000'000'000, B::low, T::caution, R::low, 0.4, 0.1, P::low},
        {3'000'000'000, B::high, T::caution, R::low, 1.0, 0.1, P::low},
    };
    for (const auto& c : cases) {
        const auto list = RecommendationScoring::score(
            {scoredSource(QStringLiteral("s"), {category(QStringLiteral("c"), {node(c.size)}, c.benefit, c.trust, c.risk)})},
            lookup);
        // The assertion ends the test before list[0] could read from an empty vector.
        ASSERT_EQ(list.size(), 1u) << c.size;
        const auto& r = list[0];
        EXPECT_EQ(r.size(), c.size);
        // Products such as 0.6 * 0.7 have no exact binary form, hence a tolerance instead of
        // equality.
        EXPECT_NEAR(r.benefitScore(), c.benefitScore, 1e-9) << c.size;
        EXPECT_NEAR(r.safetyScore(), c.safetyScore, 1e-9) << c.size;
        EXPECT_EQ(r.priority(), c.priority) << c.size;
        EXPECT_EQ(r.knowledgeObject().id, QStringLiteral("c"));
        EXPECT_EQ(r.source().id, QStringLiteral("s"));
    }
}

TEST(RecommendationScoring, OnlyExplainedCategoriesThatHoldSpace)
{
    // The two restored categories differ in size alone, 0 against 5 bytes, which shows that having
    // no nodes isn't what excludes a category.
    const auto restoredEmpty = SourceCategory::restored(QStringLiteral("restored-empty"), {}, 0, std::nullopt,
                                                        RiskLevel::low, TrustLevel::safe, BenefitLevel::high);
    const auto restored = SourceCategory::restored(QStringLiteral("restored"), {}, 5, std::nullopt, RiskLevel::low,
                                                   TrustLevel::safe, BenefitLevel::high);
    // "folders-only" counts as 0 bytes despite its 5 GB directory, and "unknown-huge" is dropped
    // because the lookup returns nothing, however large it is. In "folder-and-file" just the
    // file's 1,048,576 bytes count.
    const auto list = RecommendationScoring::score(
        {scoredSource(QStringLiteral("a"),
                {category(QStringLiteral("empty"), {}),
                 category(QStringLiteral("folders-only"), {node(5'000'000'000, true)}),
                 category(QStringLiteral("unknown-huge"), {node(9'000'000'000)}),
                 category(QStringLiteral("folder-and-file"), {node(5'000'000'000, true), node(1'048'576)}),
                 restoredEmpty, restored})},
        lookup);
    EXPECT_EQ(categoryIDs(list), (std::vector<QString>{QStringLiteral("folder-and-file"), QStringLiteral("restored")}));
    EXPECT_EQ(list[0].size(), 1'048'576);
    EXPECT_EQ(list[1].size(), 5);
}

TEST(RecommendationScoring, SortedByPriorityKeepsSourceAndCategoryOrder)
{
    // The priorities are mixed within each source. With 10 bytes, "a-medium" gets (0.3 + 0.8) / 2
    // = 0.55, while "b-low" gets (0.12 + 0.0) / 2 = 0.06; the 2 GB verified entries reach 1.0.
    const auto list = RecommendationScoring::score(
        {scoredSource(QStringLiteral("a"),
                {category(QStringLiteral("a-low"), {node(10)}, BenefitLevel::low, TrustLevel::caution),
                 category(QStringLiteral("a-high"), {node(2'000'000'000)}, BenefitLevel::high, TrustLevel::verified),
                 category(QStringLiteral("a-medium"), {node(10)}, BenefitLevel::high, TrustLevel::safe)}),
         scoredSource(QStringLiteral("b"),
                {category(QStringLiteral("b-high"), {node(2'000'000'000)}, BenefitLevel::high, TrustLevel::verified),
                 category(QStringLiteral("b-low"), {node(10)}, BenefitLevel::low, TrustLevel::review, RiskLevel::high),
                 category(QStringLiteral("b-medium"), {node(10)}, BenefitLevel::high, TrustLevel::safe)})},
        lookup);
    // The unsorted result is checked first, so that the next check proves the ranking comes from
    // sortedByPriority.
    EXPECT_EQ(categoryIDs(list),
              (std::vector<QString>{QStringLiteral("a-low"), QStringLiteral("a-high"), QStringLiteral("a-medium"),
                                    QStringLiteral("b-high"), QStringLiteral("b-low"), QStringLiteral("b-medium")}));
    // Within one priority the earlier source stays ahead, so the sort has to be stable; an
    // unstable one could swap "a-high" and "b-high".
    EXPECT_EQ(categoryIDs(RecommendationScoring::sortedByPriority(list)),
              (std::vector<QString>{QStringLiteral("a-high"), QStringLiteral("b-high"), QStringLiteral("a-medium"),
                                    QStringLiteral("b-medium"), QStringLiteral("a-low"), QStringLiteral("b-low")}));
}
