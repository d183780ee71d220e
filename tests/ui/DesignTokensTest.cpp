/*
 * Pins the colour system from the raw palettes up to the application's palette and style sheet.
 * Colours are either asked for with an explicit theme and brightness, or taken from the current
 * state in Design, which combines a stored preference with a dark flag. That state is
 * process-wide, so tests that change it put the settings pointer and the dark flag back at the
 * end.
 */
#include "platform/SettingsStore.h"
#include "ui/design/Design.h"
#include "ui/design/StyleSheet.h"
#include "ui/design/SystemAppearance.h"
#include "ui/design/ThemePalettes.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

using namespace drovenkel;
using R = DKColorRole;

namespace {

// Six upper-case digits without the leading "#" and without alpha, so a wrong opacity goes
// unnoticed in comparisons made with it.
QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb).mid(1).toUpper();
}

} // namespace

TEST(DesignTokens, ThemesResolveRolesFromTheirOwnPalettes)
{
    struct Case { DKThemeID theme; bool dark; R role; const char* expected; };
    const Case cases[] = {
        {DKThemeID::kupfer, true, R::accent, "C98756"},
        {DKThemeID::kupfer, true, R::signalDeep, "94592F"},
        {DKThemeID::kupfer, false, R::accent, "B06A3E"},
        {DKThemeID::highContrast, true, R::text, "FFFFFF"},
        {DKThemeID::highContrast, true, R::base, "000000"},
        {DKThemeID::ocean, false, R::danger, "AF2C38"},
        {DKThemeID::minze, true, R::success, "3EC2A4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(Design::color(c.role, c.theme, c.dark)), QLatin1String(c.expected)) << rawValue(c.theme).toStdString();

    // Every palette, the standard theme's included, defines every role; nothing shows magenta.
    for (const DKThemeID theme : allCases<DKThemeID>())
        for (const bool dark : {false, true})
            for (int r = 0; r < 18; ++r) {
                // Roles are walked by number, 0 to 17. A role added to the enum needs this limit
                // and the two checks for 18 below raised along with it.
                const auto value = ThemePalettes::rgb(static_cast<R>(r), theme, dark);
                ASSERT_TRUE(value) << rawValue(theme).toStdString() << " " << r;
                EXPECT_NE(*value, 0xFF00FFu);
            }
    // 18 is the first number past the roles: the raw lookup gives nothing, and the public lookup
    // turns that into magenta, which is why magenta counts as "missing" above.
    EXPECT_FALSE(ThemePalettes::rgb(static_cast<R>(18), DKThemeID::ocean, false));
    EXPECT_EQ(hex(Design::color(static_cast<R>(18), DKThemeID::ocean, false)), QStringLiteral("FF00FF"));
}

TEST(DesignTokens, ThemePreferenceIsReadOnEveryRequestAndUnknownTextsGiveTheStandardTheme)
{
    SettingsStore settings{QString()};
    // Design keeps using this pointer, as later changes to the store show. The store is a local,
    // so it must be detached before the test ends.
    Design::setSettings(&settings);
    EXPECT_EQ(Design::currentThemeID(), DKThemeID::standard); // missing key
    // "Kupfer" differs from the valid text only in its capital letter: the comparison is
    // case-sensitive.
    for (const char* raw : {"neon", "", "Kupfer"}) {
        settings.setString(QStringLiteral("drovenkel.visualTheme"), QString::fromUtf8(raw));
        EXPECT_EQ(Design::currentThemeID(), DKThemeID::standard) << raw;
    }
    settings.setString(QStringLiteral("drovenkel.visualTheme"), QStringLiteral("kupfer"));
    Design::setDark(true);
    // The theme text stays the same for both checks; only the dark flag picks the other palette.
    EXPECT_EQ(hex(Design::color(R::accent)), QStringLiteral("C98756"));
    Design::setDark(false);
    EXPECT_EQ(hex(Design::color(R::accent)), QStringLiteral("B06A3E"));
    Design::setSettings(nullptr);
}

// The standard theme is ours: every text colour must read on every surface it is drawn on.
TEST(DesignTokens, StandardThemeTextMeetsContrastOnItsBackgrounds)
{
    const R surfaces[] = {R::base, R::sidebar, R::content, R::panel, R::cardHover, R::cardActive};
    const R statusOnPanels[] = {R::accent, R::success, R::warning, R::danger};
    for (const bool dark : {false, true}) {
        const auto c = [&](R role) { return Design::color(role, DKThemeID::standard, dark); };
        for (const R bg : surfaces)
            for (const R fg : {R::text, R::muted})
                EXPECT_GE(Design::contrastRatio(c(fg), c(bg)), 4.5)
                    << (dark ? "dark " : "light ") << static_cast<int>(fg) << " on " << static_cast<int>(bg);
        // Status colours are held to the 4.5 limit on these three surfaces, not on the sidebar or
        // the card states. Drawing them there needs a check of its own.
        for (const R bg : {R::base, R::content, R::panel})
            for (const R fg : statusOnPanels)
                EXPECT_GE(Design::contrastRatio(c(fg), c(bg)), 4.5)
                    << (dark ? "dark " : "light ") << static_cast<int>(fg) << " on " << static_cast<int>(bg);
        // Labels on filled controls (scan button, prominent buttons, selections).
        Design::setDark(dark);
        // onFill receives just the fill and no brightness, so the current dark flag has to match
        // the palette under test before it is called.
        for (const R fill : {R::signal, R::danger, R::accent})
            EXPECT_GE(Design::contrastRatio(Design::onFill(c(fill)), c(fill)), 4.5) << static_cast<int>(fill);
    }
    Design::setDark(false);
    // Checks the formula itself: (1 + 0.05) / (0 + 0.05) = 21, the largest ratio there is.
    EXPECT_NEAR(Design::contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
}

TEST(DesignTokens, OrangeAccentIsFixed)
{
    EXPECT_EQ(Design::orangeAccent(), QColor::fromRgbF(0.95f, 0.6f, 0.1f));
}

TEST(DesignTokens, PaletteAndStyleSheetComeFromTheTokens)
{
    const QPalette p = StyleSheet::palette(DKThemeID::forest, true);
    EXPECT_EQ(hex(p.color(QPalette::Window)), QStringLiteral("111412"));
    EXPECT_EQ(hex(p.color(QPalette::WindowText)), QStringLiteral("E6F0E4"));
    EXPECT_EQ(hex(p.color(QPalette::Highlight)), QStringLiteral("32C06A"));
    const QString css = StyleSheet::styleSheet(DKThemeID::forest, false);
    // Style sheets carry colours in lower case with "#", unlike hex() above, and contains() is
    // case-sensitive.
    EXPECT_TRUE(css.contains(QStringLiteral("#25784a"))) << "accent of the light forest palette";
    EXPECT_FALSE(css.contains(QStringLiteral("#ff00ff")));
}

TEST(SystemAppearance, PreferenceAndDesktopSchemeDecideTheAppearance)
{
    // 1 means dark and 2 light; 0 and unknown numbers give no answer instead of a guess.
    EXPECT_EQ(SystemAppearance::darkFromColorScheme(1), std::optional<bool>(true));
    EXPECT_EQ(SystemAppearance::darkFromColorScheme(2), std::optional<bool>(false));
    EXPECT_EQ(SystemAppearance::darkFromColorScheme(0), std::nullopt);
    EXPECT_EQ(SystemAppearance::darkFromColorScheme(7), std::nullopt);
    using P = AppState::AppearancePreference;
    struct Case { P preference; bool system; bool dark; };
    // The desktop's scheme counts only under P::system; the other two rows set it against the
    // preference to show that it is ignored.
    const Case cases[] = {{P::system, true, true}, {P::system, false, false}, {P::light, true, false}, {P::dark, false, true}};
    for (const auto& c : cases)
        EXPECT_EQ(SystemAppearance::effectiveDark(c.preference, c.system), c.dark);
}
