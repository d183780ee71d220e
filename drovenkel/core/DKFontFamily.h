#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

namespace drovenkel {

// The font family the user chose; the raw value is the case name.
enum class DKFontFamily { brand, system, rounded };

template <> struct EnumTable<DKFontFamily> {
    static constexpr std::array<EnumCase<DKFontFamily>, 3> cases{{
        {DKFontFamily::brand, "brand"}, {DKFontFamily::system, "system"},
        {DKFontFamily::rounded, "rounded"}}};
};

} // namespace drovenkel
