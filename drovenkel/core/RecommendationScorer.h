#pragma once

#include "core/Grades.h"

namespace drovenkel {

// How a clean-up recommendation is graded; pure functions.
namespace RecommendationScorer {

// 1.0 from 1 GB, 0.6 from 100 MB, else 0.3 (decimal bytes), scaled by the benefit level
// (high 1.0, medium 0.7, low 0.4) and capped at 1.
double benefitScore(qint64 size, BenefitLevel benefitLevel);

// From the trust level (verified 1.0, safe 0.8, review 0.5, caution 0.1) minus the risk
// (low 0, medium 0.2, high 0.5); never below 0.
double safetyScore(TrustLevel trustLevel, RiskLevel riskLevel);

// The mean of both scores: from 0.65 high, from 0.4 medium, else low.
RecommendationPriority priority(double benefitScore, double safetyScore);

} // namespace RecommendationScorer

} // namespace drovenkel
