#include "UiTestSupport.h"
#include "ui/design/StatCard.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;

TEST(StatCard, WithAnActionItIsAButtonWithoutOneAPlainTile)
{
    int pressed = 0;
    StatCard button({DKIcon::apps, QStringLiteral("148"), QStringLiteral("Installierte Apps"), QStringLiteral("3 neu")},
                    [&pressed] { ++pressed; });
    button.show();
    EXPECT_TRUE(button.isActionable());
    EXPECT_EQ(button.focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Installierte Apps, 148, 3 neu"));
    QTest::mouseClick(&button, Qt::LeftButton);
    button.setFocus();
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(pressed, 2);

    StatCard tile({DKIcon::globe, QStringLiteral("2"), QStringLiteral("Laufende Browser"), std::nullopt});
    tile.show();
    EXPECT_FALSE(tile.isActionable());
    EXPECT_EQ(tile.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(tile.detailText().isEmpty());
    QTest::mouseClick(&tile, Qt::LeftButton); // nothing to run, nothing breaks
    EXPECT_GE(tile.sizeHint().height(), 82);
}
