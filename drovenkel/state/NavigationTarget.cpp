/*
 * Maps targets to sections and back, and reads and writes them as JSON. A target names its screen
 * by hub and optional route; canonical() goes through the section and back, so that each screen
 * ends up with one form. Details are stored as objects with one key for the kind, and the helpers
 * that check this shape serve other records too.
 */
#include "state/NavigationTarget.h"
#include "core/JsonCoding.h"

#include <QHash>

namespace drovenkel {

NavigationTarget NavigationTarget::fromSection(AppSection section, std::optional<NavigationDetailTarget> detail)
{
    const HubID hub = sectionHub(section);
    NavigationTarget t{hub, std::nullopt, std::move(detail)};
    // The root is told by having no route; writing one would give the same screen two unequal
    // targets.
    if (section != hubRootSection(hub))
        t.route = RouteID{rawValue(section)};
    return t;
}

AppSection NavigationTarget::appSection() const
{
    const AppSection root = hubRootSection(hub);
    if (!route)
        return root;
    const auto section = enumFromRaw<AppSection>(route->rawValue);
    // The hub wins over the route: a route to another hub's section shows this hub's root instead
    // of switching hubs.
    if (!section || sectionHub(*section) != hub)
        return root;
    return *section;
}

NavigationTarget NavigationTarget::canonical() const
{
    // The detail is kept even where the route is dropped.
    return fromSection(appSection(), detail);
}

size_t qHash(const NavigationTarget& t, size_t seed)
{
    size_t h = ::qHash(static_cast<int>(t.hub), seed);
    if (t.route)
        h ^= ::qHash(t.route->rawValue, seed) * 31;
    if (t.detail)
        h ^= (::qHash(static_cast<int>(t.detail->kind), seed) + ::qHash(t.detail->text, seed)
              + ::qHash(t.detail->backupID, seed)) * 131;
    return h;
}

// Written as a bare string, not an object; the target's from_json reads it as a string and wraps
// it again.
void to_json(Json& j, const RouteID& r) { j = r.rawValue.toStdString(); }

QString singleCaseKey(const Json& j, std::initializer_list<const char*> caseNames, bool exact)
{
    if (!j.is_object())
        throw DecodingError("expected an object");
    QString found;
    int count = 0;
    // Counts all matches instead of stopping at the first, so an object with two known cases is
    // refused. {"app": …, "x": 1} passes unless `exact` is set, because "x" is not counted but
    // adds to the size.
    for (const char* name : caseNames) {
        if (j.contains(name)) {
            found = QString::fromLatin1(name);
            ++count;
        }
    }
    if (count != 1 || (exact && j.size() != 1))
        throw DecodingError("Invalid number of keys found, expected one.");
    return found;
}

const Json& casePayload(const Json& j, const QString& caseName, bool exact)
{
    // The result refers into `j`, which must outlive it. at() throws when the case is absent, so
    // singleCaseKey() is called first to find the name.
    const Json& inner = j.at(caseName.toStdString());
    if (!inner.is_object())
        throw DecodingError("expected an object for case " + caseName.toStdString());
    const auto it = inner.find("_0");
    if (it == inner.end())
        throw DecodingError("missing key \"_0\"");
    if (exact && inner.size() != 1)
        throw DecodingError("Invalid number of keys found, expected one.");
    return *it;
}

namespace {
// In the order of Kind, because to_json uses the enumerator's value as the index: browser is 2 and
// gives "browser".
constexpr const char* kDetailCases[] = {"virtualMachine", "app", "browser", "backup"};
}

void to_json(Json& j, const NavigationDetailTarget& d)
{
    Json payload;
    switch (d.kind) {
    case NavigationDetailTarget::Kind::virtualMachine: payload = encode(d.text); break;
    // Only the app id gets a wrapper of its own: id "x" becomes {"app": {"_0": {"rawValue":
    // "x"}}}.
    case NavigationDetailTarget::Kind::app: payload = Json{{"rawValue", d.text.toStdString()}}; break;
    case NavigationDetailTarget::Kind::browser: payload = encode(d.text); break;
    case NavigationDetailTarget::Kind::backup: payload = encode(d.backupID); break;
    }
    j = Json{{kDetailCases[static_cast<int>(d.kind)], Json{{"_0", payload}}}};
}

void from_json(const Json& j, NavigationDetailTarget& d)
{
    const QString key = singleCaseKey(j, {"virtualMachine", "app", "browser", "backup"}, true);
    const Json& payload = casePayload(j, key, true);
    if (key == QLatin1String("virtualMachine"))
        d = NavigationDetailTarget::virtualMachine(decode<QString>(payload));
    else if (key == QLatin1String("app"))
        d = NavigationDetailTarget::app(required<QString>(payload, "rawValue"));
    else if (key == QLatin1String("browser"))
        d = NavigationDetailTarget::browser(decode<QString>(payload));
    else
        d = NavigationDetailTarget::backup(decode<QUuid>(payload));
}

void to_json(Json& j, const NavigationTarget& t)
{
    j = Json::object();
    j["hub"] = encode(t.hub);
    putOptional(j, "route", t.route);
    putOptional(j, "detail", t.detail);
}

void from_json(const Json& j, NavigationTarget& t)
{
    t.hub = required<HubID>(j, "hub");
    // A route that names no section is kept as stored; appSection() deals with it on use. Without
    // the reset, a target being reused would keep its earlier route.
    if (auto route = optional<QString>(j, "route"))
        t.route = RouteID{*route};
    else
        t.route.reset();
    t.detail = optional<NavigationDetailTarget>(j, "detail");
}

} // namespace drovenkel
