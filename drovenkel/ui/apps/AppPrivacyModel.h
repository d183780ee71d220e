#pragma once

#include "core/AppOrigin.h"
#include "core/AppPermissionEntry.h"
#include "core/DKColorRole.h"
#include "core/EvidenceState.h"
#include "core/SystemServicesResult.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace drovenkel {

// The privacy report's tables and rows, apart from their widgets.
namespace AppPrivacyModel {

inline constexpr int kListLimit = 200;
inline constexpr int kChipLimit = 10;

// A symbol in a colour role at an opacity, with its text key.
struct Look {
    QString symbol;
    DKColorRole role = DKColorRole::muted;
    qreal opacity = 1.0;
    QString key;
};

Look scopeLook(LaunchItem::Scope scope);
Look loginSourceLook(LoginItem::Source source);
Look extensionCategoryLook(SystemExtensionItem::Category category);
Look sandboxLook(EvidenceState state);
Look signatureLook(EvidenceState state);
// Icon colour of a permission chip; the circle behind it is the same colour at 12 %.
Look permissionLook(AppPermissionStatus status);
// Colour of the origin badge; none for Homebrew, which has its fixed orange.
std::optional<DKColorRole> originRole(AppOrigin origin);
QString categorySymbol(AppPrivacyCategory category);
QString categoryKey(AppPrivacyCategory category);

// The chips of an application's second line.
struct Chips {
    int shown = 0;
    qint64 overflow = 0;     // the "+n" badge; 0: none
    bool hasSecondLine = false;
};
Chips chips(qint64 permissionCount, bool hasPrivilegedHelpers);

// "∞ 1 h", "∞ 59 min", "∞ 0 s"; none for a negative interval (the list would be lying).
std::optional<QString> intervalText(qint64 seconds);

std::vector<LaunchItem> filteredLaunchItems(const std::optional<SystemServicesResult>& services,
                                            std::optional<LaunchItem::Scope> scope);
std::vector<LoginItem> filteredLoginItems(const std::optional<SystemServicesResult>& services,
                                          std::optional<LoginItem::Source> source);
// Counts over the whole stored list; none counts every item.
qint64 launchItemCount(const std::optional<SystemServicesResult>& services, std::optional<LaunchItem::Scope> scope);
qint64 loginItemCount(const std::optional<SystemServicesResult>& services, std::optional<LoginItem::Source> source);

// A click on a chip: the selected chip clears the filter, any other selects its value.
template <typename T>
std::optional<T> toggledSelection(const std::optional<T>& current, const std::optional<T>& clicked)
{
    return current == clicked ? std::nullopt : clicked;
}

// The first 200 are listed; the note counts the rest (0: no note).
qint64 listedCount(qint64 profiles);
qint64 truncatedCount(qint64 profiles);

// Whether the login item's application is among the running bundles (read once per load).
bool isRunning(const LoginItem& item, const QStringList& runningBundlePaths);

// Hands out a number per computation and accepts only the newest one's result, so a slower
// older computation never replaces a newer result.
class Generation {
public:
    quint64 next() { return ++m_current; }
    bool isCurrent(quint64 id) const { return id == m_current; }

private:
    quint64 m_current = 0;
};

} // namespace AppPrivacyModel
} // namespace drovenkel
