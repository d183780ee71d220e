#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/SharedViews.h"
#include "ui/map/MapExplanation.h"
#include "ui/overview/KnowledgeObjectSheet.h"
#include "ui/shell/ScreenRegistry.h"
#include "ui/shell/StandIns.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

TEST(HonestPlaceholders, TheMapsExplainOpensTheExplanationSheetOverTheWindow)
{
    ScreenRegistry::registerBuiltScreens();
    StateFixture fx;
    AppState& state = fx.make();
    QWidget window;
    auto* button = new QWidget(&window);
    window.show();
    KnowledgeObject object;
    object.id = QStringLiteral("npm.cache");
    object.displayName = QStringLiteral("npm cache");
    object.whatIsIt = QStringLiteral("Downloaded packages kept for the next install.");
    MapExplanation::present(state, object, button);
    QCoreApplication::processEvents();
    const auto sheets = window.findChildren<KnowledgeObjectSheet*>();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_TRUE(sheets.front()->isVisible());
    EXPECT_EQ(sheets.front()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheets.front()->presentation().displayName, QStringLiteral("npm cache"));
    EXPECT_TRUE(window.findChildren<QMessageBox*>().isEmpty());
    QTest::keyClick(sheets.front(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.findChildren<KnowledgeObjectSheet*>().isEmpty() || !sheets.front()->isVisible());
}

TEST(HonestPlaceholders, ASectionWithoutAScreenClaimsNothingAboutTheOthers)
{
    for (const char* language : {"de", "en"}) {
        LanguageScope scope(language);
        std::unique_ptr<QWidget> pending(makePendingScreen(AppSection::junk, nullptr));
        QStringList texts;
        for (const QLabel* label : pending->findChildren<QLabel*>())
            texts << label->text();
        const QString all = texts.join(QLatin1Char(' '));
        EXPECT_FALSE(all.contains(QStringLiteral("bereit"))) << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("ready"))) << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("screen.pending"))) << all.toStdString();
    }
}
