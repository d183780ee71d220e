/*
 * Grades a clean-up recommendation by turning size and benefit level into one number, trust and
 * risk into another, and folding both into a priority. No state is kept, so the two scores can be
 * computed in either order before priority() takes them.
 */
#include "core/RecommendationScorer.h"

#include <algorithm>

namespace drovenkel::RecommendationScorer {

double benefitScore(qint64 size, BenefitLevel benefitLevel)
{
    const double base = size >= 1'000'000'000 ? 1.0 : size >= 100'000'000 ? 0.6 : 0.3;
    double factor = 1.0;
    switch (benefitLevel) {
    case BenefitLevel::high: factor = 1.0; break;
    case BenefitLevel::medium: factor = 0.7; break;
    case BenefitLevel::low: factor = 0.4; break;
    }
    return std::min(base * factor, 1.0);
}

double safetyScore(TrustLevel trustLevel, RiskLevel riskLevel)
{
    double base = 0.1;
    switch (trustLevel) {
    case TrustLevel::verified: base = 1.0; break;
    case TrustLevel::safe: base = 0.8; break;
    case TrustLevel::review: base = 0.5; break;
    case TrustLevel::caution: base = 0.1; break;
    }
    double penalty = 0;
    switch (riskLevel) {
    case RiskLevel::low: penalty = 0; break;
    case RiskLevel::medium: penalty = 0.2; break;
    case RiskLevel::high: penalty = 0.5; break;
    }
    // Caution with high risk gives 0.1 - 0.5 = -0.4, which becomes 0.
    const double score = base - penalty;
    return score <= 0 ? 0.0 : score;
}

RecommendationPriority priority(double benefitScore, double safetyScore)
{
    // Example: 100 MB at medium benefit scores 0.42, safe at low risk 0.8; their mean of 0.61 is
    // medium.
    const double mean = (benefitScore + safetyScore) * 0.5;
    if (mean >= 0.65)
        return RecommendationPriority::high;
    if (mean >= 0.4)
        return RecommendationPriority::medium;
    return RecommendationPriority::low;
}

} // namespace drovenkel::RecommendationScorer
