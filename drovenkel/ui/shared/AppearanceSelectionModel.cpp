/*
 * Supplies the appearance panel's rows, choices and measurements without creating any widget. A
 * choice travels as a raw string: options() offers it, currentRawValue() reports the stored one in
 * the same form, and choose() turns it back into an enum value and sets it on the state. Nothing
 * is kept here between calls.
 */
#include "ui/shared/AppearanceSelectionModel.h"

namespace drovenkel::AppearanceSelectionModel {

namespace {

// Offers every value of the enum in allCases order. The raw value serves twice: behind the prefix
// as the label key, and alone as the string choose() accepts.
template <typename E>
std::vector<Option> optionsOf(const QString& prefix)
{
    std::vector<Option> out;
    for (const E e : allCases<E>())
        out.push_back({prefix + rawValue(e), rawValue(e)});
    return out;
}

} // namespace

std::vector<Row> rows()
{
    return {Row::appearance, Row::theme, Row::font, Row::textSize};
}

QString rowLabelKey(Row row)
{
    switch (row) {
    case Row::appearance: return QStringLiteral("settings.visual.appearance");
    case Row::theme: return QStringLiteral("settings.visual.theme");
    case Row::font: return QStringLiteral("settings.visual.font");
    // Leaves the switch for the final return, so every path yields a key.
    case Row::textSize: break;
    }
    return QStringLiteral("settings.visual.textSize");
}

std::vector<Option> options(Row row)
{
    switch (row) {
    case Row::appearance: return optionsOf<AppState::AppearancePreference>(QString());
    case Row::theme: return optionsOf<DKThemeID>(QStringLiteral("theme."));
    case Row::font: return optionsOf<DKFontFamily>(QStringLiteral("font.family."));
    case Row::textSize: break;
    }
    return optionsOf<DKTextSize>(QStringLiteral("font.size."));
}

QString currentRawValue(Row row, const AppState& state)
{
    switch (row) {
    case Row::appearance: return rawValue(state.appearancePreference());
    case Row::theme: return rawValue(state.visualTheme());
    case Row::font: return rawValue(state.fontFamily());
    case Row::textSize: break;
    }
    return rawValue(state.textSize());
}

// A raw string that names no value of the row's enum leaves the state untouched.
void choose(Row row, const QString& raw, AppState& state)
{
    switch (row) {
    case Row::appearance:
        if (const auto v = enumFromRaw<AppState::AppearancePreference>(raw))
            state.setAppearancePreference(*v);
        return;
    case Row::theme:
        if (const auto v = enumFromRaw<DKThemeID>(raw))
            state.setVisualTheme(*v);
        return;
    case Row::font:
        if (const auto v = enumFromRaw<DKFontFamily>(raw))
            state.setFontFamily(*v);
        return;
    case Row::textSize:
        if (const auto v = enumFromRaw<DKTextSize>(raw))
            state.setTextSize(*v);
        return;
    }
}

Arrangement arrangement(int availableWidth, int labelWidth, int controlMinimumWidth)
{
    // An exact fit still counts: a label of 100 and a control of 200 need 312, so 312 gives
    // sideBySide and 311 gives stacked.
    return labelWidth + 12 + controlMinimumWidth <= availableWidth ? Arrangement::sideBySide : Arrangement::stacked;
}

Spacing spacing(bool compact)
{
    // The braces fill stack first, then previewInset: a panel that is not compact gets 14 and 12.
    return compact ? Spacing{10, 10} : Spacing{14, 12};
}

} // namespace drovenkel::AppearanceSelectionModel
