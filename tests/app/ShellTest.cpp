#include "AppTestSupport.h"
#include "app/AppDelegate.h"
#include "app/AppMenus.h"
#include "ui/files/SearchResultsView.h"
#include "app/DrovenkelApp.h"
#include "app/MenuBarController.h"
#include "app/SessionSignals.h"
#include "ui/shell/MainWindow.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The shell over fake services and an in-memory store, with the tray as the test says and
// terminations counted instead of ending the test program.
struct ShellFixture {
    QTemporaryDir dir;
    SettingsStore defaults{QString()};
    bool tray = true;
    int terminations = 0;
    int alerts = 0;
    AppDelegate::QuitAlertChoice alertChoice = AppDelegate::QuitAlertChoice::ok;
    std::unique_ptr<DrovenkelApp> app;

    DrovenkelApp& make(AppServices services = {})
    {
        ShellEnvironment env;
        env.trayAvailable = [this] { return tray; };
        env.loginItemPath = dir.filePath(QStringLiteral("autostart/app.drovenkel.Drovenkel.desktop"));
        env.loginItemCommand = {QStringLiteral("/usr/bin/drovenkel"), QStringLiteral("--autostart")};
        env.scheduler.powerRoot = dir.filePath(QStringLiteral("no-power"));
        env.scheduler.thermalRoot = dir.filePath(QStringLiteral("no-thermal"));
        env.trayWatchInterval = std::chrono::milliseconds(20);
        app = std::make_unique<DrovenkelApp>(defaults, std::move(services), env);
        app->delegate().terminate = [this] { ++terminations; };
        app->delegate().showQuitAlert = [this](QWidget*) {
            ++alerts;
            return alertChoice;
        };
        return *app;
    }
    ~ShellFixture()
    {
        app.reset();
        settle();
    }
    AppState& state() { return app->state(); }
    void keepAliveOn()
    {
        ScanSchedule s;
        s.isEnabled = true;
        state().setScanSchedule(s);
        state().setMenuBarEnabled(true);
    }
    void closeWindow()
    {
        app->window().close();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST(AppMenus, EnabledStatesFollowTheScanAndTheHistory)
{
    ShellFixture t;
    t.make();
    AppMenus& menus = t.app->menus();
    MainWindow& window = t.app->window();
    EXPECT_TRUE(menus.analyzeNow()->isEnabled());
    EXPECT_FALSE(menus.cancelScan()->isEnabled());
    EXPECT_FALSE(window.backAction()->isEnabled());
    EXPECT_FALSE(window.forwardAction()->isEnabled());
    // The menus reach back, forward and help through the window's own actions.
    EXPECT_TRUE(menus.navigationMenu()->actions().contains(window.backAction()));
    EXPECT_TRUE(menus.navigationMenu()->actions().contains(window.forwardAction()));
    EXPECT_TRUE(menus.helpMenu()->actions().contains(window.helpAction()));

    t.state().setScanPhase(ScanPhase::Kind::scanning);
    EXPECT_FALSE(menus.analyzeNow()->isEnabled());
    EXPECT_TRUE(menus.cancelScan()->isEnabled());
    t.state().setScanPhase(ScanPhase::Kind::complete);
    EXPECT_TRUE(menus.analyzeNow()->isEnabled());
    EXPECT_FALSE(menus.cancelScan()->isEnabled());

    // The file search twice: one history entry.
    menus.fileSearch()->trigger();
    EXPECT_EQ(t.state().navigation().current().target.appSection(), AppSection::search);
    const size_t back = t.state().navigation().backStack().size();
    EXPECT_EQ(back, 1u);
    // Ctrl+F on the search screen with the cursor elsewhere brings it back to the quick search.
    t.state().setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/home")));
    t.state().setLastScanDate(Date::now());
    for (int i = 0; i < 20 && !window.findChild<SearchResultsView*>(); ++i)
        QCoreApplication::processEvents();
    auto* search = window.findChild<SearchResultsView*>();
    ASSERT_NE(search, nullptr);
    window.setFocus();
    menus.fileSearch()->trigger();
    EXPECT_EQ(t.state().navigation().backStack().size(), back);
    EXPECT_EQ(window.focusWidget(), static_cast<QWidget*>(search->quickField()));
    EXPECT_EQ(menus.fileSearch()->shortcut(), QKeySequence(QKeySequence::Find));
    EXPECT_TRUE(window.backAction()->isEnabled());
    window.backAction()->trigger();
    EXPECT_TRUE(window.forwardAction()->isEnabled());

    // No self-update here, and no command that opens a second window.
    QStringList titles;
    for (QMenu* menu : {menus.fileMenu(), menus.editMenu(), menus.navigationMenu(), menus.analyzeMenu(), menus.helpMenu()})
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                titles << a->text();
    EXPECT_EQ(titles.size(), 15) << titles.join(QLatin1Char('|')).toStdString();

    // Ctrl+, opens the settings.
    EXPECT_EQ(menus.settings()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menus.settings()->trigger();
    EXPECT_EQ(t.state().navigation().current().target.appSection(), AppSection::settings);
}

TEST(AppMenus, TitlesFollowTheChosenLanguage)
{
    ShellFixture t;
    t.make();
    AppMenus& menus = t.app->menus();
    t.state().setLanguageCode(QStringLiteral("de"));
    EXPECT_EQ(menus.analyzeMenu()->title(), QStringLiteral("Analyse"));
    EXPECT_EQ(menus.fileSearch()->text(), QStringLiteral("Dateisuche"));
    EXPECT_EQ(menus.cancelScan()->text(), QStringLiteral("Abbrechen"));
    t.state().setLanguageCode(QStringLiteral("en"));
    EXPECT_EQ(menus.analyzeMenu()->title(), QStringLiteral("Analysis"));
    EXPECT_EQ(menus.fileSearch()->text(), QStringLiteral("File search"));
    EXPECT_EQ(menus.cancelScan()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(menus.quit()->text(), QStringLiteral("Quit"));
    t.state().setLanguageCode(QString());
}

// The Navigation menu names each hub with the Alt+digit key the sidebar answers to, in the
// window's language, and goes there; the keys keep working (the menu does not take them over).
TEST(AppMenus, TheNavigationMenuListsTheHubsWithTheirKeys)
{
    ShellFixture t;
    t.defaults.setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    t.make();
    AppMenus& menus = t.app->menus();
    struct Case {
        const char* language;
        QStringList texts;
    };
    const Case cases[] = {
        {"en", {"Overview\tAlt+1", "Storage\tAlt+2", "Files\tAlt+3", "Apps\tAlt+4", "Development\tAlt+5",
                "System && devices\tAlt+6", "Settings\tAlt+7"}},
        {"de", {"Übersicht\tAlt+1", "Speicher\tAlt+2", "Dateien\tAlt+3", "Apps\tAlt+4", "Entwicklung\tAlt+5",
                "System && Geräte\tAlt+6", "Einstellungen\tAlt+7"}},
    };
    for (const Case& c : cases) {
        t.state().setLanguageCode(QString::fromLatin1(c.language));
        QStringList texts;
        for (QAction* hub : menus.hubActions()) {
            EXPECT_TRUE(menus.navigationMenu()->actions().contains(hub));
            texts << hub->text();
        }
        EXPECT_EQ(texts, c.texts) << c.language;
    }
    const std::vector<AppSection> roots{AppSection::overview,  AppSection::analyze,           AppSection::search,  AppSection::appsDashboard,
                                        AppSection::developer, AppSection::systemMaintenance, AppSection::settings};
    ASSERT_EQ(menus.hubActions().size(), roots.size());
    for (size_t i = roots.size(); i-- > 0;) {
        menus.hubActions()[i]->trigger();
        EXPECT_EQ(t.state().navigation().current().target.appSection(), roots[i]) << i;
    }

    MainWindow& window = t.app->window();
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(t.state().navigation().current().target.appSection(), AppSection::search);
    t.state().setLanguageCode(QString());
}

TEST(AppDelegate, QuitUnderKeepAliveClosesTheWindowAfterTheAlert)
{
    ShellFixture t;
    t.make();
    t.app->start({});
    t.keepAliveOn();
    ASSERT_TRUE(t.app->keepAlive());
    t.alertChoice = AppDelegate::QuitAlertChoice::dismissForever;

    EXPECT_EQ(t.app->delegate().requestQuit(), AppDelegate::QuitAnswer::cancel);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(t.alerts, 1);
    EXPECT_FALSE(t.state().agentQuitAlertEnabled()); // "don't show again" is stored
    EXPECT_FALSE(t.app->window().isVisible());
    EXPECT_EQ(t.terminations, 0); // the program stays in the tray

    // Opened from the tray and quit again: no alert any more, still no termination.
    t.app->openMainWindow();
    EXPECT_EQ(t.app->delegate().requestQuit(), AppDelegate::QuitAnswer::cancel);
    EXPECT_EQ(t.alerts, 1);
    EXPECT_EQ(t.terminations, 0);

    // The tray's quit ends it, without an alert.
    t.app->menuBar().perform(MenuBarMenu::Action::quit);
    EXPECT_EQ(t.terminations, 1);
    EXPECT_EQ(t.alerts, 1);
    EXPECT_TRUE(t.app->delegate().isExplicitQuit());
}

TEST(AppDelegate, KeepAliveNeedsScheduleTrayItemAndATray)
{
    struct Case {
        const char* name;
        bool schedule, menuBar, tray, keepAlive;
    };
    for (const Case& c : std::vector<Case>{{"all on", true, true, true, true},
                                           {"no schedule", false, true, true, false},
                                           {"no tray item", true, false, true, false},
                                           {"desktop without tray", true, true, false, false}}) {
        ShellFixture t;
        t.tray = c.tray;
        t.make();
        t.app->start({});
        ScanSchedule s;
        s.isEnabled = c.schedule;
        t.state().setScanSchedule(s);
        t.state().setMenuBarEnabled(c.menuBar);
        EXPECT_EQ(t.app->keepAlive(), c.keepAlive) << c.name;
        // Closing the window ends the program exactly when nothing keeps it alive.
        t.closeWindow();
        EXPECT_EQ(t.terminations, c.keepAlive ? 0 : 1) << c.name;
        // A quit from the window's menu likewise, without an alert when it ends.
        t.app->openMainWindow();
        t.app->delegate().requestQuit();
        EXPECT_EQ(t.terminations, c.keepAlive ? 0 : 2) << c.name;
        EXPECT_EQ(t.alerts, c.keepAlive ? 1 : 0) << c.name;
    }
}

TEST(AppDelegate, SessionEndQuitsAtOnceUnderKeepAlive)
{
    ShellFixture t;
    t.make();
    t.app->start({});
    t.keepAliveOn();
    ASSERT_TRUE(t.app->keepAlive());
    SessionSignals signals;
    ASSERT_TRUE(signals.isActive());
    QObject::connect(&signals, &SessionSignals::sessionEnding, &t.app->delegate(), &AppDelegate::endSession);
    ::raise(SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return t.terminations > 0; }, 5000));
    EXPECT_EQ(t.alerts, 0);
    EXPECT_TRUE(t.app->window().isVisible()); // no detour through the window
}

TEST(DrovenkelApp, OnlyALoginStartWithTheTrayItemStartsInTheTray)
{
    struct Case {
        const char* name;
        bool autostart, menuBar, tray, window;
    };
    for (const Case& c : std::vector<Case>{{"login start", true, true, true, false},
                                           {"login start without tray item", true, false, true, true},
                                           {"login start without a tray", true, true, false, true},
                                           {"started by hand", false, true, true, true}}) {
        ShellFixture t;
        t.tray = c.tray;
        t.defaults.setBool(QStringLiteral("drovenkel.menuBar"), c.menuBar);
        t.make();
        LaunchOptions options;
        options.autostart = c.autostart;
        t.app->start(options);
        EXPECT_EQ(t.app->window().isVisible(), c.window) << c.name;
        // A later start asks for the window: it comes, whatever the first start was.
        t.app->activate({true, std::nullopt});
        EXPECT_TRUE(t.app->window().isVisible()) << c.name;
    }
}

TEST(DrovenkelApp, WindowMeasuresAndStartTaskOnce)
{
    int restores = 0;
    AppServices services;
    services.loadCleanupRecords = [&] {
        ++restores;
        return std::vector<CleanupRecord>{};
    };
    ShellFixture t;
    t.make(services);
    QSignalSpy loaded(t.app.get(), &DrovenkelApp::persistedDataLoaded);
    t.app->start({});
    ASSERT_TRUE(waitUntil([&] { return loaded.size() == 1; }));
    // The size asked for where the screen holds it; on a smaller screen (the offscreen one is
    // narrower) as much of it as fits, the minimum too.
    const MainWindow& w = t.app->window();
    const QRect available = w.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(w.geometry()));
    EXPECT_LE(w.width(), MainWindow::kDefaultSize.width());
    EXPECT_EQ(w.height(), MainWindow::kDefaultSize.height()) << "the screen is tall enough";
    EXPECT_EQ(w.minimumSize().height(), MainWindow::kMinimumSize.height());
    EXPECT_LE(w.minimumSize().width(), available.width());
    const QRect placed = w.geometry();
    // Closing and opening the window again loads nothing again, and it comes back where it was.
    t.keepAliveOn();
    t.closeWindow();
    t.app->openMainWindow();
    settle();
    EXPECT_EQ(loaded.size(), 1);
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(w.geometry(), placed);
}

// Hidden in the tray, the program is reachable only through it: when the tray goes away, the
// window comes back.
TEST(DrovenkelApp, TheWindowComesBackWhenTheTrayGoesAway)
{
    for (const bool startedInTray : {true, false}) {
        ShellFixture t;
        t.defaults.setBool(QStringLiteral("drovenkel.menuBar"), true);
        t.make();
        LaunchOptions options;
        options.autostart = startedInTray;
        t.app->start(options);
        if (!startedInTray) {
            t.keepAliveOn();
            t.closeWindow();
        }
        ASSERT_FALSE(t.app->window().isVisible()) << startedInTray;
        ASSERT_EQ(t.terminations, 0) << startedInTray;
        t.tray = false;
        EXPECT_TRUE(waitUntil([&] { return t.app->window().isVisible(); }, 5000)) << startedInTray;
    }
}
