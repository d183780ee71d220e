#pragma once

namespace drovenkel {

class AppState;

// The file screens' registration with the window and their screenshot fixtures.
namespace FileScreens {
void registerScreens();
void junkFixture(AppState& state);
void largeFilesFixture(AppState& state);
void searchFixture(AppState& state);
void similarImagesFixture(AppState& state);
} // namespace FileScreens

} // namespace drovenkel
