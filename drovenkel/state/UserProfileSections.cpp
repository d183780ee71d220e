/*
 * Ranks sidebar sections by the user's active profiles: a fixed list per profile gives each
 * section a rank of 0 or 1, and the smallest rank over the active profiles wins.
 */
#include "state/UserProfileSections.h"

#include <algorithm>

namespace drovenkel::UserProfileSections {

const std::vector<AppSection>& focusSections(UserProfileID profile)
{
    using S = AppSection;
    // These lists are built once and live until the program ends, so the returned references stay
    // valid.
    static const std::vector<AppSection> none;
    static const std::vector<AppSection> developer{S::developer, S::packageManager, S::virtualMachines};
    static const std::vector<AppSection> designMedia{S::largeFiles, S::duplicates, S::similarImages};
    static const std::vector<AppSection> gaming{S::junk, S::largeFiles, S::duplicates, S::virtualMachines};
    static const std::vector<AppSection> administrator{S::recommendations, S::junk, S::duplicates, S::virtualMachines,
                                                       S::backups};
    switch (profile) {
    case UserProfileID::developer: return developer;
    case UserProfileID::designMedia: return designMedia;
    case UserProfileID::gaming: return gaming;
    case UserProfileID::administrator: return administrator;
    case UserProfileID::standard:
    case UserProfileID::officeEveryday:
    case UserProfileID::custom: return none;
    }
    return none;
}

int sectionRank(UserProfileID profile, AppSection section)
{
    const auto& focus = focusSections(profile);
    return std::find(focus.begin(), focus.end(), section) != focus.end() ? 0 : 1;
}

int relevance(const UserProfilePreferences& preferences, AppSection section)
{
    // 1 is the worst rank, so no active profile at all gives 1. With developer and gaming active,
    // duplicates ranks 1 for developer and 0 for gaming, so the result is 0.
    int best = 1;
    for (UserProfileID profile : preferences.activeProfiles())
        best = std::min(best, sectionRank(profile, section));
    return best;
}

} // namespace drovenkel::UserProfileSections
