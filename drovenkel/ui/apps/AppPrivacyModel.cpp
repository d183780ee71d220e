/*
 * Turns the values of the privacy report into what its rows and chips show: symbols with colour
 * and text key, counts, list limits and interval texts. The functions keep no state and touch no
 * widget; each result follows from the arguments alone. Filters and counts take the optional
 * services result, and an absent result gives an empty list or a count of 0, so a caller that must
 * tell "nothing there" from "not read" has to look at the result itself.
 */
#include "ui/apps/AppPrivacyModel.h"

#include "analysis/apps/PrivacyPermissions.h"
#include "core/RawEnum.h"
#include "l10n/L10n.h"

#include <QDir>

namespace drovenkel::AppPrivacyModel {

using R = DKColorRole;

// The bundled case leaves the switch and shares the final return, so a value outside the named
// cases also gets a complete look.
Look scopeLook(LaunchItem::Scope scope)
{
    switch (scope) {
    case LaunchItem::Scope::userLaunchAgent: return {QStringLiteral("person.circle"), R::accent, 1.0, QStringLiteral("appsprivacy.scope.user")};
    case LaunchItem::Scope::systemLaunchAgent: return {QStringLiteral("gearshape"), R::warning, 1.0, QStringLiteral("appsprivacy.scope.system")};
    case LaunchItem::Scope::systemLaunchDaemon: return {QStringLiteral("server.rack"), R::danger, 0.8, QStringLiteral("appsprivacy.scope.daemon")};
    case LaunchItem::Scope::bundledAgent: break;
    }
    return {QStringLiteral("shippingbox"), R::muted, 1.0, QStringLiteral("appsprivacy.scope.bundled")};
}

// An app service takes the return after the switch, as does a value that no case names.
Look loginSourceLook(LoginItem::Source source)
{
    switch (source) {
    case LoginItem::Source::legacyPlist: return {QStringLiteral("list.bullet.rectangle"), R::muted, 1.0, QStringLiteral("loginitem.source.plist")};
    case LoginItem::Source::bundledHelper: return {QStringLiteral("puzzlepiece.fill"), R::accent, 1.0, QStringLiteral("loginitem.source.helper")};
    case LoginItem::Source::smAppService: break;
    }
    return {QStringLiteral("app.badge.checkmark"), R::signal, 1.0, QStringLiteral("loginitem.source.smservice")};
}

// The symbol stays empty in all four looks; the extension row draws a dot in the role's colour
// instead.
Look extensionCategoryLook(SystemExtensionItem::Category category)
{
    switch (category) {
    case SystemExtensionItem::Category::networkExtension: return {{}, R::signal, 1.0, QStringLiteral("sysext.category.network")};
    case SystemExtensionItem::Category::endpointSecurity: return {{}, R::danger, 1.0, QStringLiteral("sysext.category.security")};
    case SystemExtensionItem::Category::driverKit: return {{}, R::warning, 1.0, QStringLiteral("sysext.category.driver")};
    case SystemExtensionItem::Category::other: break;
    }
    return {{}, R::muted, 1.0, QStringLiteral("sysext.category.other")};
}

// A sandbox that was looked for and not confirmed differs from one that could not be determined:
// the first is a faint crossed shield, the second a question mark.
Look sandboxLook(EvidenceState state)
{
    switch (state) {
    case EvidenceState::confirmed: return {QStringLiteral("checkmark.shield.fill"), R::success, 1.0, QStringLiteral("appsprivacy.sandbox.yes")};
    case EvidenceState::notConfirmed: return {QStringLiteral("shield.slash"), R::muted, 0.4, QStringLiteral("appsprivacy.sandbox.no")};
    case EvidenceState::unavailable: break;
    }
    return {QStringLiteral("questionmark.circle"), R::muted, 1.0, QStringLiteral("appsprivacy.state.unavailable")};
}

// Here an unconfirmed state is a warning, while in sandboxLook the same state is merely muted.
Look signatureLook(EvidenceState state)
{
    switch (state) {
    case EvidenceState::confirmed: return {QStringLiteral("checkmark.seal.fill"), R::success, 1.0, QStringLiteral("appsprivacy.signed.yes")};
    case EvidenceState::notConfirmed: return {QStringLiteral("xmark.seal"), R::warning, 1.0, QStringLiteral("appsprivacy.signed.no")};
    case EvidenceState::unavailable: break;
    }
    return {QStringLiteral("questionmark.circle"), R::muted, 1.0, QStringLiteral("appsprivacy.state.unavailable")};
}

// Only role and opacity carry meaning here; symbol and key stay empty. Declared and not yet
// determined permissions share the muted return at full opacity, unavailable ones are fainter at
// 0.6.
Look permissionLook(AppPermissionStatus status)
{
    switch (status) {
    case AppPermissionStatus::granted: return {{}, R::success, 1.0, {}};
    case AppPermissionStatus::denied: return {{}, R::danger, 1.0, {}};
    case AppPermissionStatus::restricted: return {{}, R::warning, 1.0, {}};
    case AppPermissionStatus::unavailable: return {{}, R::muted, 0.6, {}};
    case AppPermissionStatus::declared:
    case AppPermissionStatus::notDetermined: break;
    }
    return {{}, R::muted, 1.0, {}};
}

// An empty result is an answer of its own and differs from muted, which direct and unknown origins
// get.
std::optional<DKColorRole> originRole(AppOrigin origin)
{
    switch (origin) {
    case AppOrigin::appStore: return R::signal;
    case AppOrigin::sparkle: return R::accent;
    case AppOrigin::homebrew: return std::nullopt;
    case AppOrigin::direct:
    case AppOrigin::unknown: break;
    }
    return R::muted;
}

QString categorySymbol(AppPrivacyCategory category)
{
    return PrivacyCategories::systemImage(category);
}

QString categoryKey(AppPrivacyCategory category)
{
    return QStringLiteral("appperm.") + rawValue(category);
}

// A negative count is treated as 0. With 13 permissions, 10 chips are shown and the overflow is 3;
// with exactly 10 the overflow is 0. An application without permissions but with a privileged
// helper still gets its second line, with no chips counted.
Chips chips(qint64 permissionCount, bool hasPrivilegedHelpers)
{
    Chips c;
    const qint64 n = std::max<qint64>(permissionCount, 0);
    c.shown = static_cast<int>(std::min<qint64>(n, kChipLimit));
    c.overflow = n > kChipLimit ? n - kChipLimit : 0;
    c.hasSecondLine = n > 0 || hasPrivilegedHelpers;
    return c;
}

// Whole units only, the rest is cut off: 59 stays in seconds, 3599 gives 59 min and 5400 gives 1
// h.
std::optional<QString> intervalText(qint64 s)
{
    if (s < 0)
        return std::nullopt;
    qint64 value = s;
    QString unit = QStringLiteral(" s");
    if (s >= 3600) {
        value = s / 3600;
        unit = QStringLiteral(" h");
    } else if (s >= 60) {
        value = s / 60;
        unit = QStringLiteral(" min");
    }
    return QStringLiteral("\u221E ") + QString::number(value) + unit;
}

// No services result gives an empty list, no scope lets each item through. The stored order is
// kept and the items are copied.
std::vector<LaunchItem> filteredLaunchItems(const std::optional<SystemServicesResult>& services,
                                            std::optional<LaunchItem::Scope> scope)
{
    std::vector<LaunchItem> out;
    if (!services)
        return out;
    for (const auto& item : services->launchAgents)
        if (!scope || item.scope() == *scope)
            out.push_back(item);
    return out;
}

std::vector<LoginItem> filteredLoginItems(const std::optional<SystemServicesResult>& services,
                                          std::optional<LoginItem::Source> source)
{
    std::vector<LoginItem> out;
    if (!services)
        return out;
    for (const auto& item : services->loginItems)
        if (!source || item.source() == *source)
            out.push_back(item);
    return out;
}

// Counting through the filter keeps a chip's number equal to the rows its choice would list.
qint64 launchItemCount(const std::optional<SystemServicesResult>& services, std::optional<LaunchItem::Scope> scope)
{
    return static_cast<qint64>(filteredLaunchItems(services, scope).size());
}

qint64 loginItemCount(const std::optional<SystemServicesResult>& services, std::optional<LoginItem::Source> source)
{
    return static_cast<qint64>(filteredLoginItems(services, source).size());
}

qint64 listedCount(qint64 profiles)
{
    return std::clamp<qint64>(profiles, 0, kListLimit);
}

// Together with listedCount this accounts for each profile: 250 gives 200 listed and 50 truncated,
// 200 gives 200 and 0.
qint64 truncatedCount(qint64 profiles)
{
    return profiles > kListLimit ? profiles - kListLimit : 0;
}

// Both sides are cleaned first, so a trailing slash or a doubled separator does not prevent a
// match; after that the paths must be equal, including case. An item without an application URL
// never counts as running.
bool isRunning(const LoginItem& item, const QStringList& runningBundlePaths)
{
    if (!item.appURL())
        return false;
    const QString path = QDir::cleanPath(item.appURL()->toLocalFile());
    for (const auto& running : runningBundlePaths)
        if (QDir::cleanPath(running) == path)
            return true;
    return false;
}

} // namespace drovenkel::AppPrivacyModel
