/*
 * Grades near-duplicate matches from two similarity figures and maps a grade to and from the forms
 * other code needs: raw number, text key and colour role.
 */
#include "core/FuzzyConfidence.h"

namespace drovenkel {

std::optional<FuzzyConfidence> fuzzyConfidenceFromRaw(long long raw)
{
    switch (raw) {
    case 0: return FuzzyConfidence::low;
    case 1: return FuzzyConfidence::medium;
    case 2: return FuzzyConfidence::high;
    default: return std::nullopt;
    }
}

QString localizationKey(FuzzyConfidence c)
{
    switch (c) {
    case FuzzyConfidence::low: return QStringLiteral("fuzzy.confidence.low");
    case FuzzyConfidence::medium: return QStringLiteral("fuzzy.confidence.medium");
    case FuzzyConfidence::high: return QStringLiteral("fuzzy.confidence.high");
    }
    // Reached only by a value outside the enumeration, such as a cast integer, which then counts
    // as the lowest grade.
    return QStringLiteral("fuzzy.confidence.low");
}

DKColorRole colorRole(FuzzyConfidence c)
{
    switch (c) {
    case FuzzyConfidence::low: return DKColorRole::muted;
    case FuzzyConfidence::medium: return DKColorRole::warning;
    case FuzzyConfidence::high: return DKColorRole::signal;
    }
    return DKColorRole::muted;
}

FuzzyConfidence fuzzyConfidence(double sizeRatio, double nameSimilarity)
{
    // Both figures must reach their limits, so the weaker one decides: 0.97 with 0.7 misses high
    // and gives medium, while 0.8 with 1.0 gives low.
    if (sizeRatio >= 0.95 && nameSimilarity >= 0.75)
        return FuzzyConfidence::high;
    if (sizeRatio >= 0.85 && nameSimilarity >= 0.6)
        return FuzzyConfidence::medium;
    return FuzzyConfidence::low;
}

} // namespace drovenkel
