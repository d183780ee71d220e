#pragma once

class QWidget;

namespace drovenkel {

class AppState;

// The developer screen's pictures: fixture states for the screenshot program.
namespace DeveloperScreens {
// A scanned home with the caches of four tools (of every risk) and three projects.
void scannedDeveloperHome(AppState& state);
// A scan that found no developer tools and no project folders.
void scannedWithoutDeveloperData(AppState& state);
// The same screen with a category open, a category and a file ticked and a project open.
QWidget* selectionGallery(AppState& state, QWidget* parent);
} // namespace DeveloperScreens

} // namespace drovenkel
