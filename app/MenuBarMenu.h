#pragma once

#include "platform/Date.h"

#include <QString>
#include <vector>

namespace drovenkel {

class AppState;

// What the tray item shows, as values: its menu and its look, computed from the state alone.
namespace MenuBarMenu {

enum class Action { none, cancelScan, openWindow, scan, openStorageHistory, openSettings, quit };

struct Item {
    enum class Kind { information, action, separator };
    Kind kind = Kind::information;
    QString title;
    Action action = Action::none;

    bool operator==(const Item&) const = default;
};

// The menu at this moment: the scanning menu while a scan runs, else the idle one (with the
// failed scan's status line until the next one starts), with the texts in the window's language
// and dates relative to `now`.
std::vector<Item> items(const AppState& state, Date now);

struct Look {
    bool scanning = false; // the circular arrows instead of the emblem
    QString toolTip;       // trays show no title: the free space goes into the tool tip, and a failed scan's status line

    bool operator==(const Look&) const = default;
};
Look look(const AppState& state);

} // namespace MenuBarMenu
} // namespace drovenkel
