#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

namespace drovenkel {

// The colour theme the user chose. The raw value is the case name and is what the
// preferences hold (the last six are German colour names).
enum class DKThemeID {
    standard, highContrast, ocean, forest, warm, midnight, slate, graphite,
    koralle, bernstein, lavendel, minze, rose, kupfer
};

template <> struct EnumTable<DKThemeID> {
    static constexpr std::array<EnumCase<DKThemeID>, 14> cases{{
        {DKThemeID::standard, "standard"}, {DKThemeID::highContrast, "highContrast"},
        {DKThemeID::ocean, "ocean"}, {DKThemeID::forest, "forest"}, {DKThemeID::warm, "warm"},
        {DKThemeID::midnight, "midnight"}, {DKThemeID::slate, "slate"}, {DKThemeID::graphite, "graphite"},
        {DKThemeID::koralle, "koralle"}, {DKThemeID::bernstein, "bernstein"},
        {DKThemeID::lavendel, "lavendel"}, {DKThemeID::minze, "minze"}, {DKThemeID::rose, "rose"},
        {DKThemeID::kupfer, "kupfer"}}};
};

} // namespace drovenkel
