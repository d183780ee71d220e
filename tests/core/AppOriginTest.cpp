/*
 * Pins the German texts AppOrigin is stored as, and that decoding throws DecodingError for a case
 * name or a text with different letter case.
 */
#include "core/AppOrigin.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;

TEST(AppOrigin, GermanRawValuesAreTheStoredForm)
{
    EXPECT_EQ(rawValue(AppOrigin::appStore), QStringLiteral("App Store"));
    EXPECT_EQ(rawValue(AppOrigin::direct), QStringLiteral("Direkt"));
    EXPECT_EQ(decode<AppOrigin>(Json("Unbekannt")), AppOrigin::unknown);
    EXPECT_THROW(decode<AppOrigin>(Json("direct")), DecodingError);
    EXPECT_THROW(decode<AppOrigin>(Json("App store")), DecodingError);
}
