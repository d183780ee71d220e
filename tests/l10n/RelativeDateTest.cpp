/*
 * Runs a table of offsets from one fixed instant through L10n::relativeDateTime, in German and
 * English, then feeds it a NaN date and an enormous one. Both dates are passed in, so the results
 * do not depend on the real clock.
 */
#include "l10n/RelativeDate.h"

#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;

TEST(RelativeDate, LargestUnitRoundedDownWithSingularAndPluralBothWays)
{
    const QLocale de(QStringLiteral("de_DE"));
    const QLocale en(QStringLiteral("en_GB"));
    const Date now = Date::fromSecondsSince1970(1765450800);
    struct Case {
        double seconds; // date minus now
        const char* de;
        const char* en;
    };
    // The rows sit on both sides of unit changes: 6 days and 86399 seconds is one second short of
    // a week and stays "6 days", 29 days gives 29 / 7 = 4 weeks, 30 days becomes a month.
    const std::vector<Case> cases{
        {0, "jetzt", "now"},
        {-0.4, "jetzt", "now"},
        {-1, "vor 1 Sekunde", "1 second ago"},
        {-59, "vor 59 Sekunden", "59 seconds ago"},
        {-60, "vor 1 Minute", "1 minute ago"},
        {-5 * 60 - 59, "vor 5 Minuten", "5 minutes ago"},
        {2 * 3600 + 1, "in 2 Stunden", "in 2 hours"},
        {86400, "in 1 Tag", "in 1 day"},
        {-2 * 86400, "vor 2 Tagen", "2 days ago"},
        {-6 * 86400 - 86399, "vor 6 Tagen", "6 days ago"},
        {7 * 86400, "in 1 Woche", "in 1 week"},
        {-29 * 86400, "vor 4 Wochen", "4 weeks ago"},
        {-30 * 86400, "vor 1 Monat", "1 month ago"},
        {100 * 86400, "in 3 Monaten", "in 3 months"},
        {-365 * 86400, "vor 1 Jahr", "1 year ago"},
        {3 * 365 * 86400 + 5, "in 3 Jahren", "in 3 years"},
    };
    for (const Case& c : cases) {
        const Date d = now.addingSeconds(c.seconds);
        EXPECT_EQ(L10n::relativeDateTime(d, now, de), QString::fromUtf8(c.de)) << c.seconds;
        EXPECT_EQ(L10n::relativeDateTime(d, now, en), QString::fromUtf8(c.en)) << c.seconds;
    }
    // Nonsense in, no crash and no nonsense out.
    EXPECT_EQ(L10n::relativeDateTime(Date(std::numeric_limits<double>::quiet_NaN()), now, en), QStringLiteral("now"));
    // 1e300 seconds exceeds any 64-bit count, so the expected number is the largest signed 64-bit
    // value.
    EXPECT_EQ(L10n::relativeDateTime(Date(1e300), now, en), QStringLiteral("in 9223372036854775807 years"));
}
