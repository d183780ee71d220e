/*
 * Derives the id shared by an application's copies and stores it as a JSON object with a single
 * key. A bundle identifier settles the id alone, so path and volume count only without one.
 */
#include "core/AppLogicalID.h"

#include "core/AppInstallationID.h"
#include "core/JsonCoding.h"

namespace drovenkel {

AppLogicalID AppLogicalID::derive(const std::optional<QString>& bundleIdentifier, const QUrl& bundleURL,
                                  const std::optional<QString>& volumeKey)
{
    // QString::toLower is Unicode's default case mapping; it does not depend on the locale.
    if (bundleIdentifier)
        return AppLogicalID{AppIdentity::hexDigest(bundleIdentifier->toLower())};
    const QString path = AppIdentity::resolvedPath(bundleURL);
    // The volume lookup gets the path in its original case; only the hashed text is lower-cased.
    // The null character keeps path and key apart.
    const QString text = path.toLower() + QChar(u'\0') + AppIdentity::volumeKeyFor(path, volumeKey);
    return AppLogicalID{AppIdentity::hexDigest(text)};
}

void to_json(Json& j, const AppLogicalID& id)
{
    j = Json::object();
    j["rawValue"] = encode(id.rawValue);
}

void from_json(const Json& j, AppLogicalID& id)
{
    id.rawValue = required<QString>(j, "rawValue");
}

} // namespace drovenkel
