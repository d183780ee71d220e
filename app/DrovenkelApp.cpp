/*
 * Builds the program's parts around one shared state and connects them: window, menus, tray item,
 * scheduler, login item and the delegate that answers quits. The constructor creates them; start()
 * wires them, opens the window or stays in the tray, loads the persisted data and only then scans
 * a folder given at the start. Closing the window hides it, after which the delegate ends the
 * program or keeps it running by the keep-alive rule answered here. While the window is hidden, a
 * timer checks that the tray still exists, since without it there would be no way back.
 */
#include "app/DrovenkelApp.h"

#include "platform/PathNormalization.h"

#include "app/AppDelegate.h"
#include "app/AppMenus.h"
#include "app/LoginItemManager.h"
#include "app/MenuBarController.h"
#include "platform/PathNormalization.h"
#include "state/AppState.h"
#include "state/ScanCacheRestorer.h"
#include "ui/design/Design.h"
#include "ui/design/FolderChooser.h"
#include "ui/shell/MainWindow.h"
#include "ui/shared/SystemTray.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

namespace drovenkel {

DrovenkelApp::DrovenkelApp(SettingsStore& defaults, AppServices services, ShellEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment))
{
    // Defaults fill only what the caller left empty, so replacements passed in are kept.
    if (!m_env.trayAvailable)
        m_env.trayAvailable = [] { return SystemTray::isAvailable(); };
    if (m_env.loginItemPath.isEmpty())
        m_env.loginItemPath = LoginItemManager::defaultEntryPath();
    if (m_env.loginItemCommand.isEmpty())
        m_env.loginItemCommand = LoginItemManager::defaultCommand();
    auto schedulerEnv = m_env.scheduler;
    // Set in every case, even over a check the caller supplied, because only this object knows its
    // window.
    schedulerEnv.windowActive = [this] { return isWindowActive(); };

    // Created first, because the window and the menus are built on a reference to it. The menus in
    // turn need the window, whose menu bar they fill.
    m_state = std::make_unique<AppState>(defaults, std::move(services));
    m_delegate = std::make_unique<AppDelegate>();
    m_menuBar = std::make_unique<MenuBarController>();
    m_menuBar->trayAvailable = m_env.trayAvailable;
    m_scheduler = std::make_unique<BackgroundScanScheduler>(schedulerEnv);
    m_loginItems = std::make_unique<LoginItemManager>(m_env.loginItemPath, m_env.loginItemCommand);
    m_window = std::make_unique<MainWindow>(*m_state);
    m_window->installEventFilter(this);
    m_menus = std::make_unique<AppMenus>(*m_window, *m_state);
    m_menus->quitAction = [this] { m_delegate->requestQuit(); };
    // Closing the window is answered by the delegate, never by Qt's own rule.
    QApplication::setQuitOnLastWindowClosed(false);
}

DrovenkelApp::~DrovenkelApp()
{
    // The filter uses the window and the delegate, so it goes before the members are destroyed and
    // a late close event cannot reach it.
    if (m_window)
        m_window->removeEventFilter(this);
}

void DrovenkelApp::start(const LaunchOptions& options)
{
    // Comes before the tray item is installed and the window opens, so that their actions already
    // have targets.
    wire();
    connect(m_state.get(), &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::menuBarEnabled)
            applyMenuBarPreference();
    });
    applyMenuBarPreference();
    // All three must hold. A login start without a tray opens the window, or the program would run
    // with nothing to reach it by.
    const bool inTray = options.autostart && m_state->menuBarEnabled() && m_env.trayAvailable();
    if (!inTray)
        openMainWindow();
    else
        watchTray();
    // The folder is copied into the callback, which may run after `options` is gone.
    loadPersisted([this, folder = options.folder] {
        if (folder)
            m_state->chooseFolderAndScan(fileUrlFromNativePath(*folder));
    });
}

