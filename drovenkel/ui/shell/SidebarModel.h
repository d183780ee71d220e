#pragma once

#include "core/DKColorRole.h"
#include "core/DKIcon.h"
#include "core/DrovenkelError.h"
#include "state/NavigationTarget.h"

#include <QString>
#include <vector>

namespace drovenkel {

// What the sidebar shows, from plain values (no widgets).
namespace SidebarModel {

struct Row {
    enum class Kind { hub, section };
    Kind kind = Kind::hub;
    HubID hub = HubID::overview;
    AppSection section = AppSection::overview; // the hub's root for a hub row
    QString titleKey;
    DKIcon icon = DKIcon::apps;
    bool selected = false;
    int shortcutDigit = 0; // Alt+1 … Alt+7 on hub rows
    NavigationTarget target;
};

// The 34 rows: each hub, then its sections without the root, in the hubs' order. A hub row
// is selected when its root section is on show; a section row when its section is.
std::vector<Row> rows(AppSection current);

struct ScanButton {
    enum class Action { none, cancel, chooseFolder };
    QString titleKey;
    QString symbol;
    DKColorRole fill = DKColorRole::signal;
    bool enabled = true;
    Action action = Action::chooseFolder;
};
ScanButton scanButton(ScanPhase::Kind phase, bool isScanning, bool hasScanResult);

QString versionLine();

} // namespace SidebarModel
} // namespace drovenkel
