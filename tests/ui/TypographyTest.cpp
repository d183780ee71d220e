/*
 * Checks the font rules: how an asked size turns into a pixel size, which family a role gets under
 * each font preference, how stored preference words map to values, and that the brand files
 * register under the names these rules use. The first two tests compare computed values. The last
 * one registers the files and then asks Qt which face it picked, so registration has to come first
 * there.
 */
#include "ui/design/Typography.h"

#include <QFontInfo>
#include <cmath>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::Typography;

TEST(Typography, FontFunctionsRaiseToTheirMinimumAndScaleByTheTextSize)
{
    struct Case { Role role; double asked; DKFontFamily family; double factor; double size; bool mono; const char* family_; };
    // The asked size is first raised to the role's minimum and then multiplied: body asked at 10
    // becomes 13, and 13 × 1.15 = 14.95. Display at 22 is not raised, so 22 × 1.3 = 28.6. A size
    // that is not a number ends at the minimum, 13.
    const Case cases[] = {
        {Role::body, 10, DKFontFamily::brand, 1.0, 13, false, "Archivo"},
        {Role::body, 10, DKFontFamily::brand, 1.15, 14.95, false, "Archivo"},
        {Role::body, 10, DKFontFamily::brand, 1.3, 16.9, false, "Archivo"},
        {Role::display, 22, DKFontFamily::brand, 1.0, 22, false, "Space Grotesk"},
        {Role::display, 22, DKFontFamily::brand, 1.15, 25.3, false, "Space Grotesk"},
        {Role::display, 22, DKFontFamily::brand, 1.3, 28.6, false, "Space Grotesk"},
        {Role::caption, 9, DKFontFamily::brand, 1.0, 11, false, "Archivo"},
        {Role::caption, 14, DKFontFamily::system, 1.0, 14, false, ""},
        // Mono stays monospaced under the rounded family, in the system's fixed font.
        {Role::mono, 11, DKFontFamily::rounded, 1.3, 15.6, true, ""},
        {Role::mono, 11, DKFontFamily::brand, 1.0, 12, true, "Space Mono"},
        {Role::body, std::nan(""), DKFontFamily::brand, 1.0, 13, false, "Archivo"},
    };
    for (const auto& c : cases) {
        const FontSpec s = spec(c.role, c.asked, QFont::DemiBold, c.family, c.factor);
        // A tolerance is needed because products such as 13 × 1.15 have no exact binary value.
        EXPECT_NEAR(s.pixelSize, c.size, 1e-9) << static_cast<int>(c.role) << " " << c.asked;
        EXPECT_EQ(s.monospace, c.mono);
        EXPECT_EQ(s.family, QString::fromUtf8(c.family_));
        EXPECT_EQ(s.weight, QFont::DemiBold);
    }
    EXPECT_NEAR(rootBodySpec(DKFontFamily::brand, 1.3).pixelSize, 16.9, 1e-9);
    EXPECT_TRUE(rootBodySpec(DKFontFamily::rounded, 1.0).family.isEmpty());
}

TEST(Typography, PreferenceWordsAreCaseSensitive)
{
    EXPECT_EQ(textSizeFactor(QStringLiteral("large")), 1.15);
    EXPECT_EQ(textSizeFactor(QStringLiteral("extraLarge")), 1.3);
    EXPECT_EQ(textSizeFactor(QStringLiteral("Large")), 1.0);
    EXPECT_EQ(textSizeFactor(std::nullopt), 1.0);
    EXPECT_EQ(fontFamily(QStringLiteral("Brand")), DKFontFamily::brand);
    EXPECT_EQ(fontFamily(QStringLiteral("rounded")), DKFontFamily::rounded);
    EXPECT_EQ(fontFamily(QStringLiteral("system")), DKFontFamily::system);
}

TEST(Typography, BrandFilesRegisterWithTheirFamiliesAndWeights)
{
    const QStringList families = registerFonts();
    for (const char* f : {"Space Grotesk", "Archivo", "Space Mono"})
        EXPECT_TRUE(families.contains(QLatin1String(f))) << f << " in " << families.join(QStringLiteral(", ")).toStdString();
    // The static weights are real faces, not synthesised: a semibold request finds one.
    const QFont semibold = font(FontSpec{QStringLiteral("Archivo"), false, 13, QFont::DemiBold});
    // QFontInfo describes the face Qt matched, not the one requested, so a substituted family
    // would show up here.
    EXPECT_EQ(QFontInfo(semibold).family(), QStringLiteral("Archivo"));
    EXPECT_EQ(QFontInfo(semibold).pixelSize(), 13);
}