void DrovenkelApp::wire()
{
    m_delegate->appState = m_state.get();
    m_delegate->mainWindow = m_window.get();
    m_delegate->keepAliveCheck = [this] { return keepAlive(); };
    m_menuBar->appState = m_state.get();
    m_menuBar->openWindowAction = [this] { openMainWindow(); };
    m_menuBar->quitAction = [this] { m_delegate->quitExplicitly(); };
    m_menuBar->chooseFolderAndScan = [this] { FolderChooser::chooseFolderAndScan(*m_state, m_window.get()); };
    m_scheduler->setAppState(m_state.get());
    // Needed for the first aim: setAppState() only listens for later changes of the schedule.
    m_scheduler->schedule();
    // The entry on disk is the truth; mirroring it changes nothing on disk.
    m_loginItems->attach(*m_state);
}

void DrovenkelApp::loadPersisted(std::function<void()> then)
{
    // Once per process: the window only hides and shows, so live results are never
    // replaced by older ones from the cache.
    if (m_loaded) {
        // A repeated call goes straight on, without announcing the loaded data a second time.
        if (then)
            then();
        return;
    }
    m_loaded = true;
    auto finish = [this, then = std::move(then)] {
        Q_EMIT persistedDataLoaded();
        if (then)
            then();
    };
    m_state->loadPersistedData([this, finish] {
        // A scan begun or finished while the data was loading is newer than the cache, so the
        // restore is left out.
        if (m_state->hasScanResult() || m_state->isScanning())
            return finish();
        restoreScanCacheAtStartup(*m_state, finish);
    });
}

void DrovenkelApp::applyMenuBarPreference()
{
    m_menuBar->appState = m_state.get();
    if (m_state->menuBarEnabled())
        m_menuBar->install();
    else
        m_menuBar->uninstall();
}

void DrovenkelApp::activate(const ActivationRequest& request)
{
    // A folder opens the window even if the request did not ask for it, so the scan it starts can
    // be seen.
    if (request.showWindow || request.folder)
        openMainWindow();
    if (request.folder)
        m_state->chooseFolderAndScan(fileUrlFromNativePath(*request.folder));
}

void DrovenkelApp::openMainWindow()
{
    m_window->restorePlacement(); // once, before it is first shown
    m_window->show();
    if (m_window->isMinimized())
        m_window->showNormal();
    // Platforms without a window manager (offscreen, minimal) have nothing to raise and say so
    // on stderr.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    m_window->raise();
    m_window->activateWindow();
}

void DrovenkelApp::watchTray()
{
    // The timer is made once and used again for each later watch; starting it while it runs only
    // begins its interval anew.
    if (!m_trayWatch) {
        m_trayWatch = new QTimer(this);
        m_trayWatch->setInterval(m_env.trayWatchInterval);
        connect(m_trayWatch, &QTimer::timeout, this, &DrovenkelApp::checkTray);
    }
    m_trayWatch->start();
}

void DrovenkelApp::checkTray()
{
    // A visible window needs no watch. The next close starts it again.
    if (m_window->isVisible()) {
        m_trayWatch->stop();
        return;
    }
    if (!m_env.trayAvailable()) {
        m_trayWatch->stop();
        openMainWindow();
    }
}

bool DrovenkelApp::keepAlive() const
{
    // Asked afresh at each call, because the tray can vanish and the user can change both settings
    // while the program runs.
    return m_state->scanSchedule().isEnabled && m_state->menuBarEnabled() && m_env.trayAvailable();
}

bool DrovenkelApp::isWindowActive() const
{
    return m_window && m_window->isVisible() && !m_window->isMinimized()
        && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool DrovenkelApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window.get() && event->type() == QEvent::Close) {
        // Decided after the event, when the window is really gone.
        QTimer::singleShot(0, this, [this] {
            // A close that was refused leaves the window visible, and then nothing happens. The
            // watch starts even if the delegate has just ended the program, as the default quit is
            // only queued.
            if (!m_window->isVisible()) {
                m_delegate->mainWindowClosed();
                watchTray();
            }
        });
    }
    // The close event is passed on and not consumed, so the window still handles it itself.
    return QObject::eventFilter(watched, event);
}

} // namespace drovenkel
