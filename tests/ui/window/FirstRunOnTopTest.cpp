#include "state/AppStateTestSupport.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

// Runs on an X server with a window manager (scripts/with-window-manager); the offscreen
// platform neither stacks windows nor routes clicks by what is on top.
TEST(FirstRunUnderWindowManager, FlowIsCentredOnTopOfTheMaximisedWindowAndTakesAClick)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server with a window manager";
    StateFixture f;
    AppState& s = f.make();
    MainWindow w(s);
    EXPECT_EQ(w.onboardingSheet(), nullptr); // nothing opens before the window is shown
    w.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.onboardingSheet() && w.onboardingSheet()->isVisible(); }, 5000));
    QDialog* sheet = w.onboardingSheet();
    EXPECT_EQ(sheet->parentWidget(), &w);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; }, 5000));
    QTest::qWait(300); // the window manager settles the maximised window
    // Centred over the window, also after the window manager maximised it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet->frameGeometry().center() - w.frameGeometry().center()).manhattanLength() < 40; }, 3000))
        << "sheet at " << sheet->frameGeometry().center().x() << "," << sheet->frameGeometry().center().y() << ", window centre "
        << w.frameGeometry().center().x() << "," << w.frameGeometry().center().y();

    // A pointer click through the X server reaches whatever is on top at that point.
    auto* view = sheet->findChild<OnboardingView*>();
    ASSERT_NE(view, nullptr);
    QPushButton* forward = view->forwardButton();
    QSignalSpy clicked(forward, &QAbstractButton::clicked);
    const QPoint at = forward->mapToGlobal(forward->rect().center());
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                                 QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}),
              0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() > 0; }, 5000));
    EXPECT_FALSE(s.hasCompletedOnboarding()); // the first step moves on; only the last completes
}
