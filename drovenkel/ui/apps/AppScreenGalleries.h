#pragma once

class QWidget;

namespace drovenkel {

class AppState;

// The app screens' sections and their pictures for the screenshot program.
namespace AppScreens {

// Installed applications of every origin, Homebrew packages, remnants of two removed
// applications, the result of an update check and background services.
void fixtureApps(AppState& state);
// Registers the sections and the screenshots (from the screen catalogue).
void registerScreens();

} // namespace AppScreens
} // namespace drovenkel
