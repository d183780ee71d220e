/*
 * Turns the application state into what the tray item displays, without touching a widget. One
 * function lists the menu rows from top to bottom, the other gives the icon's mode and the tool
 * tip. Both take the failure text from the same helper, so they report a failed scan in the same
 * words. Several rows appear only when they have something to say, so the menu's length varies.
 */
#include "app/MenuBarMenu.h"

#include "l10n/DrovenkelErrorText.h"
#include "l10n/L10n.h"
#include "l10n/RelativeDate.h"
#include "state/AppState.h"
#include "ui/design/UiText.h"

#include <algorithm>

namespace drovenkel::MenuBarMenu {

namespace {

using K = Item::Kind;

Item info(const QString& title) { return {K::information, title, Action::none}; }
Item action(const char* key, Action a) { return {K::action, UiText::t(key), a}; }
Item separator() { return {K::separator, {}, Action::none}; }
QString labelled(const char* key, const QString& value) { return UiText::t(key) + QStringLiteral(": ") + value; }
// The status line of a scan that failed, until the next one starts; none otherwise.
std::optional<QString> failureLine(const AppState& state)
{
    // A running scan suppresses the line whatever the phase says.
    if (state.isScanning() || state.scanPhase().kind() != ScanPhase::Kind::failed)
        return std::nullopt;
    return scanPhaseText(state.scanPhase(), UiText::locale());
}

} // namespace

std::vector<Item> items(const AppState& state, Date now)
{
    // During a scan the menu is complete here: settings, quit and a second scan are not offered.
    if (state.isScanning())
        return {info(UiText::t("menubar.scanning")), info(scanPhaseText(state.scanPhase(), UiText::locale())), separator(),
                action("menubar.action.cancel", Action::cancelScan), separator(),
                action("menubar.action.open", Action::openWindow)};

    const QLocale locale = UiText::locale();
    std::vector<Item> menu{info(labelled("menubar.free.label", UiText::bytes(state.availableDiskSpace())))};
    if (const auto last = state.lastScanDate())
        menu.push_back(info(labelled("menubar.last.scan.label", L10n::relativeDateTime(*last, now, locale))));
    else
        menu.push_back(info(UiText::t("menubar.last.scan.never")));
    if (const auto failure = failureLine(state))
        menu.push_back(info(*failure));
    if (state.reclaimableBytes() > 0)
        menu.push_back(info(UiText::t("menubar.reclaimable.label") + QStringLiteral(": ~")
                            + UiText::bytes(state.reclaimableBytes())));
    // The cast keeps the difference signed: 5 insights with 3 seen give 2 and a row, while 3 with
    // 5 seen give -2 and none.
    const qint64 unseen = static_cast<qint64>(state.currentInsights().size()) - state.seenInsightsCount();
    if (unseen > 0)
        menu.push_back({K::action, L10n::menuBarInsights(unseen, locale), Action::openStorageHistory});
    // An overdue scan runs shortly: "now", not a date in the past.
    if (const auto due = state.scanSchedule().nextDueDate(now))
        menu.push_back(info(labelled("menubar.next.scan.label", L10n::relativeDateTime(std::max(*due, now), now, locale))));
    menu.push_back(separator());
    // Only the label depends on an earlier result; both variants run the same action.
    menu.push_back(action(state.hasScanResult() ? "menubar.action.scan.again" : "menubar.action.scan", Action::scan));
    menu.push_back(separator());
    menu.push_back(action("menubar.action.open", Action::openWindow));
    menu.push_back(action("menubar.action.settings", Action::openSettings));
    menu.push_back(separator());
    menu.push_back(action("menubar.action.quit", Action::quit));
    return menu;
}

Look look(const AppState& state)
{
    Look l;
    l.scanning = state.isScanning();
    l.toolTip = QStringLiteral("Drovenkel");
    if (l.scanning)
        l.toolTip += QLatin1Char('\n') + UiText::t("menubar.scanning");
    else if (state.hasScanResult())
        l.toolTip += QLatin1Char('\n') + labelled("menubar.free.label", UiText::bytes(state.availableDiskSpace()));
    // While scanning this adds nothing, so the tool tip has two lines. A failed scan with a result
    // still present gives three: name, free space, failure.
    if (const auto failure = failureLine(state))
        l.toolTip += QLatin1Char('\n') + *failure;
    return l;
}

} // namespace drovenkel::MenuBarMenu
