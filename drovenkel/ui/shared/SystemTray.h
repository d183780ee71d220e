#pragma once

#include <QString>
#include <optional>

namespace drovenkel {

// Whether the desktop shows tray items. The tray item, and with it the program running on in
// the background after its window closed, exist only where it does; the settings disable the
// switch elsewhere and say why (`unavailableExplanation`).
namespace SystemTray {

bool isAvailable();
// The text beside the disabled switch, in the window's language.
QString unavailableExplanation();
// Replaces the desktop's answer (tests); none gives it back.
void setAvailabilityOverride(std::optional<bool> available);

} // namespace SystemTray
} // namespace drovenkel
