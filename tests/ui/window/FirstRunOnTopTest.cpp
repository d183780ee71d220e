#include "state/AppStateTestSupport.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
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
    // The bounds are generous: on a busy machine the window manager can take seconds to map,
    // maximise and activate; a sound run passes them at once.
    constexpr int settleMs = 15000;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, settleMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.onboardingSheet() && w.onboardingSheet()->isVisible(); }, settleMs));
    QDialog* sheet = w.onboardingSheet();
    EXPECT_EQ(sheet->parentWidget(), &w);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, settleMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; }, settleMs));
    // Centred over the window, also after the window manager maximised it; both stay put for a
    // moment before the click, so it lands where the button is.
    QRect lastWindow, lastSheet;
    QElapsedTimer unchanged;
    unchanged.start();
    const bool settled = QTest::qWaitFor([&] {
        const QRect window = w.frameGeometry(), placed = sheet->frameGeometry();
        if (window != lastWindow || placed != lastSheet)
            unchanged.restart();
        lastWindow = window;
        lastSheet = placed;
        return unchanged.elapsed() >= 300 && (placed.center() - window.center()).manhattanLength() < 40;
    }, settleMs);
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
    };
    ASSERT_TRUE(settled) << "sheet " << text(sheet->frameGeometry()) << ", window " << text(w.frameGeometry());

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
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() > 0; }, settleMs));
    EXPECT_FALSE(s.hasCompletedOnboarding()); // the first step moves on; only the last completes
}
