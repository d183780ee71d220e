#pragma once

#include "core/DKColorRole.h"
#include "core/DKThemeID.h"

#include <QColor>
#include <QString>
#include <optional>

namespace drovenkel {

class SettingsStore;

// The design system's application-wide context: where the three design preferences are read
// (on every request, like the screens expect: nothing is cached), the effective light or dark
// appearance and the reduced-motion setting. Main thread.
namespace Design {

// The preferences store the tokens read; the standard store until one is set.
void setSettings(SettingsStore* settings);
SettingsStore& settings();

// "drovenkel.visualTheme" as a theme; a missing or unknown text gives the standard theme.
DKThemeID currentThemeID();
DKThemeID themeFromRaw(const std::optional<QString>& raw);

// The appearance the colours resolve for. Set by whoever applies the appearance (the window
// shell from the preference and the desktop's colour scheme).
bool isDark();
void setDark(bool dark);

// A role's colour under the current theme and appearance, or under the given ones.
QColor color(DKColorRole role);
QColor color(DKColorRole role, qreal opacity);
QColor color(DKColorRole role, DKThemeID theme, bool dark);
// The fixed orange outside the roles (sRGB 0.95, 0.6, 0.1).
QColor orangeAccent();
// Text on a filled control: white, unless white is too faint on `fill` (under 4.5 : 1); then
// the theme's ink, so a label on a light fill stays legible.
QColor onFill(const QColor& fill);
// The WCAG contrast ratio of two opaque colours, 1 … 21.
double contrastRatio(const QColor& a, const QColor& b);

// Reduced motion: one setting for every animation of the application. The environment
// variable DROVENKEL_REDUCE_MOTION ("1" or "0") overrides what was set.
bool reduceMotion();
void setReduceMotion(bool reduce);

} // namespace Design
} // namespace drovenkel
