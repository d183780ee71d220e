#pragma once

#include "core/DKColorRole.h"
#include "core/DKThemeID.h"

#include <QtGlobal>
#include <optional>

namespace drovenkel::ThemePalettes {

// The colour 0xRRGGBB of a role in a theme's light or dark palette. Every theme, the standard
// one included, defines all 18 roles; a value outside the enumerations gives none.
std::optional<quint32> rgb(DKColorRole role, DKThemeID theme, bool dark);

} // namespace drovenkel::ThemePalettes
