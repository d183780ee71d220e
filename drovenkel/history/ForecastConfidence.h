#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

namespace drovenkel {

// Grade of a forecast's fit. The engine gives `high` and `medium` only; a weaker fit gives
// no forecast at all.
enum class ForecastConfidence { high, medium, low };

template <> struct EnumTable<ForecastConfidence> {
    static constexpr std::array<EnumCase<ForecastConfidence>, 3> cases{{
        {ForecastConfidence::high, "high"}, {ForecastConfidence::medium, "medium"}, {ForecastConfidence::low, "low"}}};
};

} // namespace drovenkel
