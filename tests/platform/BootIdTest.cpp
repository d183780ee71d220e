#include "platform/BootId.h"

#include <gtest/gtest.h>

using namespace drovenkel;

// The kernel's boot id reads as it is written (a UUID and its line break); anything else is no
// id, so that a mount id is never taken for one noted in this boot.
TEST(BootId, OnlyAUuidIsABootsId)
{
    const struct {
        const char* what;
        QByteArray text;
        std::optional<QString> id;
    } cases[] = {
        {"as the kernel writes it", "105287e3-e38b-453a-890b-8f2fff6e47d2\n",
         QStringLiteral("105287e3-e38b-453a-890b-8f2fff6e47d2")},
        {"in capitals", "105287E3-E38B-453A-890B-8F2FFF6E47D2", QStringLiteral("105287e3-e38b-453a-890b-8f2fff6e47d2")},
        {"empty", "", std::nullopt},
        {"cut short", "105287e3-e38b-453a-890b", std::nullopt},
        {"not hexadecimal", "105287e3-e38b-453a-890b-8f2fff6e47zz\n", std::nullopt},
        {"two ids", "105287e3-e38b-453a-890b-8f2fff6e47d2 105287e3-e38b-453a-890b-8f2fff6e47d2", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BootId::fromText(c.text), c.id) << c.what;
    // Read once and the same for the whole run.
    EXPECT_EQ(BootId::current(), BootId::current());
}
