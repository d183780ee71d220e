/*
 * Pins the raw texts, JSON form and case order of the theme, text size and font family enums. For
 * a text that matches no case, enumFromRaw gives an empty result while decode throws
 * DecodingError.
 */
#include "core/DKFontFamily.h"
#include "core/DKTextSize.h"
#include "core/DKThemeID.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;

TEST(AppearanceEnums, RawValuesAreExactCaseNames)
{
    EXPECT_EQ(enumFromRaw<DKThemeID>(QStringLiteral("highContrast")), DKThemeID::highContrast);
    EXPECT_FALSE(enumFromRaw<DKThemeID>(QStringLiteral("highcontrast")));
    EXPECT_EQ(enumFromRaw<DKThemeID>(QStringLiteral("kupfer")), DKThemeID::kupfer);
    EXPECT_FALSE(enumFromRaw<DKTextSize>(QStringLiteral("ExtraLarge")));
    EXPECT_EQ(enumFromRaw<DKFontFamily>(QStringLiteral("rounded")), DKFontFamily::rounded);

    const auto themes = allCases<DKThemeID>();
    // A new theme breaks this test until the count is raised, and also the first or last case if
    // the theme was put at an end.
    ASSERT_EQ(themes.size(), 14u);
    EXPECT_EQ(themes.front(), DKThemeID::standard);
    EXPECT_EQ(themes.back(), DKThemeID::kupfer);
    EXPECT_EQ(allCases<DKTextSize>(), (std::vector<DKTextSize>{DKTextSize::standard, DKTextSize::large, DKTextSize::extraLarge}));
    EXPECT_EQ(allCases<DKFontFamily>(), (std::vector<DKFontFamily>{DKFontFamily::brand, DKFontFamily::system, DKFontFamily::rounded}));
}

TEST(AppearanceEnums, JsonIsTheRawValueAndRejectsOtherTexts)
{
    EXPECT_EQ(encode(DKTextSize::extraLarge), Json("extraLarge"));
    EXPECT_EQ(encode(DKThemeID::lavendel), Json("lavendel"));
    EXPECT_EQ(decode<DKFontFamily>(Json("brand")), DKFontFamily::brand);
    EXPECT_THROW(decode<DKThemeID>(Json("Ocean")), DecodingError);
    // A number is not taken as a case index, so 1 does not become large.
    EXPECT_THROW(decode<DKTextSize>(Json(1)), DecodingError);
}
