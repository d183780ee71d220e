#pragma once

class QWidget;

namespace drovenkel {

class AppState;

// The installed-apps and package screens' sections and their pictures.
namespace PackageScreens {

// Registers the sections and the screenshots (from the screen catalogue).
void registerScreens();

} // namespace PackageScreens
} // namespace drovenkel
