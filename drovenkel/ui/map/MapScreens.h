#pragma once

namespace drovenkel {

class AppState;

namespace MapScreens {
// Registers the analyze section and the storage map's screenshots.
void registerScreens();
// A finished scan with storage sources, their categories and files, and a change badge.
void fixture(AppState& state);
} // namespace MapScreens

} // namespace drovenkel
