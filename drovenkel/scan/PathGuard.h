#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace drovenkel {

class DirectoryAccess;
class ExclusionList;

// Decides whether an item may be moved to the Trash. Every removal passes through it first.
// It never touches the item; it reads the item's link flag, the home folder and the
// exclusion list. Stateless and safe to call from any thread.
namespace PathGuard {

enum class Purpose { general, appUninstall };

// The raw value is the label with which a refusal is reported.
enum class DenyReason {
    criticalSystemPath,
    protectedUserFolder,
    tooShallow,
    rootOrEmpty,
    isSymbolicLink,
    outsideHomeAndSystem,
    userExcluded,
    // The item lies in a home folder that gives no home area: it is in a system area (a
    // service account's home), so nothing in it is moved.
    homeInSystemArea
};

class Verdict {
public:
    static Verdict allowed() { return Verdict(std::nullopt, {}); }
    static Verdict denied(DenyReason reason) { return Verdict(reason, {}); }
    // A refusal for an item in a home folder inside the system area `area` (such as "/var").
    static Verdict deniedInSystemArea(QString area) { return Verdict(DenyReason::homeInSystemArea, std::move(area)); }

    bool isAllowed() const { return !m_reason; }
    std::optional<DenyReason> denyReason() const { return m_reason; }
    // The system area a `homeInSystemArea` refusal names; empty for any other verdict.
    const QString& systemArea() const { return m_area; }
    bool operator==(const Verdict&) const = default;

private:
    Verdict(std::optional<DenyReason> reason, QString area) : m_reason(reason), m_area(std::move(area)) {}
    std::optional<DenyReason> m_reason;
    QString m_area;
};

// What the guard reads besides the item: the home folder and the exclusion list.
struct Environment {
    QString homePath;              // as given; normalised by the guard
    const ExclusionList* exclusions = nullptr;
    DirectoryAccess* access = nullptr; // the kernel unless given
    // Set by a caller that checks many items in one go and normalised `homePath` itself.
    bool homeIsNormalized = false;

    // The current user's home folder and the shared exclusion list.
    static Environment current();
};

// Exact paths that are never removed, with `normalizedHome` as the home folder.
QStringList protectedPaths(const QString& normalizedHome);
// System areas whose contents are never removed.
QStringList criticalPrefixes();

Verdict check(const QUrl& url, Purpose purpose);
Verdict check(const QUrl& url, Purpose purpose, const Environment& environment);
// The same for an item the caller has just looked at: `place` is its real path (the links in
// the folders above it resolved), and it is no link itself.
Verdict checkSeen(const QUrl& url, const QString& place, Purpose purpose, const Environment& environment);
bool isAllowed(const QUrl& url);
// Throws DrovenkelError::accessDenied(url) unless the item may be removed.
void requireAllowed(const QUrl& url);
void requireAllowed(const QUrl& url, const Environment& environment);

} // namespace PathGuard

template <> struct EnumTable<PathGuard::DenyReason> {
    static constexpr std::array<EnumCase<PathGuard::DenyReason>, 8> cases{{
        {PathGuard::DenyReason::criticalSystemPath, "Kritischer Systempfad"},
        {PathGuard::DenyReason::protectedUserFolder, "Geschützter Nutzer-Ordner"},
        {PathGuard::DenyReason::tooShallow, "Zu nah an der Wurzel"},
        {PathGuard::DenyReason::rootOrEmpty, "Wurzel- oder leerer Pfad"},
        {PathGuard::DenyReason::isSymbolicLink, "Symbolischer Link"},
        {PathGuard::DenyReason::outsideHomeAndSystem, "Außerhalb erlaubter Bereiche"},
        {PathGuard::DenyReason::userExcluded, "Vom Nutzer geschützt"},
        {PathGuard::DenyReason::homeInSystemArea, "Persönlicher Ordner im Systembereich"}}};
};

template <> struct EnumTable<PathGuard::Purpose> {
    static constexpr std::array<EnumCase<PathGuard::Purpose>, 2> cases{{
        {PathGuard::Purpose::general, "general"}, {PathGuard::Purpose::appUninstall, "appUninstall"}}};
};

} // namespace drovenkel
