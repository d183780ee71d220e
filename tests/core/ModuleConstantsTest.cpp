/*
 * Guards the fixed onboarding steps and the explain question keys, where position carries meaning.
 */
#include "core/OnboardingStep.h"
#include "knowledge/ExplainQuestionKeys.h"

#include <gtest/gtest.h>

using namespace drovenkel;

TEST(ModuleConstants, OnboardingStepsAndTheirFlags)
{
    const auto& steps = OnboardingStep::steps();
    ASSERT_EQ(steps.size(), 6u);
    // Each flag belongs to exactly one index, so inserting or moving a step means updating these
    // numbers.
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].isPermissionsStep, i == 2) << i;
        EXPECT_EQ(steps[i].isAppearanceStep, i == 4) << i;
        EXPECT_EQ(steps[i].isProfileStep, i == 5) << i;
    }
    EXPECT_FALSE(steps[0].footnote);
    EXPECT_EQ(steps[2].footnote->count(QLatin1Char('\n')), 1);
    EXPECT_EQ(steps[3].bullets.size(), 3u);
    EXPECT_TRUE(steps[4].bullets.empty());
    EXPECT_TRUE(steps[5].bullets.empty());
    EXPECT_EQ(steps[5].title, QStringLiteral("profile.onboarding.title"));
    // Comparing addresses shows that both calls return the same list, not an equal copy.
    EXPECT_EQ(&OnboardingStep::steps(), &steps); // built once
}

TEST(ModuleConstants, ExplainQuestionKeysInDeclarationOrder)
{
    // Compares the characters, since equal literals need not share an address.
    EXPECT_STREQ(ExplainQuestionKeys::all.front(), "explain.question.what");
    EXPECT_STREQ(ExplainQuestionKeys::all.back(), "explain.question.confidence");
    EXPECT_STREQ(ExplainQuestionKeys::impact, "explain.question.impact");
}
