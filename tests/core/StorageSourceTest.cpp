#include "core/StorageSource.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

FSNodePtr node(bool directory, qint64 size)
{
    return FSNode::createChild(nullptr, directory ? "d" : "f", directory, size, std::nullopt, std::nullopt);
}

} // namespace

TEST(StorageSource, SizesCountFilesOnlyOrTheRestoredFigure)
{
    const SourceCategory scanned(QStringLiteral("x.a"), QStringLiteral("A"), RiskLevel::low, TrustLevel::safe,
                                 BenefitLevel::high, {node(true, 5'000'000'000), node(false, 1'000'000)}, std::nullopt);
    EXPECT_EQ(scanned.size(), 1'000'000);

    const auto restored = SourceCategory::restored(QStringLiteral("x.b"), QStringLiteral("B"), 3'000'000, std::nullopt,
                                                   RiskLevel::low, TrustLevel::safe, BenefitLevel::high);
    EXPECT_TRUE(restored.nodes.empty());
    EXPECT_EQ(restored.size(), 3'000'000);

    SourceCategory small(QStringLiteral("x.c"), QStringLiteral("C"), RiskLevel::low, TrustLevel::safe,
                         BenefitLevel::high, {node(false, 1000)}, std::nullopt);
    StorageSource source{QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("folder"), {restored, small},
                         QStringLiteral("x")};
    EXPECT_EQ(source.totalSize(), 3'001'000);
    // Computed afresh: a node that grows shows at once.
    source.categories[1].nodes[0]->setSize(2000);
    EXPECT_EQ(source.totalSize(), 3'002'000);
    EXPECT_EQ(StorageSource{}.totalSize(), 0);
    EXPECT_EQ(SourceCategory{}.size(), 0);
}

TEST(StorageSource, DeveloperSourceIDsAreExact)
{
    EXPECT_EQ(developerSourceIDs().size(), 20u);
    EXPECT_TRUE(isDeveloperSourceID(QStringLiteral("xcode")));
    EXPECT_TRUE(isDeveloperSourceID(QStringLiteral("podman")));
    EXPECT_FALSE(isDeveloperSourceID(QStringLiteral("Xcode")));
    EXPECT_FALSE(isDeveloperSourceID(QStringLiteral("downloads")));
}
