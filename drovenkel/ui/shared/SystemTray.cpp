/*
 * Answers from an override shared by the whole process when one is set, otherwise from
 * QSystemTrayIcon.
 */
#include "ui/shared/SystemTray.h"

#include "ui/design/UiText.h"

#include <QSystemTrayIcon>

namespace drovenkel::SystemTray {

namespace {

std::optional<bool>& availabilityOverride()
{
    static std::optional<bool> value;
    return value;
}

} // namespace

bool isAvailable()
{
    // Tests whether an override exists, not its value, so a stored false also skips the desktop
    // query.
    if (availabilityOverride())
        return *availabilityOverride();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QString unavailableExplanation()
{
    return UiText::t("menubar.unavailable");
}

void setAvailabilityOverride(std::optional<bool> available)
{
    availabilityOverride() = available;
}

} // namespace drovenkel::SystemTray
