#pragma once

#include "knowledge/Recommendation.h"
#include "core/StorageSource.h"
#include "knowledge/KnowledgeObject.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace drovenkel {

class KnowledgeBase;

// Turns the mapped storage sources into clean-up recommendations: one per category that
// holds space and is explained by a knowledge object of the same id.
namespace RecommendationScoring {

using KnowledgeLookup = std::function<std::optional<KnowledgeObject>(const QString& id)>;

// In source order and, within a source, in category order. Never fails.
std::vector<Recommendation> score(const std::vector<StorageSource>& sources, const KnowledgeLookup& lookup);
std::vector<Recommendation> score(const std::vector<StorageSource>& sources, const KnowledgeBase& knowledgeBase);

// High before medium before low; equal priorities keep their order.
std::vector<Recommendation> sortedByPriority(std::vector<Recommendation> recommendations);

} // namespace RecommendationScoring
} // namespace drovenkel
