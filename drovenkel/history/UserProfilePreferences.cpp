/*
 * Maps user profiles to the knowledge tags they prefer and keeps the user's choice of one primary
 * profile plus further interests. Relevance of a tag list is found by ranking it against each
 * active profile and taking the best rank, where lower is better. The factories end in
 * normalize(), which puts the record into its canonical form; the JSON functions convert the
 * fields without calling it.
 */
#include "history/UserProfilePreferences.h"
#include "core/JsonCoding.h"

#include <algorithm>

namespace drovenkel {

namespace UserProfiles {

const QSet<QString>& preferredTags(UserProfileID profile)
{
    // Function-local statics are built once, so the references returned below stay valid after the
    // call.
    static const QSet<QString> none;
    static const QSet<QString> developer{QStringLiteral("development"), QStringLiteral("package-manager")};
    static const QSet<QString> designMedia{QStringLiteral("personal"), QStringLiteral("download"), QStringLiteral("cache")};
    static const QSet<QString> personalAndDownloads{QStringLiteral("personal"), QStringLiteral("download")};
    static const QSet<QString> administrator{QStringLiteral("cache"), QStringLiteral("regenerable")};
    switch (profile) {
    case UserProfileID::standard: return none;
    case UserProfileID::developer: return developer;
    case UserProfileID::designMedia: return designMedia;
    case UserProfileID::officeEveryday: return personalAndDownloads;
    case UserProfileID::gaming: return personalAndDownloads;
    case UserProfileID::administrator: return administrator;
    case UserProfileID::custom: return none;
    }
    // Reached only by a value outside the enumeration; it is treated like a profile without
    // preferences.
    return none;
}

int tagRank(UserProfileID profile, const std::vector<QString>& tags)
{
    const QSet<QString>& preferred = preferredTags(profile);
    // An empty tag list or a profile without preferred tags matches nothing and ranks 1.
    return std::any_of(tags.begin(), tags.end(), [&](const QString& t) { return preferred.contains(t); }) ? 0 : 1;
}

} // namespace UserProfiles

void UserProfilePreferences::normalize()
{
    schemaVersion = 1;
    interests.remove(UserProfileID::custom);
    // The primary profile is active anyway, so keeping it here would let two equal choices compare
    // as different.
    interests.remove(primaryProfile);
    QStringList order;
    QSet<QString> seen;
    for (const QString& s : customSectionOrder) {
        // The first occurrence decides the position: a, b, an empty name, a becomes a, b.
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

UserProfilePreferences UserProfilePreferences::make(int schemaVersion, UserProfileID primaryProfile,
                                                    QSet<UserProfileID> interests, QStringList customSectionOrder)
{
    UserProfilePreferences p;
    p.schemaVersion = schemaVersion;
    p.primaryProfile = primaryProfile;
    p.interests = std::move(interests);
    p.customSectionOrder = std::move(customSectionOrder);
    p.normalize();
    return p;
}

QSet<UserProfileID> UserProfilePreferences::activeProfiles() const
{
    // Works on a copy, so the stored interests stay free of the primary profile.
    QSet<UserProfileID> active = interests;
    active.insert(primaryProfile);
    return active;
}

bool UserProfilePreferences::includes(UserProfileID profile) const
{
    return profile == primaryProfile || interests.contains(profile);
}

std::vector<int> UserProfilePreferences::profileMatches(const QSet<UserProfileID>& profiles,
                                                        const std::vector<QString>& tags)
{
    // The ranks follow the unspecified iteration order of the set, so a position says nothing
    // about which profile it belongs to.
    std::vector<int> ranks;
    ranks.reserve(static_cast<size_t>(profiles.size()));
    for (UserProfileID profile : profiles)
        ranks.push_back(UserProfiles::tagRank(profile, tags));
    return ranks;
}

int UserProfilePreferences::relevance(const std::vector<QString>& tags) const
{
    const auto ranks = profileMatches(activeProfiles(), tags);
    // The best rank wins: with standard as primary and developer as interest, the tag development
    // gives ranks 1 and 0, so the result is 0. The primary profile is always active; the empty
    // case only guards the dereference.
    return ranks.empty() ? 1 : *std::min_element(ranks.begin(), ranks.end());
}

bool UserProfilePreferences::hasTagFocus() const
{
    const auto active = activeProfiles();
    return std::any_of(active.begin(), active.end(),
                       [](UserProfileID p) { return !UserProfiles::preferredTags(p).isEmpty(); });
}

void to_json(Json& j, const UserProfilePreferences& p)
{
    std::vector<UserProfileID> interests(p.interests.begin(), p.interests.end());
    // QSet has no fixed order; sorting by declaration order gives equal sets the same JSON.
    std::sort(interests.begin(), interests.end());
    j = Json::object();
    j["schemaVersion"] = p.schemaVersion;
    j["primaryProfile"] = encode(p.primaryProfile);
    j["interests"] = encode(interests);
    j["customSectionOrder"] = encode(std::vector<QString>(p.customSectionOrder.begin(), p.customSectionOrder.end()));
}

void from_json(const Json& j, UserProfilePreferences& p)
{
    // The values are taken as stored; normalize() is what replaces the version and drops repeated
    // sections.
    p.schemaVersion = required<int>(j, "schemaVersion");
    p.primaryProfile = required<UserProfileID>(j, "primaryProfile");
    const auto interests = required<std::vector<UserProfileID>>(j, "interests");
    p.interests = QSet<UserProfileID>(interests.begin(), interests.end());
    const auto order = required<std::vector<QString>>(j, "customSectionOrder");
    p.customSectionOrder = QStringList(order.begin(), order.end());
}

} // namespace drovenkel
