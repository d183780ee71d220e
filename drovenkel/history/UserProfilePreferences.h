#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QSet>
#include <QStringList>
#include <vector>

namespace drovenkel {

enum class UserProfileID { standard, developer, designMedia, officeEveryday, gaming, administrator, custom };

template <> struct EnumTable<UserProfileID> {
    static constexpr std::array<EnumCase<UserProfileID>, 7> cases{{
        {UserProfileID::standard, "standard"}, {UserProfileID::developer, "developer"},
        {UserProfileID::designMedia, "designMedia"}, {UserProfileID::officeEveryday, "officeEveryday"},
        {UserProfileID::gaming, "gaming"}, {UserProfileID::administrator, "administrator"},
        {UserProfileID::custom, "custom"}}};
};

// What each profile cares about.
namespace UserProfiles {

// Knowledge-object tags the profile cares about; empty for standard and custom.
const QSet<QString>& preferredTags(UserProfileID profile);
// 0 when the tags and the profile's preferred tags share one, else 1.
int tagRank(UserProfileID profile, const std::vector<QString>& tags);

} // namespace UserProfiles

// The user's profile choice: which kind of user they are and what else interests them.
struct UserProfilePreferences {
    int schemaVersion = 1;
    UserProfileID primaryProfile = UserProfileID::standard;
    QSet<UserProfileID> interests;
    QStringList customSectionOrder;

    // Schema version 1; neither `custom` nor the primary profile among the interests; empty and
    // repeated section names dropped with the order kept.
    void normalize();
    static UserProfilePreferences defaultProfile();
    // A normal record: the given schema version is replaced by 1.
    static UserProfilePreferences make(int schemaVersion, UserProfileID primaryProfile, QSet<UserProfileID> interests,
                                       QStringList customSectionOrder);

    // The primary profile and the interests.
    QSet<UserProfileID> activeProfiles() const;
    bool includes(UserProfileID profile) const;
    // One tag rank per profile of the set.
    static std::vector<int> profileMatches(const QSet<UserProfileID>& profiles, const std::vector<QString>& tags);
    // 0 when an active profile cares about one of the tags, else 1.
    int relevance(const std::vector<QString>& tags) const;
    // Whether an active profile has preferred tags at all.
    bool hasTagFocus() const;

    bool operator==(const UserProfilePreferences&) const = default;
};

void to_json(Json& j, const UserProfilePreferences& p);
void from_json(const Json& j, UserProfilePreferences& p);

} // namespace drovenkel
