#pragma once

#include "core/DKFontFamily.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

namespace drovenkel {

// The three typefaces of the brand, the user's family and text size. Sizes are logical pixels
// (a design "point" is one logical pixel), so fonts are set in pixel sizes.
namespace Typography {

enum class Role { display, body, caption, mono };

// What a font function resolves to, before it becomes a QFont.
struct FontSpec {
    QString family;   // empty: the system font
    bool monospace = false;
    double pixelSize = 0;
    int weight = QFont::Normal;

    bool operator==(const FontSpec&) const = default;
};

// Registers the font files among the resources once per process; a missing or unreadable file
// is skipped (its texts then show in the fallback font). Returns the families registered.
QStringList registerFonts();

// "large" 1.15, "extraLarge" 1.3; "standard", a missing value and any other text 1.0.
double textSizeFactor(const std::optional<QString>& raw);
// "system" and "rounded" as written; anything else the brand family.
DKFontFamily fontFamily(const std::optional<QString>& raw);
double currentTextSizeFactor();
DKFontFamily currentFontFamily();

double minimumSize(Role role);
QString brandTypeface(Role role);
// The effective size is the larger of `size` and the role's minimum (a size that is not a
// number counts as the minimum), times the factor; mono is always monospaced.
FontSpec spec(Role role, double size, int weight, DKFontFamily family, double factor);

QFont font(const FontSpec& spec);
QFont font(Role role, double size, int weight = QFont::Normal);
inline QFont brandDisplay(double size, int weight = QFont::Normal) { return font(Role::display, size, weight); }
inline QFont brandBody(double size, int weight = QFont::Normal) { return font(Role::body, size, weight); }
inline QFont brandCaption(double size, int weight = QFont::Normal) { return font(Role::caption, size, weight); }
inline QFont brandMono(double size, int weight = QFont::Normal) { return font(Role::mono, size, weight); }
// The window's base font: 13 times the factor in the chosen family, no weight.
FontSpec rootBodySpec(DKFontFamily family, double factor);
QFont rootBody();
// The system font at a size used as it is (no minimum, no factor).
QFont systemFont(double size, int weight = QFont::Normal);
// The system font at a size times the chosen text-size factor (no minimum): texts drawn on
// charts and maps, which follow the text size like every other text.
QFont scaledSystemFont(double size, int weight = QFont::Normal);
QFont systemMonospaced(double size, int weight = QFont::Normal);

} // namespace Typography
} // namespace drovenkel
