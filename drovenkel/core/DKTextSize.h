#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

namespace drovenkel {

// The text size the user chose; the raw value is the case name.
enum class DKTextSize { standard, large, extraLarge };

template <> struct EnumTable<DKTextSize> {
    static constexpr std::array<EnumCase<DKTextSize>, 3> cases{{
        {DKTextSize::standard, "standard"}, {DKTextSize::large, "large"},
        {DKTextSize::extraLarge, "extraLarge"}}};
};

} // namespace drovenkel
