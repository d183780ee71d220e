/*
 * Collects hits in four passes over sections, sources, apps and knowledge objects, all through one
 * containment test, and wraps each in a GlobalSearchResult.
 */
#include "state/GlobalSearchEngine.h"

namespace drovenkel::GlobalSearchEngine {

std::vector<GlobalSearchResult> search(const QString& query, const std::vector<StorageSource>& sources,
                                       const std::vector<AppUsageInfo>& apps,
                                       const std::vector<KnowledgeObject>& knowledgeObjects)
{
    const QString text = query.trimmed();
    // Every name contains the empty text, so without this return a blank query would list
    // everything.
    if (text.isEmpty())
        return {};
    const auto contains = [&text](const QString& name) { return name.contains(text, Qt::CaseInsensitive); };

    std::vector<GlobalSearchResult> results;
    for (const AppSection section : allCases<AppSection>())
        if (sectionGroup(section) != AppSectionGroup::hidden && contains(rawValue(section)))
            results.emplace_back(section);
    for (const StorageSource& source : sources)
        if (contains(source.displayName))
            results.emplace_back(GlobalSearchResult::StorageSourceHit{source.id, source.displayName, source.totalSize()});
    for (const AppUsageInfo& app : apps)
        if (contains(app.name))
            results.emplace_back(GlobalSearchResult::AppHit{app.name, app.url, app.size, app.bundleID});
    // The ID is matched too, so an object can be found by text its display name lacks; matching
    // both still gives one hit.
    for (const KnowledgeObject& object : knowledgeObjects)
        if (contains(object.displayName) || contains(object.id))
            results.emplace_back(object);
    return results;
}

} // namespace drovenkel::GlobalSearchEngine
