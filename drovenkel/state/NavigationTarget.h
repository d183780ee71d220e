#pragma once

#include "state/HubID.h"

#include <QUuid>
#include <variant>

namespace drovenkel {

// Names a non-root screen of a hub by the raw value of its section.
struct RouteID {
    QString rawValue;
    bool operator==(const RouteID&) const = default;
};

// One item shown in detail.
struct NavigationDetailTarget {
    enum class Kind { virtualMachine, app, browser, backup };
    Kind kind = Kind::virtualMachine;
    QString text; // VM identity, application installation id or browser name
    QUuid backupID;

    static NavigationDetailTarget virtualMachine(QString vmIdentity) { return {Kind::virtualMachine, std::move(vmIdentity), {}}; }
    static NavigationDetailTarget app(QString installationID) { return {Kind::app, std::move(installationID), {}}; }
    static NavigationDetailTarget browser(QString name) { return {Kind::browser, std::move(name), {}}; }
    static NavigationDetailTarget backup(QUuid id) { return {Kind::backup, {}, id}; }

    bool operator==(const NavigationDetailTarget& o) const
    {
        return kind == o.kind && (kind == Kind::backup ? backupID == o.backupID : text == o.text);
    }
};

struct NavigationTarget {
    HubID hub = HubID::overview;
    std::optional<RouteID> route;
    std::optional<NavigationDetailTarget> detail;

    bool operator==(const NavigationTarget&) const = default;

    // The target that shows `section`: no route for a hub's root, else the section's route.
    static NavigationTarget fromSection(AppSection section, std::optional<NavigationDetailTarget> detail = std::nullopt);
    // The section the target shows; an unknown or foreign route falls back to the hub's root.
    AppSection appSection() const;
    // Rebuilt from its section and detail: drops unknown, foreign and root routes.
    NavigationTarget canonical() const;
};

size_t qHash(const NavigationTarget& t, size_t seed = 0);

void to_json(Json& j, const RouteID& r);
void to_json(Json& j, const NavigationDetailTarget& d);
void from_json(const Json& j, NavigationDetailTarget& d);
void to_json(Json& j, const NavigationTarget& t);
void from_json(const Json& j, NavigationTarget& t);

// Reads the one-key case objects ({"case": {"_0": payload}}) the navigation and favourite
// records use: exactly one of `caseNames` must be present, else the fixed decoding message.
// `exact` allows no other key either, outside or beside "_0" (navigation details); favourites
// tolerate extra keys.
QString singleCaseKey(const Json& j, std::initializer_list<const char*> caseNames, bool exact = false);
const Json& casePayload(const Json& j, const QString& caseName, bool exact = false);

} // namespace drovenkel
