#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QHashFunctions>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace drovenkel {

// One installed copy of an application at one place on one volume: the SHA-256 (64 lower-case
// hexadecimal digits) of its bundle identifier, resolved path and volume key.
struct AppInstallationID {
    QString rawValue;

    // `volumeKey` none: the key of the volume the resolved bundle lives on.
    static AppInstallationID derive(const std::optional<QString>& bundleIdentifier, const QUrl& bundleURL,
                                    const std::optional<QString>& volumeKey = std::nullopt);

    bool operator==(const AppInstallationID&) const = default;
};

inline size_t qHash(const AppInstallationID& id, size_t seed = 0) { return qHash(id.rawValue, seed); }

void to_json(Json& j, const AppInstallationID& id);
void from_json(const Json& j, AppInstallationID& id);

namespace AppIdentity {
// The path both identifiers hash: symbolic links resolved, "." and ".." removed, percent-decoded,
// no trailing slash.
QString resolvedPath(const QUrl& url);
// The given key, else the volume key of the path's volume ("unknown" when it cannot be told).
QString volumeKeyFor(const QString& resolvedPath, const std::optional<QString>& volumeKey);
// Lower-case hexadecimal SHA-256 of the text's UTF-8 form.
QString hexDigest(const QString& text);
} // namespace AppIdentity

} // namespace drovenkel

template <> struct std::hash<drovenkel::AppInstallationID> {
    size_t operator()(const drovenkel::AppInstallationID& id) const noexcept { return qHash(id.rawValue); }
};
