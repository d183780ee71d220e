#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>
#include <algorithm>

namespace drovenkel {

// How far a scan's figures can be trusted. The enumerators' values give the order
// limited < moderate < high; the cases are listed high first.
enum class CoverageConfidence { limited = 0, moderate = 1, high = 2 };

template <> struct EnumTable<CoverageConfidence> {
    static constexpr std::array<EnumCase<CoverageConfidence>, 3> cases{{
        {CoverageConfidence::high, "high"},
        {CoverageConfidence::moderate, "moderate"},
        {CoverageConfidence::limited, "limited"}}};
};

// The lower of two confidences, as a comparison of two scans uses it.
constexpr CoverageConfidence lowerConfidence(CoverageConfidence a, CoverageConfidence b) { return std::min(a, b); }

inline QString localizationKey(CoverageConfidence c)
{
    return QStringLiteral("coverage.confidence.") + rawValue(c);
}

} // namespace drovenkel
