#include "history/UserProfilePreferences.h"

#include <algorithm>

namespace drovenkel {

void UserProfilePreferences::normalize()
{
    schemaVersion = 1;
    interests.remove(UserProfileID::custom);
    interests.remove(primaryProfile);
    QStringList order;
    QSet<QString> seen;
    for (const QString& s : customSectionOrder) {
        if (s.isEmpty() || seen.contains(s))
            continue;
        seen.insert(s);
        order << s;
    }
    customSectionOrder = order;
}

UserProfilePreferences UserProfilePreferences::defaultProfile()
{
    UserProfilePreferences p;
    p.normalize();
    return p;
}

void to_json(Json& j, const UserProfilePreferences& p)
{
    std::vector<UserProfileID> interests(p.interests.begin(), p.interests.end());
    std::sort(interests.begin(), interests.end());
    j = Json::object();
    j["schemaVersion"] = p.schemaVersion;
    j["primaryProfile"] = encode(p.primaryProfile);
    j["interests"] = encode(interests);
    j["customSectionOrder"] = encode(std::vector<QString>(p.customSectionOrder.begin(), p.customSectionOrder.end()));
}

void from_json(const Json& j, UserProfilePreferences& p)
{
    p.schemaVersion = required<int>(j, "schemaVersion");
    p.primaryProfile = required<UserProfileID>(j, "primaryProfile");
    const auto interests = required<std::vector<UserProfileID>>(j, "interests");
    p.interests = QSet<UserProfileID>(interests.begin(), interests.end());
    const auto order = required<std::vector<QString>>(j, "customSectionOrder");
    p.customSectionOrder = QStringList(order.begin(), order.end());
}

} // namespace drovenkel
