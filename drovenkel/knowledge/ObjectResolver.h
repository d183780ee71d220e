#pragma once

#include "core/KnowledgeResolution.h"
#include "core/ScanObservation.h"
#include "knowledge/KnowledgeObject.h"
#include "knowledge/ObjectAggregate.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace drovenkel {

class KnowledgeBase;

// Links each observation to the knowledge object it names (its "objectID" attribute) and
// totals the bytes per object. Resolution is direct: the matchers of the packs play no part.
// Holds no state; safe on any thread (the knowledge base serialises its own lookups).
namespace ObjectResolver {

struct Result {
    std::vector<KnowledgeResolution> resolutions; // in observation order
    std::vector<ObjectAggregate> aggregates;      // one per object id, in order of first appearance
};

// Observations without an "objectID", or with an empty one, are skipped. An id the
// knowledge base does not know still resolves; its aggregate's recoverability is unknown.
Result resolve(const std::vector<ScanObservation>& observations, const KnowledgeBase& knowledgeBase);
// The same with another source of knowledge objects.
Result resolve(const std::vector<ScanObservation>& observations,
               const std::function<std::optional<KnowledgeObject>(const QString& id)>& knowledge);

} // namespace ObjectResolver
} // namespace drovenkel
