#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

namespace drovenkel {

// Where an installed copy came from; the raw values are the German labels that are stored.
enum class AppOrigin { appStore, sparkle, homebrew, direct, unknown };

template <> struct EnumTable<AppOrigin> {
    static constexpr std::array<EnumCase<AppOrigin>, 5> cases{{
        {AppOrigin::appStore, "App Store"},
        {AppOrigin::sparkle, "Sparkle"},
        {AppOrigin::homebrew, "Homebrew"},
        {AppOrigin::direct, "Direkt"},
        {AppOrigin::unknown, "Unbekannt"}}};
};

// The localisation key of the origin's label ("origin.appStore", …).
inline QString labelKey(AppOrigin origin)
{
    switch (origin) {
    case AppOrigin::appStore: return QStringLiteral("origin.appStore");
    case AppOrigin::sparkle: return QStringLiteral("origin.sparkle");
    case AppOrigin::homebrew: return QStringLiteral("origin.homebrew");
    case AppOrigin::direct: return QStringLiteral("origin.direct");
    case AppOrigin::unknown: return QStringLiteral("origin.unknown");
    }
    return QStringLiteral("origin.unknown");
}

} // namespace drovenkel
