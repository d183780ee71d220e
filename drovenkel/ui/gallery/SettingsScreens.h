#pragma once

namespace drovenkel {

class ExclusionList;

// The settings hub's screens: the settings, the exclusion editor, the privacy report, the
// report export and the diagnostics log, with their pictures for the screenshot program.
namespace SettingsScreens {

void registerScreens();
// The list the screenshots show: a few protected folders and update exclusions.
ExclusionList& fixtureExclusions();

} // namespace SettingsScreens
} // namespace drovenkel
