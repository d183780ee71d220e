#pragma once

class QWidget;

namespace drovenkel {

class AppState;

// The browser screens' pictures: fixture states for the screenshot program.
namespace BrowserScreens {
// Four browsers of every engine, with profiles, extensions and clean-up categories.
void scannedBrowsers(AppState& state);
// A scan on a system without any of the browsers' places.
void browsersNotHere(AppState& state);
} // namespace BrowserScreens

} // namespace drovenkel
