/*
 * Ties each package kind to the raw text used in package ids and JSON; changing a text makes
 * documents written with it unreadable.
 */
#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

namespace drovenkel {

enum class HomebrewPackageType { formula, cask };

template <> struct EnumTable<HomebrewPackageType> {
    static constexpr std::array<EnumCase<HomebrewPackageType>, 2> cases{{
        {HomebrewPackageType::formula, "formula"}, {HomebrewPackageType::cask, "cask"}}};
};

} // namespace drovenkel
