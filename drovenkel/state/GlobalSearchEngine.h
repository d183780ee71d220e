#pragma once

#include "core/AppUsageInfo.h"
#include "core/StorageSource.h"
#include "knowledge/KnowledgeObject.h"
#include "state/GlobalSearchResult.h"

#include <vector>

namespace drovenkel {

// The quick search over the places of the application: sidebar sections (by their German
// title, hidden ones never), storage sources, installed applications and knowledge objects
// whose names contain the text, ignoring case but not accents.
namespace GlobalSearchEngine {

// The text is trimmed; nothing is left: no hits. Sections first, then sources, apps and
// knowledge objects, each in its given order; no sorting, limit or de-duplication.
std::vector<GlobalSearchResult> search(const QString& query, const std::vector<StorageSource>& sources,
                                       const std::vector<AppUsageInfo>& apps,
                                       const std::vector<KnowledgeObject>& knowledgeObjects);

} // namespace GlobalSearchEngine
} // namespace drovenkel
