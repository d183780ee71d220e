/*
 * Holds the value types of the navigation history: an entry joins an id, a target and the view
 * state to restore with it. Entries are plain values, copied between the current place and the
 * stacks and compared field by field to find out whether anything changed.
 */
#pragma once

#include "state/NavigationTarget.h"

#include <QSet>

namespace drovenkel {

enum class NavigationSource { initial, sidebar, dashboard, search, recommendation, favorite, help, menu, menuBar, report, programmatic };

// Pairs each source with its text. A new enumerator needs a row here and a larger array size.
template <> struct EnumTable<NavigationSource> {
    static constexpr std::array<EnumCase<NavigationSource>, 11> cases{{
        {NavigationSource::initial, "initial"}, {NavigationSource::sidebar, "sidebar"},
        {NavigationSource::dashboard, "dashboard"}, {NavigationSource::search, "search"},
        {NavigationSource::recommendation, "recommendation"}, {NavigationSource::favorite, "favorite"},
        {NavigationSource::help, "help"}, {NavigationSource::menu, "menu"}, {NavigationSource::menuBar, "menuBar"},
        {NavigationSource::report, "report"}, {NavigationSource::programmatic, "programmatic"}}};
};

// Tells how the current entry came about; it is kept beside the entry, so it takes no part in
// comparing or encoding one.
enum class NavigationTransition { initial, navigate, back, forward, replace, contextUpdate };

// The view state that travels with a history entry.
struct NavigationContext {
    // Counts in ==, so a changed source alone still makes two contexts unequal there.
    NavigationSource source = NavigationSource::initial;
    // No value and an empty string are different: going from none to "" is a change.
    std::optional<QString> searchText;
    QMap<QString, QString> filters;
    std::optional<QString> sort;
    QSet<QString> selectionIDs;
    QSet<QString> expandedIDs;
    std::optional<QString> scrollAnchor;
    std::optional<QString> focusedElementID;

    static NavigationContext defaultFor(NavigationSource source)
    {
        NavigationContext c;
        c.source = source;
        return c;
    }

    bool operator==(const NavigationContext&) const = default;
    // Equal in every field but the source.
    bool equalsIgnoringSource(const NavigationContext& other) const;
};

struct NavigationEntry {
    // Kept by replacements and context updates, new for each navigation; two visits to the same
    // screen are therefore unequal entries.
    QUuid id;
    NavigationTarget target;
    NavigationContext context;

    // Stores the canonical form of the target.
    static NavigationEntry make(QUuid id, const NavigationTarget& target, NavigationContext context)
    {
        // With one form per screen, targets can be compared directly to detect a navigation to
        // where the user already is.
        return {id, target.canonical(), std::move(context)};
    }

    bool operator==(const NavigationEntry&) const = default;
};

void to_json(Json& j, const NavigationContext& c);
void from_json(const Json& j, NavigationContext& c);
void to_json(Json& j, const NavigationEntry& e);
void from_json(const Json& j, NavigationEntry& e);

} // namespace drovenkel
