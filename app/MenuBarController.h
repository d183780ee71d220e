#pragma once

#include "app/MenuBarMenu.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace drovenkel {

class AppState;

// The tray item: the emblem (circular arrows while a scan runs), the free space in its tool
// tip, and a menu built afresh each time it opens. Installed only where the desktop has a
// tray; installing twice keeps one item, removing twice is harmless.
class MenuBarController : public QObject {
    Q_OBJECT
public:
    explicit MenuBarController(QObject* parent = nullptr);
    ~MenuBarController() override;

    QPointer<AppState> appState;
    std::function<void()> openWindowAction;
    std::function<void()> quitAction;
    // Opens the folder panel over the window and scans the chosen folder.
    std::function<void()> chooseFolderAndScan;
    std::function<bool()> trayAvailable;

    void install();
    void uninstall();
    bool isInstalled() const { return m_item != nullptr; }
    void updateStatusItem();

    // Fills `menu` with the current items; their actions run `perform`.
    void rebuildMenu(QMenu& menu);
    void perform(MenuBarMenu::Action action);

    void openMainWindow();
    void quit();

private:
    std::unique_ptr<QSystemTrayIcon> m_item;
    std::unique_ptr<QMenu> m_menu;
    QMetaObject::Connection m_observation;
};

} // namespace drovenkel
