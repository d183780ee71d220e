/*
 * Turns records and navigation state into plain decisions and texts, keeping no state of its own.
 * The fact builders pair label keys with finished values and put one shared dash where a version,
 * identifier or engine is missing. The fallback functions work as a pair: offersFallback judges
 * the very target that unavailableFallback gives.
 */
#include "ui/shell/DestinationModels.h"

#include "core/SaturatingMath.h"
#include "ui/design/UiText.h"

namespace drovenkel::DestinationModels {

namespace {

const QString kDash = QStringLiteral("—");

} // namespace

// For example, 500 total and 200 free give 300; 100 total and 120 free give -20, which becomes 0.
qint64 usedSpace(qint64 totalCapacity, qint64 available)
{
    const qint64 used = saturatingSubtract(totalCapacity, available);
    return used < 0 ? 0 : used;
}

// A section that needs the direct variant falls back to its own hub when the build is not direct;
// every other case goes to the overview.
NavigationTarget unavailableFallback(const NavigationTarget& target, bool isDirectBuild)
{
    if (sectionRequiresDirectVariant(target.appSection()) && !isDirectBuild)
        return NavigationTarget{target.hub, std::nullopt, std::nullopt};
    return NavigationTarget{HubID::overview, std::nullopt, std::nullopt};
}

// False when the fallback equals the section's own target, so no button leads back to the same
// place.
bool offersFallback(const NavigationTarget& target, bool isDirectBuild)
{
    return !(unavailableFallback(target, isDirectBuild) == NavigationTarget::fromSection(target.appSection()));
}

bool shouldFocusTitle(bool isScanning, NavigationTransition transition, const std::optional<QString>& focusedElementID)
{
    return !isScanning && transition == NavigationTransition::navigate && !focusedElementID;
}

QString engineName(BrowserEntry::EngineType engine)
{
    switch (engine) {
    case BrowserEntry::EngineType::webkit: return QStringLiteral("WebKit");
    case BrowserEntry::EngineType::chromium: return QStringLiteral("Chromium");
    case BrowserEntry::EngineType::gecko: return QStringLiteral("Gecko");
    case BrowserEntry::EngineType::unknown: break;
    }
    return kDash;
}

Facts appFacts(const AppUsageInfo& app)
{
    return {{QStringLiteral("detail.version"), app.version.value_or(kDash)},
            {QStringLiteral("detail.size"), UiText::bytes(app.size)},
            {QStringLiteral("detail.identifier"), app.bundleID.value_or(kDash)}};
}

Facts browserFacts(const BrowserEntry& browser)
{
    return {{QStringLiteral("detail.version"), browser.version.value_or(kDash)},
            {QStringLiteral("detail.identifier"), browser.bundleID.isEmpty() ? kDash : browser.bundleID},
            {QStringLiteral("detail.engine"), engineName(browser.engineType)},
            {QStringLiteral("detail.size"), UiText::bytes(browser.storageBreakdown.totalBytes())}};
}

// The pointer leads into the caller's vector and holds only while that vector lives unchanged;
// null means no match.
const AppUsageInfo* findApp(const std::vector<AppUsageInfo>& apps, const QString& id)
{
    for (const auto& a : apps)
        if (a.id.rawValue == id)
            return &a;
    return nullptr;
}

const BrowserEntry* findBrowser(const std::vector<BrowserEntry>& browsers, const QString& bundleID)
{
    for (const auto& b : browsers)
        if (b.bundleID == bundleID)
            return &b;
    return nullptr;
}

} // namespace drovenkel::DestinationModels
