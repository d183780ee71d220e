/*
 * Plays the stages of a scan by writing them straight into AppState, with no scan running, and
 * reads the sidebar's progress line right after each write without turning the event loop.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SidebarView.h"

#include <QLabel>
#include <QUuid>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

// A scan started from any screen shows its progress under the sidebar, there and then.
TEST(ScanFeedback, TheSidebarShowsTheRunningScanOnEveryScreen)
{
    LanguageScope scope("en");
    StateFixture f;
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    AppState& s = f.make();
    MainWindow w(s);
    s.navigate(NavigationTarget::fromSection(AppSection::settings), NavigationSource::sidebar);
    QLabel* line = w.sidebar()->progressLine();
    ASSERT_NE(line, nullptr);
    // The window is never shown, so isVisible() would be false throughout; isHidden() reads the
    // line's own flag.
    EXPECT_TRUE(line->isHidden());

    s.setActiveScanRunID(QUuid::createUuid());
    s.setScanPhase(ScanPhase::Kind::scanning);
    ScanProgress progress;
    progress.phase = ScanPhase::Kind::scanning;
    progress.filesScanned = 12345;
    progress.bytesScanned = 4'200'000'000;
    s.setScanProgress(progress);
    EXPECT_FALSE(line->isHidden());
    // Commas are taken out first, so a count written as 12,345 matches as well as a plain 12345.
    EXPECT_TRUE(QString(line->text()).remove(QLatin1Char(',')).contains(QStringLiteral("12345"))) << line->text().toStdString();

    s.setScanPhase(ScanPhase::Kind::complete); // published; the tail may still run
    EXPECT_TRUE(line->isHidden());
}
