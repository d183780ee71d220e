#pragma once

#include "core/JsonCoding.h"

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

} // namespace drovenkel
