/*
 * Hashes favourites and converts them to and from JSON. A target is written as an object with one
 * key, the name of its kind, which holds the payload under "_0"; reading takes that key to choose
 * the factory that rebuilds the target.
 */
#include "state/FavoriteItem.h"
#include "core/JsonCoding.h"

#include <QHash>

namespace drovenkel {

namespace {
// Indexed by the value of Kind, so the order must match the enum. Reading expects the same
// spellings.
constexpr const char* kCaseNames[] = {"navigation", "section", "storageSource", "knowledgeObject"};
}

// Hashes only the payload that equality compares for the kind, so equal targets get equal hashes.
size_t qHash(const FavoriteTarget& t, size_t seed)
{
    const size_t caseHash = ::qHash(static_cast<int>(t.kind), seed);
    const size_t payload = t.kind == FavoriteTarget::Kind::navigation ? qHash(t.navigationTarget, seed)
                                                                       : ::qHash(t.text, seed);
    return caseHash ^ (payload + 0x9e3779b9 + (caseHash << 6) + (caseHash >> 2));
}

void to_json(Json& j, const FavoriteTarget& t)
{
    const Json payload = t.kind == FavoriteTarget::Kind::navigation ? encode(t.navigationTarget) : encode(t.text);
    // A section target with the text "X" becomes {"section": {"_0": "X"}}.
    j = Json{{kCaseNames[static_cast<int>(t.kind)], Json{{"_0", payload}}}};
}

void from_json(const Json& j, FavoriteTarget& t)
{
    // The last branch below takes any key the others do not name, so a further kind needs its own
    // branch.
    const QString key = singleCaseKey(j, {"navigation", "section", "storageSource", "knowledgeObject"});
    const Json& payload = casePayload(j, key);
    if (key == QLatin1String("navigation"))
        t = FavoriteTarget::navigation(decode<NavigationTarget>(payload));
    else if (key == QLatin1String("section"))
        t = FavoriteTarget::section(decode<QString>(payload));
    else if (key == QLatin1String("storageSource"))
        t = FavoriteTarget::storageSource(decode<QString>(payload));
    else
        t = FavoriteTarget::knowledgeObject(decode<QString>(payload));
}

void to_json(Json& j, const FavoriteItem& f)
{
    j = Json{{"id", encode(f.id)},
             {"target", encode(f.target)},
             {"displayName", encode(f.displayName)},
             {"fallbackSystemImage", encode(f.fallbackSystemImage)},
             {"isPinned", f.isPinned}};
}

void from_json(const Json& j, FavoriteItem& f)
{
    f.id = required<QUuid>(j, "id");
    f.target = required<FavoriteTarget>(j, "target");
    f.displayName = required<QString>(j, "displayName");
    f.fallbackSystemImage = required<QString>(j, "fallbackSystemImage");
    f.isPinned = required<bool>(j, "isPinned");
}

} // namespace drovenkel
