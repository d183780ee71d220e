/*
 * Pins down the grading enums: the exact text each value is stored under, the order in which
 * values compare, and the category a file extension maps to. Stored texts and declaration order
 * are both relied on, so renaming a raw value or moving an enumerator fails here.
 */
#include "core/Grades.h"
#include "core/JsonCoding.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace drovenkel;

TEST(Grades, RawValuesAreExactAndCaseSensitive)
{
    EXPECT_EQ(enumFromRaw<RiskLevel>(QStringLiteral("medium")), RiskLevel::medium);
    // An unknown text gives an empty optional here, while decode throws for the same text.
    EXPECT_FALSE(enumFromRaw<RiskLevel>(QStringLiteral("Medium")));
    EXPECT_THROW(decode<RiskLevel>(Json("Medium")), DecodingError);
    // The stored text of a category is not its enumerator name, so "audio" is refused below.
    EXPECT_EQ(decode<FileCategory>(Json("Musik & Audio")), FileCategory::audio);
    EXPECT_THROW(decode<FileCategory>(Json("audio")), DecodingError);
    EXPECT_EQ(encode(FileCategory::virtualMachine), Json("Virtuelle Maschinen"));
}

TEST(Grades, OrderFollowsDeclaration)
{
    std::vector<BenefitLevel> v{BenefitLevel::low, BenefitLevel::high, BenefitLevel::medium};
    // Declaration order puts high first for benefits, while RiskLevel counts up from low.
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<BenefitLevel>{BenefitLevel::high, BenefitLevel::medium, BenefitLevel::low}));
    EXPECT_LT(RiskLevel::low, RiskLevel::high);
    EXPECT_LT(TrustLevel::verified, TrustLevel::caution);
    EXPECT_LT(RecommendationPriority::high, RecommendationPriority::low);
}

TEST(Grades, FileCategoryByExtension)
{
    struct Case { const char* ext; FileCategory expected; };
    // The lookup does not fold case: "JPG" lands in other, so callers must pass lower case.
    const Case cases[] = {
        {"jpg", FileCategory::photo}, {"JPG", FileCategory::other}, {"", FileCategory::other},
        {"gz", FileCategory::archive}, {"dmg", FileCategory::archive}, {"pages", FileCategory::document},
        {"o", FileCategory::development}, {"qcow2", FileCategory::virtualMachine},
        {"sparsebundle", FileCategory::backup}, {"apk", FileCategory::app}, {"flac", FileCategory::audio},
        {"3gp", FileCategory::video}, {"xyz", FileCategory::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileCategoryForExtension(QString::fromLatin1(c.ext)), c.expected) << c.ext;
    EXPECT_EQ(allCases<FileCategory>().size(), 10u);
}
