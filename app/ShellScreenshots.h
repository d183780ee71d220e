#pragma once

namespace drovenkel::ShellScreenshots {

// Pictures of the menus, the tray item's menu and the quit alert for the screenshot program.
void registerAll();

} // namespace drovenkel::ShellScreenshots
