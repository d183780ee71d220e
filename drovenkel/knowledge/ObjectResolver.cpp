/*
 * Walks the observations once, adding one resolution per named object and summing bytes into one
 * aggregate per id.
 */
#include "knowledge/ObjectResolver.h"

#include "core/SaturatingMath.h"
#include "knowledge/KnowledgeBase.h"

#include <QHash>

namespace drovenkel::ObjectResolver {

Result resolve(const std::vector<ScanObservation>& observations, const KnowledgeBase& knowledgeBase)
{
    // Capturing by reference is enough, as the function is used only during this call.
    return resolve(observations, [&knowledgeBase](const QString& id) { return knowledgeBase.object(id); });
}

Result resolve(const std::vector<ScanObservation>& observations,
               const std::function<std::optional<KnowledgeObject>(const QString& id)>& knowledge)
{
    Result result;
    // Maps an id to its position in result.aggregates; a position stays valid when push_back
    // reallocates the vector, a pointer would not.
    QHash<QString, size_t> aggregateIndex;
    for (const auto& observation : observations) {
        const QString objectID = observation.attributes.value(QString::fromLatin1(ObservationAttribute::objectID));
        if (objectID.isEmpty())
            continue;
        const auto object = knowledge(objectID);
        result.resolutions.push_back(
            {observation.id, objectID, ResolutionRole::accountingOwner, 1.0, QStringLiteral("direct")});

        auto index = aggregateIndex.constFind(objectID);
        if (index == aggregateIndex.constEnd()) {
            // The size before push_back is the index of the new entry, so insert must come first.
            index = aggregateIndex.insert(objectID, result.aggregates.size());
            result.aggregates.push_back({objectID, 0, KnowledgeRecoverability::unknown});
        }
        ObjectAggregate& aggregate = result.aggregates[*index];
        // Saturating, so a huge total stops at the limit instead of overflowing.
        aggregate.bytes = saturatingAdd(aggregate.bytes, observation.bytes);
        aggregate.recoverability = object ? object->recoverability : KnowledgeRecoverability::unknown;
    }
    return result;
}

} // namespace drovenkel::ObjectResolver
