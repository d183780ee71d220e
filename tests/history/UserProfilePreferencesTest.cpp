/*
 * Checks how profile preferences are cleaned up when built, read from JSON and matched against
 * tags. Building and normalising lead to one form, so two values can be compared directly. The
 * relevance table then shows which profiles react to which tags, with 0 for a match and 1 for
 * none.
 */
#include "history/UserProfilePreferences.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

using P = UserProfileID;

UserProfilePreferences prefs(P primary, QSet<P> interests = {})
{
    return UserProfilePreferences::make(1, primary, std::move(interests), {});
}

} // namespace

TEST(UserProfilePreferences, NormalisedOnConstruction)
{
    // Version 7 becomes 1. Of the interests, developer goes because it is already the primary
    // profile and custom goes as well, which leaves gaming. The section order loses the empty name
    // and the second "A" but keeps its sequence.
    const auto p = UserProfilePreferences::make(7, P::developer, {P::developer, P::custom, P::gaming},
                                                {QStringLiteral("A"), QString(), QStringLiteral("B"), QStringLiteral("A")});
    EXPECT_EQ(p.schemaVersion, 1);
    EXPECT_EQ(p.interests, QSet<P>{P::gaming});
    EXPECT_EQ(p.customSectionOrder, (QStringList{"A", "B"}));
    // The primary profile is added back here, although the interests no longer hold it.
    EXPECT_EQ(p.activeProfiles(), (QSet<P>{P::developer, P::gaming}));
    EXPECT_TRUE(p.includes(P::gaming));
    EXPECT_FALSE(p.includes(P::administrator));

    // A custom primary profile stays as chosen; only the interests lose it.
    EXPECT_EQ(prefs(P::custom).primaryProfile, P::custom);

    // Interests are a set, the section order is an order.
    auto a = UserProfilePreferences::make(1, P::standard, {P::gaming, P::developer}, {QStringLiteral("x"), QStringLiteral("y")});
    auto b = UserProfilePreferences::make(1, P::standard, {P::developer, P::gaming}, {QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(a, b);
    b.customSectionOrder = {QStringLiteral("y"), QStringLiteral("x")};
    EXPECT_NE(a, b);
}

TEST(UserProfilePreferences, StoredForm)
{
    auto p = decodeDocument<UserProfilePreferences>(
        R"({"schemaVersion": 7, "primaryProfile": "gaming", "interests": ["developer", "developer"], "customSectionOrder": []})");
    // After this the version is 1 and the repeated interest is a single entry, so the value equals
    // one built by make().
    p.normalize();
    EXPECT_EQ(p, prefs(P::gaming, {P::developer}));
    // An unknown profile name is refused, not replaced by a default.
    EXPECT_THROW(decodeDocument<UserProfilePreferences>(
                     R"({"schemaVersion": 1, "primaryProfile": "gamer", "interests": [], "customSectionOrder": []})"),
                 DecodingError);
    // An empty section order is accepted above, but leaving out the key is an error.
    EXPECT_THROW(decodeDocument<UserProfilePreferences>(R"({"schemaVersion": 1, "primaryProfile": "gaming", "interests": []})"),
                 DecodingError);
}

TEST(UserProfilePreferences, RelevanceForTags)
{
    struct Case {
        P primary;
        QSet<P> interests;
        std::vector<QString> tags;
        int relevance;
        bool tagFocus;
    };
    // Standard and custom bring no tag focus of their own, so their relevance stays 1 whatever
    // tags these rows pass. One interest is enough to change that: standard with administrator has
    // a focus and matches "cache". An object without tags matches nothing, even for a focused
    // profile.
    const Case cases[] = {
        {P::standard, {}, {"cache", "personal", "development"}, 1, false},
        {P::standard, {P::administrator}, {"cache"}, 0, true},
        {P::officeEveryday, {}, {"personal"}, 0, true},
        {P::gaming, {}, {"personal"}, 0, true},
        {P::designMedia, {}, {"personal"}, 0, true},
        {P::developer, {}, {"personal"}, 1, true},
        {P::developer, {}, {"package-manager", "cache"}, 0, true},
        {P::developer, {}, {}, 1, true},
        {P::custom, {}, {"cache", "download"}, 1, false},
    };
    for (const auto& c : cases) {
        const auto p = prefs(c.primary, c.interests);
        EXPECT_EQ(p.relevance(c.tags), c.relevance) << rawValue(c.primary).toStdString();
        EXPECT_EQ(p.hasTagFocus(), c.tagFocus) << rawValue(c.primary).toStdString();
    }
    EXPECT_TRUE(UserProfilePreferences::profileMatches({}, {QStringLiteral("cache")}).empty());
    auto ranks = UserProfilePreferences::profileMatches({P::administrator, P::gaming}, {QStringLiteral("cache")});
    // Sorting makes the check independent of the order of the profiles; administrator gives the 0
    // and gaming the 1.
    std::sort(ranks.begin(), ranks.end());
    EXPECT_EQ(ranks, (std::vector<int>{0, 1}));
}
