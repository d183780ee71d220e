/*
 * Orders recommendations by how well they fit the user's profiles, then by benefit. Both public
 * functions merge the primary profile into the interests and use the same comparison, so a single
 * comparison and a full sort agree.
 */
#include "ui/shared/RecommendationOrdering.h"

#include <algorithm>
#include <cmath>

namespace drovenkel {

namespace {

// The smallest rank among the matches counts; with no matches the rank is 1. Lower ranks come
// first.
int profileRank(const Recommendation& r, const QSet<UserProfileID>& profiles)
{
    const auto ranks = UserProfilePreferences::profileMatches(profiles, r.knowledgeObject().tags);
    return ranks.empty() ? 1 : *std::min_element(ranks.begin(), ranks.end());
}

QSet<UserProfileID> profileSet(UserProfileID primaryProfile, const QSet<UserProfileID>& interests)
{
    QSet<UserProfileID> profiles = interests;
    profiles.insert(primaryProfile);
    return profiles;
}

bool precedes(const Recommendation& lhs, const Recommendation& rhs, const QSet<UserProfileID>& profiles)
{
    const int l = profileRank(lhs, profiles);
    const int r = profileRank(rhs, profiles);
    if (l != r)
        return l < r;
    const double a = lhs.benefitScore();
    const double b = rhs.benefitScore();
    // A plain a > b is false both ways for NaN, which would make it equal to every number and
    // break the sort. Here 5 precedes NaN, NaN precedes nothing, and two NaNs are equivalent.
    if (std::isnan(a) || std::isnan(b))
        return !std::isnan(a) && std::isnan(b);
    return a > b;
}

} // namespace

bool recommendationPrecedesForProfile(const Recommendation& lhs, const Recommendation& rhs, UserProfileID primaryProfile,
                                      const QSet<UserProfileID>& interests)
{
    return precedes(lhs, rhs, profileSet(primaryProfile, interests));
}

void sortRecommendationsByProfile(std::vector<Recommendation>& recommendations, UserProfileID primaryProfile,
                                  const QSet<UserProfileID>& interests)
{
    // Built once, so the set is not copied anew for every comparison.
    const QSet<UserProfileID> profiles = profileSet(primaryProfile, interests);
    std::stable_sort(recommendations.begin(), recommendations.end(),
                     [&](const Recommendation& a, const Recommendation& b) { return precedes(a, b, profiles); });
}

} // namespace drovenkel
