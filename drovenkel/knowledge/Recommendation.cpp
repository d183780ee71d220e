/*
 * Grades a clean-up proposal once, at construction, by passing the levels of its category through
 * RecommendationScorer.
 */
#include "knowledge/Recommendation.h"

#include "core/RecommendationScorer.h"

namespace drovenkel {

Recommendation::Recommendation(QUuid id, StorageSource source, SourceCategory category, KnowledgeObject knowledgeObject)
    : m_id(id), m_source(std::move(source)), m_category(std::move(category)), m_knowledgeObject(std::move(knowledgeObject))
{
    // Reads the members because the parameters have been moved from. The size must be set first,
    // since the benefit score uses it.
    m_size = m_category.size();
    m_benefitScore = RecommendationScorer::benefitScore(m_size, m_category.benefitLevel);
    m_safetyScore = RecommendationScorer::safetyScore(m_category.trustLevel, m_category.riskLevel);
    // Caution overrides only the priority; both scores keep their computed values.
    m_priority = m_category.trustLevel == TrustLevel::caution
        ? RecommendationPriority::low
        : RecommendationScorer::priority(m_benefitScore, m_safetyScore);
}

} // namespace drovenkel
