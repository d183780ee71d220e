/*
 * Derives what the sidebar shows as plain values, without creating widgets or keeping state. The
 * rows depend only on the current section, and the scan button only on the three scan facts passed
 * in, so callers ask again after a change.
 */
#include "ui/shell/SidebarModel.h"

#include "state/AppState.h"

namespace drovenkel::SidebarModel {

std::vector<Row> rows(AppSection current)
{
    std::vector<Row> out;
    for (const HubID hub : allCases<HubID>()) {
        const AppSection root = hubRootSection(hub);
        Row h;
        h.kind = Row::Kind::hub;
        h.hub = hub;
        h.section = root;
        h.titleKey = hubTitleKey(hub);
        h.icon = sectionIcon(root);
        // A hub is highlighted only for its root section; when a child section is current, that
        // child's row is selected instead.
        h.selected = current == root;
        h.shortcutDigit = hubShortcutNumber(hub);
        h.target = NavigationTarget{hub, std::nullopt, std::nullopt};
        out.push_back(h);
        const auto sections = hubSections(hub);
        // Starts at 1 because the hub row already takes the first place; a hub with a single
        // section gets no child rows.
        for (size_t i = 1; i < sections.size(); ++i) {
            Row s;
            s.kind = Row::Kind::section;
            s.hub = hub;
            s.section = sections[i];
            s.titleKey = rawValue(sections[i]);
            s.icon = sectionIcon(sections[i]);
            s.selected = current == sections[i];
            s.target = NavigationTarget::fromSection(sections[i]);
            out.push_back(s);
        }
    }
    return out;
}

ScanButton scanButton(ScanPhase::Kind phase, bool isScanning, bool hasScanResult)
{
    using A = ScanButton::Action;
    // Tested first so that cancelling wins even while isScanning is still true; the disabled
    // button then prevents a second cancel.
    if (phase == ScanPhase::Kind::cancelling)
        return {QStringLiteral("scan.cancelling"), QStringLiteral("stop.circle"), DKColorRole::danger, false, A::none};
    if (isScanning)
        return {QStringLiteral("Abbrechen"), QStringLiteral("stop.circle"), DKColorRole::danger, true, A::cancel};
    if (hasScanResult)
        return {QStringLiteral("Erneut analysieren"), QStringLiteral("magnifyingglass"), DKColorRole::signal, true, A::chooseFolder};
    return {QStringLiteral("Analysieren"), QStringLiteral("magnifyingglass"), DKColorRole::signal, true, A::chooseFolder};
}

QString versionLine()
{
    return QStringLiteral("v") + QString::fromLatin1(AppVersion::marketing);
}

} // namespace drovenkel::SidebarModel
