#pragma once

#include "app/BackgroundScanScheduler.h"
#include "app/CommandLine.h"
#include "state/AppServices.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace drovenkel {

class AppDelegate;
class AppMenus;
class AppState;
class LoginItemManager;
class MainWindow;
class MenuBarController;
class SettingsStore;

// What the shell takes from the system, replaceable in tests.
struct ShellEnvironment {
    std::function<bool()> trayAvailable;              // default: the desktop's tray
    QString loginItemPath;                            // default: the user's autostart folder
    QStringList loginItemCommand;                     // default: this program with --autostart
    BackgroundScanScheduler::Environment scheduler;   // its window check is the shell's own
    // How often a hidden window looks whether the tray is still there.
    std::chrono::milliseconds trayWatchInterval{2000};
};

// The desktop program: the one state, the main window with its menus, the application
// delegate, the tray item, the background scheduler and the login item, wired together.
// The window is created once and shown or hidden; it is never built again.
class DrovenkelApp : public QObject {
    Q_OBJECT
public:
    DrovenkelApp(SettingsStore& defaults, AppServices services, ShellEnvironment environment = {},
                 QObject* parent = nullptr);
    ~DrovenkelApp() override;

    // Wires the shell to the state, puts up the tray item, shows the window (a login-item
    // start with the tray item on stays in the tray), loads what was persisted and then scans
    // the folder of the command line.
    void start(const LaunchOptions& options);
    // A later start of the program asks for the window, and maybe a scan.
    void activate(const ActivationRequest& request);
    void openMainWindow();

    // The program runs on without its window: scheduled scans and the tray item are on, and the
    // desktop has a tray.
    bool keepAlive() const;
    // Whether the main window is visible and the program is the active one.
    bool isWindowActive() const;

    AppState& state() const { return *m_state; }
    MainWindow& window() const { return *m_window; }
    AppDelegate& delegate() const { return *m_delegate; }
    AppMenus& menus() const { return *m_menus; }
    MenuBarController& menuBar() const { return *m_menuBar; }
    BackgroundScanScheduler& scheduler() const { return *m_scheduler; }
    LoginItemManager& loginItems() const { return *m_loginItems; }

Q_SIGNALS:
    // The persisted lists and the previous results are loaded (or there were none).
    void persistedDataLoaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // While the window is hidden, the tray item is the only way back: when the tray goes
    // away (its panel was removed or crashed), the window comes back.
    void watchTray();
    void checkTray();
    void loadPersisted(std::function<void()> then);
    void wire();
    void applyMenuBarPreference();

    ShellEnvironment m_env;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<MenuBarController> m_menuBar;
    std::unique_ptr<BackgroundScanScheduler> m_scheduler;
    std::unique_ptr<LoginItemManager> m_loginItems;
    std::unique_ptr<MainWindow> m_window;
    QTimer* m_trayWatch = nullptr;
    std::unique_ptr<AppMenus> m_menus;
    bool m_loaded = false;
};

} // namespace drovenkel
