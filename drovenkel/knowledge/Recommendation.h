#pragma once

#include "core/Grades.h"
#include "core/SourceCategory.h"
#include "core/StorageSource.h"
#include "knowledge/KnowledgeObject.h"

#include <QUuid>

namespace drovenkel {

// A proposal to clean up one category of one storage source, graded once when it is made.
// Only the scores and the priority can be changed afterwards.
class Recommendation {
public:
    // Size from the category, then the benefit and safety scores from the category's levels,
    // then the priority (always low for a category of trust `caution`).
    Recommendation(QUuid id, StorageSource source, SourceCategory category, KnowledgeObject knowledgeObject);

    const QUuid& id() const { return m_id; }
    const StorageSource& source() const { return m_source; }
    const SourceCategory& category() const { return m_category; }
    qint64 size() const { return m_size; }
    double benefitScore() const { return m_benefitScore; }
    void setBenefitScore(double score) { m_benefitScore = score; }
    double safetyScore() const { return m_safetyScore; }
    void setSafetyScore(double score) { m_safetyScore = score; }
    RecommendationPriority priority() const { return m_priority; }
    void setPriority(RecommendationPriority priority) { m_priority = priority; }
    const KnowledgeObject& knowledgeObject() const { return m_knowledgeObject; }

private:
    QUuid m_id;
    StorageSource m_source;
    SourceCategory m_category;
    qint64 m_size = 0;
    double m_benefitScore = 0;
    double m_safetyScore = 0;
    RecommendationPriority m_priority = RecommendationPriority::low;
    KnowledgeObject m_knowledgeObject;
};

} // namespace drovenkel
