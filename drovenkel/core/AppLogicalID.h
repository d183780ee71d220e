#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QHashFunctions>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace drovenkel {

// An application across its copies: the SHA-256 of the lower-cased bundle identifier, or of
// the lower-cased path and the volume key when there is none.
struct AppLogicalID {
    QString rawValue;

    static AppLogicalID derive(const std::optional<QString>& bundleIdentifier, const QUrl& bundleURL,
                               const std::optional<QString>& volumeKey = std::nullopt);

    bool operator==(const AppLogicalID&) const = default;
};

inline size_t qHash(const AppLogicalID& id, size_t seed = 0) { return qHash(id.rawValue, seed); }

void to_json(Json& j, const AppLogicalID& id);
void from_json(const Json& j, AppLogicalID& id);

} // namespace drovenkel

template <> struct std::hash<drovenkel::AppLogicalID> {
    size_t operator()(const drovenkel::AppLogicalID& id) const noexcept { return qHash(id.rawValue); }
};
