/*
 * Puts the names in finished results into another language without computing the results again.
 * Each list is copied from the state, matched by object id against the lookup, and set back only
 * if something in it changed. Items the lookup does not know keep their text.
 */
#include "state/ResultLanguage.h"

#include "state/AppState.h"

namespace drovenkel::ResultLanguage {

namespace {

// The name of `id` in the new language, or nothing when it stays as it is.
std::optional<QString> nameOf(const ObjectLookup& object, const std::optional<QString>& id, const QString& current)
{
    if (!id || id->isEmpty())
        return std::nullopt;
    const auto found = object(*id);
    // An empty name never replaces an existing one, and an equal name counts as no change, which
    // spares the list from being set again.
    if (!found || found->displayName.isEmpty() || found->displayName == current)
        return std::nullopt;
    return found->displayName;
}

// Renames each item that has a name in the new language; true when any did.
template <typename T, typename Id>
bool rename(std::vector<T>& items, const ObjectLookup& object, Id idOf)
{
    // `idOf` bridges the item types: some hold an optional id, others a plain one, and both reach
    // nameOf() as an optional.
    bool changed = false;
    for (T& item : items)
        if (const auto name = nameOf(object, idOf(item), item.objectDisplayName)) {
            item.objectDisplayName = *name;
            changed = true;
        }
    return changed;
}

} // namespace

void retell(AppState& state, const ObjectLookup& object)
{
    std::vector<Recommendation> recommendations = state.recommendations();
    bool changed = false;
    for (Recommendation& r : recommendations) {
        const auto found = object(r.knowledgeObject().id);
        // Compares the whole object, so a difference in any compared field, not just the name,
        // leads to a rebuild.
        if (!found || *found == r.knowledgeObject())
            continue;
        // The new object goes in through the constructor. Scores and priority are not among its
        // arguments and must be carried over, or they would be lost.
        Recommendation told(r.id(), r.source(), r.category(), *found);
        told.setBenefitScore(r.benefitScore());
        told.setSafetyScore(r.safetyScore());
        told.setPriority(r.priority());
        r = std::move(told);
        changed = true;
    }
    if (changed)
        state.setRecommendations(std::move(recommendations));

    std::vector<KnowledgeObject> objects = state.currentKnowledgeObjects();
    // Starts afresh, so that changed recommendations do not cause unchanged objects to be set.
    changed = false;
    for (KnowledgeObject& o : objects)
        if (const auto found = object(o.id); found && *found != o) {
            // Replaces the whole object, unlike the lists below, where only the display name
            // changes.
            o = *found;
            changed = true;
        }
    if (changed)
        state.setCurrentKnowledgeObjects(std::move(objects));

    const auto optionalID = [](const auto& item) { return item.objectID; };
    const auto plainID = [](const auto& item) { return std::optional<QString>(item.objectID); };

    auto insights = state.currentInsights();
    if (rename(insights, object, optionalID))
        state.setCurrentInsights(std::move(insights));
    auto records = state.currentGrowthRecords();
    if (rename(records, object, plainID))
        state.setCurrentGrowthRecords(std::move(records));
    // Without a summary nothing is set. Otherwise only its records are renamed, and the rest goes
    // back as it was.
    if (auto summary = state.currentChangeSummary(); summary && rename(summary->records, object, plainID))
        state.setCurrentChangeSummary(std::move(summary));
    auto hotspots = state.currentHotspots();
    if (rename(hotspots, object, plainID))
        state.setCurrentHotspots(std::move(hotspots));
    auto personal = state.personalInsights();
    if (rename(personal, object, optionalID))
        state.setPersonalInsights(std::move(personal));
}

} // namespace drovenkel::ResultLanguage
