#pragma once

#include "state/AppSection.h"

namespace drovenkel {

// The seven hubs of the main window.
enum class HubID { overview, storage, files, apps, development, systemDevices, settings };

template <> struct EnumTable<HubID> {
    static constexpr std::array<EnumCase<HubID>, 7> cases{{
        {HubID::overview, "overview"}, {HubID::storage, "storage"}, {HubID::files, "files"},
        {HubID::apps, "apps"}, {HubID::development, "development"},
        {HubID::systemDevices, "systemDevices"}, {HubID::settings, "settings"}}};
};

// "hub." followed by the raw value: the sidebar's localisation key.
QString hubTitleKey(HubID hub);
AppSection hubRootSection(HubID hub);
// The root section first, then the hub's other sections in section order.
std::vector<AppSection> hubSections(HubID hub);
// 1 for overview … 7 for settings.
int hubShortcutNumber(HubID hub);
HubID sectionHub(AppSection section);

} // namespace drovenkel
