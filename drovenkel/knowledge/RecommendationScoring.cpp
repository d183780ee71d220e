/*
 * Pairs the categories of the storage sources with knowledge objects and makes a Recommendation
 * from each match, then orders such lists by priority on request. The overload taking a
 * KnowledgeBase wraps it in a lookup function, so both run the same loop.
 */
#include "knowledge/RecommendationScoring.h"

#include "knowledge/KnowledgeBase.h"
#include "platform/UuidText.h"

#include <algorithm>

namespace drovenkel::RecommendationScoring {

std::vector<Recommendation> score(const std::vector<StorageSource>& sources, const KnowledgeLookup& lookup)
{
    std::vector<Recommendation> out;
    for (const auto& source : sources) {
        for (const auto& category : source.categories) {
            // Empty categories are dropped before the lookup is called.
            if (category.size() <= 0)
                continue;
            auto object = lookup(category.id); // the source's own knowledge id plays no part
            if (!object)
                continue;
            // Source and category are copied, so the result does not depend on the input list
            // living on.
            out.emplace_back(newUuid(), source, category, std::move(*object));
        }
    }
    return out;
}

std::vector<Recommendation> score(const std::vector<StorageSource>& sources, const KnowledgeBase& knowledgeBase)
{
    return score(sources, [&knowledgeBase](const QString& id) { return knowledgeBase.object(id); });
}

std::vector<Recommendation> sortedByPriority(std::vector<Recommendation> recommendations)
{
    // Relies on the enumerators being declared from high to low.
    std::stable_sort(recommendations.begin(), recommendations.end(),
                     [](const Recommendation& a, const Recommendation& b) { return a.priority() < b.priority(); });
    return recommendations;
}

} // namespace drovenkel::RecommendationScoring
