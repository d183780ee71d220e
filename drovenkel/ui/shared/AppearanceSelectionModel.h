#pragma once

#include "core/DKFontFamily.h"
#include "core/DKTextSize.h"
#include "core/DKThemeID.h"
#include "state/AppState.h"

#include <QString>
#include <vector>

namespace drovenkel {

// The rows of the appearance panel and how each one fits its width.
namespace AppearanceSelectionModel {

struct Option {
    QString labelKey;
    QString rawValue;
};

enum class Row { appearance, theme, font, textSize };
// Appearance, theme, font, text size.
std::vector<Row> rows();
QString rowLabelKey(Row row);
// The choices of a row in the order offered; labels "system"/"light"/"dark", "theme.<raw>",
// "font.family.<raw>", "font.size.<raw>".
std::vector<Option> options(Row row);
// The row's current choice in the state.
QString currentRawValue(Row row, const AppState& state);
// Stores a choice of the row at once (the state writes the preference).
void choose(Row row, const QString& rawValue, AppState& state);

enum class Arrangement { sideBySide, stacked };
// Side by side when the label, 12 points and the control's narrowest form fit the width.
Arrangement arrangement(int availableWidth, int labelWidth, int controlMinimumWidth);

struct Spacing {
    int stack;
    int previewInset;
};
Spacing spacing(bool compact);

} // namespace AppearanceSelectionModel
} // namespace drovenkel
