/*
 * Checks that the window shows a real explanation where one is asked for and makes no claims where
 * a section has no screen. The first test opens the map in a MainWindow, has one entry explained
 * through a replaced lookup, and closes the sheet with Escape. The second collects the label texts
 * of the widget from makePendingScreen in both languages and searches them for words that must not
 * appear.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/SharedViews.h"
#include "ui/shared/MapExplanation.h"
#include "ui/map/MapScreens.h"
#include "ui/map/TreemapView.h"
#include "ui/shared/KnowledgeObjectSheet.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/shell/StandIns.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

TEST(HonestPlaceholders, TheMapsExplainOpensTheExplanationSheetOverTheWindow)
{
    StateFixture fx;
    AppState& state = fx.make();
    MapScreens::fixture(state);
    MainWindow window(state);
    window.resize(1100, 700);
    window.show();
    state.navigate(NavigationTarget::fromSection(AppSection::analyze), NavigationSource::sidebar);
    QCoreApplication::processEvents();
    auto* map = window.findChild<TreemapView*>();
    ASSERT_NE(map, nullptr);

    KnowledgeObject object;
    object.id = QStringLiteral("npm.cache");
    object.displayName = QStringLiteral("npm cache");
    object.whatIsIt = QStringLiteral("Downloaded packages kept for the next install.");
    // This lookup replies before it returns, within the explain() call, so it can be cleared right
    // after that call.
    ExplanationLookup::setLookup([object](const QString&, ExplanationLookup::Reply reply) { reply(object); });
    map->explain(QStringLiteral("npm.cache"));
    ExplanationLookup::setLookup({});
    QCoreApplication::processEvents();

    const auto sheets = window.findChildren<KnowledgeObjectSheet*>();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_TRUE(sheets.front()->isVisible());
    EXPECT_EQ(sheets.front()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheets.front()->presentation().displayName, QStringLiteral("npm cache"));
    EXPECT_TRUE(window.findChildren<QMessageBox*>().isEmpty());
    QTest::keyClick(sheets.front(), Qt::Key_Escape);
    EXPECT_FALSE(sheets.front()->isVisible());
}

TEST(HonestPlaceholders, ASectionWithoutAScreenClaimsNothingAboutTheOthers)
{
    for (const char* language : {"de", "en"}) {
        LanguageScope scope(language);
        // Made without a parent, so the unique_ptr is its only owner and deletes it at the end of
        // each round.
        std::unique_ptr<QWidget> pending(makePendingScreen(AppSection::junk, nullptr));
        QStringList texts;
        for (const QLabel* label : pending->findChildren<QLabel*>())
            texts << label->text();
        const QString all = texts.join(QLatin1Char(' '));
        EXPECT_FALSE(all.contains(QStringLiteral("bereit"))) << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("ready"))) << all.toStdString();
        // The bare key on screen would mean that its translation is missing.
        EXPECT_FALSE(all.contains(QStringLiteral("screen.pending"))) << all.toStdString();
    }
}
