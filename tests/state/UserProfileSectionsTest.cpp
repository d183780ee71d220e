/*
 * Runs a table of primary profile, extra interests and section against the relevance number that
 * comes back, and compares the focus sections of the developer profile as an exact, ordered list.
 */
#include "state/UserProfileSections.h"

#include <gtest/gtest.h>

using namespace drovenkel;

TEST(UserProfileSections, RelevanceForASection)
{
    using P = UserProfileID;
    using S = AppSection;
    struct Case {
        P primary;
        QSet<P> interests;
        S section;
        int relevance;
    };
    // The two junk rows differ in the interests alone: the standard profile gives 1, and the same
    // profile with gaming as an interest gives 0, so an interest counts beside the primary
    // profile.
    const Case cases[] = {
        {P::developer, {}, S::virtualMachines, 0},     {P::gaming, {}, S::virtualMachines, 0},
        {P::administrator, {}, S::virtualMachines, 0}, {P::officeEveryday, {}, S::virtualMachines, 1},
        {P::standard, {}, S::junk, 1},                 {P::standard, {P::gaming}, S::junk, 0},
        {P::designMedia, {}, S::similarImages, 0},     {P::developer, {}, S::similarImages, 1},
        {P::administrator, {}, S::backups, 0},         {P::custom, {}, S::duplicates, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UserProfileSections::relevance(UserProfilePreferences::make(1, c.primary, c.interests, {}), c.section),
                  c.relevance)
            << rawValue(c.primary).toStdString() << " " << rawValue(c.section).toStdString();
    EXPECT_EQ(UserProfileSections::focusSections(P::developer),
              (std::vector<S>{S::developer, S::packageManager, S::virtualMachines}));
}
