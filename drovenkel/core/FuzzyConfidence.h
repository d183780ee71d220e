#pragma once

#include "core/DKColorRole.h"

#include <QString>
#include <array>
#include <optional>

namespace drovenkel {

// Grade of a near-duplicate match; ordered low < medium < high by its integer raw value.
enum class FuzzyConfidence { low = 0, medium = 1, high = 2 };

inline constexpr std::array<FuzzyConfidence, 3> kAllFuzzyConfidences{
    FuzzyConfidence::low, FuzzyConfidence::medium, FuzzyConfidence::high};

constexpr int rawValue(FuzzyConfidence c) { return static_cast<int>(c); }

// Accepts 0, 1 and 2 only.
std::optional<FuzzyConfidence> fuzzyConfidenceFromRaw(long long raw);

QString localizationKey(FuzzyConfidence c);
DKColorRole colorRole(FuzzyConfidence c);

// The grade of a group from its lowest pairwise size ratio and name similarity:
// high from 0.95 and 0.75, medium from 0.85 and 0.6, low otherwise.
FuzzyConfidence fuzzyConfidence(double sizeRatio, double nameSimilarity);

} // namespace drovenkel
