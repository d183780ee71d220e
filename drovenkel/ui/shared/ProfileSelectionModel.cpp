/*
 * Holds the rules of the profile choice as free functions without state: which profiles are
 * offered, which text keys they use and how a choice changes the preferences. The changing
 * functions work on a copy, so nothing takes effect until the caller stores the result.
 */
#include "ui/shared/ProfileSelectionModel.h"

namespace drovenkel::ProfileSelectionModel {

std::vector<UserProfileID> profiles()
{
    return allCases<UserProfileID>();
}

namespace {

// Two profiles have stems that are spelled out here; the others use their raw value.
// officeEveryday thus gets "profile.office.name" as its name key.
QString keyStem(UserProfileID p)
{
    switch (p) {
    case UserProfileID::designMedia: return QStringLiteral("profile.design_media");
    case UserProfileID::officeEveryday: return QStringLiteral("profile.office");
    default: break;
    }
    return QStringLiteral("profile.") + rawValue(p);
}

} // namespace

QString nameKey(UserProfileID p) { return keyStem(p) + QStringLiteral(".name"); }
QString descriptionKey(UserProfileID p) { return keyStem(p) + QStringLiteral(".description"); }

std::vector<UserProfileID> candidates(UserProfileID primaryProfile)
{
    std::vector<UserProfileID> out;
    for (const UserProfileID p : profiles())
        if (p != UserProfileID::custom && p != primaryProfile)
            out.push_back(p);
    return out;
}

// Interests are left untouched, even if they contain the new primary profile.
UserProfilePreferences choosingPrimary(UserProfilePreferences preferences, UserProfileID primaryProfile)
{
    preferences.primaryProfile = primaryProfile;
    return preferences;
}

UserProfilePreferences togglingInterest(UserProfilePreferences preferences, UserProfileID interest)
{
    if (preferences.interests.contains(interest))
        preferences.interests.remove(interest);
    else
        preferences.interests.insert(interest);
    return preferences;
}

} // namespace drovenkel::ProfileSelectionModel
