#include "AppTestSupport.h"
#include "app/AppDelegate.h"
#include "app/DrovenkelApp.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SidebarView.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

std::string rectText(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

// The program over a preferences file of the test's, as a user starts it; quitting is counted
// instead of ending the test program.
struct PlacedProgram {
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> defaults;
    std::unique_ptr<DrovenkelApp> app;
    int quits = 0;

    void start(const QString& settingsFile)
    {
        defaults = std::make_unique<SettingsStore>(settingsFile);
        ShellEnvironment env;
        env.trayAvailable = [] { return false; };
        env.loginItemPath = dir.filePath(QStringLiteral("autostart/app.drovenkel.Drovenkel.desktop"));
        env.loginItemCommand = {QStringLiteral("/usr/bin/drovenkel"), QStringLiteral("--autostart")};
        env.scheduler.powerRoot = dir.filePath(QStringLiteral("no-power"));
        env.scheduler.thermalRoot = dir.filePath(QStringLiteral("no-thermal"));
        app = std::make_unique<DrovenkelApp>(*defaults, AppServices{}, env);
        app->delegate().terminate = [this] { ++quits; };
        app->start({});
    }
    // Ends as the program ends after its event loop: the shell goes, the window with it.
    void end()
    {
        app.reset();
        defaults.reset();
        settle();
    }
};

// Waits until the window manager has framed the window and left it alone for a moment.
bool framedAndStill(const QWidget& w)
{
    QRect last;
    QElapsedTimer still;
    still.start();
    return QTest::qWaitFor([&] {
        const QRect frame = w.frameGeometry();
        if (frame != last)
            still.restart();
        last = frame;
        return frame != w.geometry() && still.elapsed() >= 400;
    }, 15000);
}

// The version line at the foot of the sidebar: on the screen and shown whole, not cut by the
// window's edge or by the sidebar.
void expectVersionLineWhole(const MainWindow& w, const QRect& screen, const char* when)
{
    const QLabel* version = w.sidebar()->versionLine();
    ASSERT_NE(version, nullptr);
    ASSERT_TRUE(version->isVisible()) << when;
    const QRect global(version->mapToGlobal(QPoint(0, 0)), version->size());
    EXPECT_TRUE(screen.contains(global)) << when << ": the line at " << rectText(global) << ", the screen " << rectText(screen);
    EXPECT_GE(version->height(), version->sizeHint().height()) << when;
    EXPECT_EQ(version->visibleRegion().boundingRect(), version->rect()) << when;
    const QRect inWindow(version->mapTo(&w, QPoint(0, 0)), version->size());
    EXPECT_TRUE(w.rect().contains(inWindow)) << when << ": the line at " << rectText(inWindow) << " in a window of "
                                            << rectText(w.rect());
}

} // namespace

// Runs on a small screen (960 × 640) with a window manager (scripts/with-window-manager). The
// window opens whole on the screen; maximised, its version line shows whole; quit while
// maximised and started again, it comes back maximised.
TEST(PlacementUnderWindowManager, TheWindowFitsASmallScreenAndComesBackMaximised)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server with a window manager";
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings.json"));
    SettingsStore(settings).setBool(QStringLiteral("drovenkel.onboardingComplete"), true);

    PlacedProgram first;
    first.start(settings);
    MainWindow& w = first.app->window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 15000));
    ASSERT_TRUE(framedAndStill(w)) << rectText(w.frameGeometry());
    EXPECT_TRUE(available.contains(w.frameGeometry())) << "the window " << rectText(w.frameGeometry()) << ", the screen "
                                                       << rectText(available);
    expectVersionLineWhole(w, available, "as opened");

    // Maximised by the window manager, asked as any program asks it.
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isMaximized(); }, 15000));
    ASSERT_TRUE(framedAndStill(w));
    // A window manager may put the borders of a maximised window past the screen's edge.
    EXPECT_TRUE(available.contains(w.geometry())) << "maximised " << rectText(w.geometry()) << ", the screen "
                                                  << rectText(available);
    expectVersionLineWhole(w, available, "maximised");

    // Ctrl+Q through the X server; the program ends after its event loop.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.quits > 0; }, 15000));
    first.end();

    PlacedProgram again;
    again.start(settings);
    MainWindow& back = again.app->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&back, 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return back.isMaximized(); }, 15000));
    ASSERT_TRUE(framedAndStill(back));
    EXPECT_TRUE(back.isMaximized());
    EXPECT_TRUE(available.contains(back.geometry())) << rectText(back.geometry());
    expectVersionLineWhole(back, available, "started again");
    again.end();
}
