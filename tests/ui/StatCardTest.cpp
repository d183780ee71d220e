#include "UiTestSupport.h"
#include "ui/design/AdaptiveGridLayout.h"
#include "ui/design/StatCard.h"

#include <QLabel>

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

// A caption's longest word never gets cut: in a grid too narrow for three cards of a large
// text, cards held at their whole-word width make the grid take fewer, wider columns.
TEST(StatCard, GridOfCardsWidensForALongWordInsteadOfCuttingIt)
{
    QWidget host;
    auto* grid = new AdaptiveGridLayout(190, 10, 10, &host);
    std::vector<StatCard*> cards;
    for (const char* caption : {"Recommendations", "Developer projects", "Duplicate groups"}) {
        auto* card = new StatCard({DKIcon::star, QStringLiteral("4"), QString::fromLatin1(caption), std::nullopt}, [] {});
        QFont big = card->font();
        big.setPixelSize(26); // far beyond the largest text size
        for (auto* label : card->findChildren<QLabel*>())
            label->setFont(big);
        card->setMinimumWidth(card->minimumWidthForWholeWords()); // as the overview does
        grid->addWidget(card);
        cards.push_back(card);
    }
    host.resize(640, 400);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_LT(grid->columnCount(), 3);
    for (StatCard* card : cards) {
        const auto* label = card->findChildren<QLabel*>().at(1);
        ASSERT_EQ(label->text(), card->labelText());
        const QFontMetrics metrics(label->font());
        for (const QString& word : label->text().split(QLatin1Char(' ')))
            EXPECT_LE(metrics.horizontalAdvance(word), label->width()) << word.toStdString();
    }
}
