#pragma once

class QWidget;

namespace drovenkel {

class AppState;

// The browser screens' pictures: fixture states for the screenshot program.
namespace BrowserScreens {
// Four browsers of every engine, with profiles, extensions and clean-up categories.
void scannedBrowsers(AppState& state);
// The dashboard with Chrome's row open (0), or its details panel at the tab 1 to 3.
QWidget* openRowGallery(AppState& state, int tab, QWidget* parent);
// After two clean-ups: Chrome's HTTP cache moved; Vivaldi's cookies, a link since the scan,
// refused, and Vivaldi still listed by its profile with nothing counted in it.
void cleanedAndRefused(AppState& state);
// A scan on a system without any of the browsers' places.
void browsersNotHere(AppState& state);
// The store build's notices of the browser dashboard, the browser clean-up and the developer
// screen, one under the other, each over a store-build state of its own.
QWidget* storeBuildGallery(AppState& state, QWidget* parent);
} // namespace BrowserScreens

} // namespace drovenkel
