#pragma once

#include "core/DKThemeID.h"

#include <QPalette>
#include <QString>

class QApplication;

namespace drovenkel {

// The look of the whole application from the design tokens: a Fusion palette and one style
// sheet, both generated from the colour roles of a theme in one appearance.
namespace StyleSheet {

QPalette palette(DKThemeID theme, bool dark);
QString styleSheet(DKThemeID theme, bool dark);

// Sets Fusion, the palette, the style sheet and the base font from the current preferences
// and Design::isDark(). Call again after a change of appearance, theme, family or text size.
void apply(QApplication& app);

} // namespace StyleSheet
} // namespace drovenkel
