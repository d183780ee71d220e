/*
 * Writes history entries and their view context as JSON and reads them back under the same keys.
 * An entry hands its target and context to their own encoders, and sets pass through sorted arrays
 * on the way out.
 */
#include "state/NavigationEntry.h"
#include "core/JsonCoding.h"

namespace drovenkel {

bool NavigationContext::equalsIgnoringSource(const NavigationContext& other) const
{
    // The copy takes over the other's source, so the defaulted comparison decides on the rest and
    // covers fields added later.
    NavigationContext a = *this;
    a.source = other.source;
    return a == other;
}

namespace {

Json encodeSet(const QSet<QString>& set)
{
    // A QSet has no fixed order; sorting gives equal sets the same text, so {"b", "a"} is written
    // as ["a", "b"].
    QStringList sorted(set.begin(), set.end());
    sorted.sort();
    Json arr = Json::array();
    for (const auto& s : sorted)
        arr.push_back(s.toStdString());
    return arr;
}

QSet<QString> decodeSet(const Json& j, const char* key)
{
    const auto list = required<std::vector<QString>>(j, key);
    // Names repeated in the array collapse into one.
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

void to_json(Json& j, const NavigationContext& c)
{
    j = Json::object();
    j["source"] = encode(c.source);
    putOptional(j, "searchText", c.searchText);
    j["filters"] = encode(c.filters);
    putOptional(j, "sort", c.sort);
    j["selectionIDs"] = encodeSet(c.selectionIDs);
    j["expandedIDs"] = encodeSet(c.expandedIDs);
    putOptional(j, "scrollAnchor", c.scrollAnchor);
    putOptional(j, "focusedElementID", c.focusedElementID);
}

void from_json(const Json& j, NavigationContext& c)
{
    // Fields written with putOptional are read with `optional`, the others with `required`; the
    // two functions must stay in step.
    c.source = required<NavigationSource>(j, "source");
    c.searchText = optional<QString>(j, "searchText");
    c.filters = required<QMap<QString, QString>>(j, "filters");
    c.sort = optional<QString>(j, "sort");
    c.selectionIDs = decodeSet(j, "selectionIDs");
    c.expandedIDs = decodeSet(j, "expandedIDs");
    c.scrollAnchor = optional<QString>(j, "scrollAnchor");
    c.focusedElementID = optional<QString>(j, "focusedElementID");
}

void to_json(Json& j, const NavigationEntry& e)
{
    j = Json{{"id", encode(e.id)}, {"target", encode(e.target)}, {"context", encode(e.context)}};
}

// Decoding takes the values as stored; the target is not canonicalised.
void from_json(const Json& j, NavigationEntry& e)
{
    // A stored route that names the hub's root is kept here, so such an entry is unequal to the
    // one make() builds for the same screen.
    e.id = required<QUuid>(j, "id");
    e.target = required<NavigationTarget>(j, "target");
    e.context = required<NavigationContext>(j, "context");
}

} // namespace drovenkel
