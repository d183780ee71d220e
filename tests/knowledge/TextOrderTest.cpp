/*
 * Checks that compareTexts gives the sign expected for each pair of texts, and the opposite sign
 * when the pair is swapped.
 */
#include "knowledge/TextOrder.h"

#include <gtest/gtest.h>

using namespace drovenkel;

TEST(TextOrder, PlainScalarOrderOfCanonicalForms)
{
    struct Case {
        QString a;
        QString b;
        int sign;
    };
    const std::vector<Case> cases = {
        {"Zeta", "alpha", -1},                              // capitals first, not locale order
        {"abc", "abcd", -1},
        {QString::fromUtf8("\u00e9"), QString::fromUtf8("e\u0301"), 0}, // precomposed = decomposed
        {QString::fromUtf8("\uFF21"), QString::fromUtf8("\U0001F600"), -1}, // by scalar, not UTF-16 unit
        {"objects[10].a", "objects[2].a", -1},
    };
    for (const auto& c : cases) {
        const int r = compareTexts(c.a, c.b);
        // Reducing the result to 1, 0 or -1 means compareTexts may return numbers of other sizes
        // without failing here.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.toStdString() << " vs " << c.b.toStdString();
        const int back = compareTexts(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}
