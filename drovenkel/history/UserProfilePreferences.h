#pragma once

#include "core/JsonCoding.h"

#include <QSet>
#include <QStringList>

namespace drovenkel {

enum class UserProfileID { standard, developer, designMedia, officeEveryday, gaming, administrator, custom };

template <> struct EnumTable<UserProfileID> {
    static constexpr std::array<EnumCase<UserProfileID>, 7> cases{{
        {UserProfileID::standard, "standard"}, {UserProfileID::developer, "developer"},
        {UserProfileID::designMedia, "designMedia"}, {UserProfileID::officeEveryday, "officeEveryday"},
        {UserProfileID::gaming, "gaming"}, {UserProfileID::administrator, "administrator"},
        {UserProfileID::custom, "custom"}}};
};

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

    bool operator==(const UserProfilePreferences&) const = default;
};

void to_json(Json& j, const UserProfilePreferences& p);
void from_json(const Json& j, UserProfilePreferences& p);

} // namespace drovenkel
