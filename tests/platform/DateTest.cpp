/*
 * Checks that Date counts its seconds from the start of 2001 in UTC, converts from and to Unix
 * time, and writes and reads ISO 8601 text to the whole second.
 */
#include "platform/Date.h"

#include <gtest/gtest.h>

using drovenkel::Date;

TEST(Date, ReferenceDateIsStartOf2001)
{
    EXPECT_EQ(Date(0).toIso8601(), "2001-01-01T00:00:00Z");
    EXPECT_DOUBLE_EQ(Date::fromSecondsSince1970(978307200).secondsSinceReferenceDate(), 0);
}

TEST(Date, Iso8601RoundTripsWholeSecondsAndCutsFractions)
{
    // The .75 is dropped, so the date read back equals the truncated one and not d itself.
    const Date d = Date::fromSecondsSince1970(1765510513.75);
    EXPECT_EQ(d.toIso8601(), "2025-12-12T03:35:13Z");
    const auto back = Date::fromIso8601(d.toIso8601());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, d.truncatedToWholeSeconds());
}

TEST(Date, Iso8601ParsingTable)
{
    struct Case { const char* text; std::optional<double> unix; };
    // The three accepted rows of 2026 name one instant: 04:35:13 at +01:00 and 02:35:13 at -0100
    // are both 03:35:13 UTC.
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2026-12-12T03:35:13Z", 1797046513},
        {"2026-12-12T04:35:13+01:00", 1797046513},
        {"2026-12-12T02:35:13-0100", 1797046513},
        {"2026-12-12T03:35:13", std::nullopt},
        {"2026-12-12T03:35:13.5Z", std::nullopt},
        {"2026-02-30T00:00:00Z", std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto d = Date::fromIso8601(QString::fromLatin1(c.text));
        ASSERT_EQ(d.has_value(), c.unix.has_value()) << c.text;
        if (d) {
            EXPECT_DOUBLE_EQ(d->secondsSince1970(), *c.unix) << c.text;
        }
    }
}
