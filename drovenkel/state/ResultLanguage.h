#pragma once

#include "knowledge/KnowledgeObject.h"

#include <QString>
#include <functional>
#include <optional>

namespace drovenkel {

class AppState;

// Results already computed (recommendations, insights, changes, hotspots) carry the knowledge
// texts of the language they were made in. After a change of language they are told again in
// the new one, without a new scan; objects the knowledge base does not know keep their texts.
namespace ResultLanguage {

using ObjectLookup = std::function<std::optional<KnowledgeObject>(const QString& id)>;

// Replaces the knowledge texts in the state's results by those `object` gives; a field whose
// texts did not change is left alone (no redraw).
void retell(AppState& state, const ObjectLookup& object);

} // namespace ResultLanguage
} // namespace drovenkel
