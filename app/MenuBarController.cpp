/*
 * Keeps a tray item in step with the application state. Installing creates the menu and the icon
 * and subscribes to the state; relevant changes then refresh icon and tool tip, while the menu is
 * filled only as it opens. MenuBarMenu decides what to show as plain values, and a chosen entry
 * comes back as an action that is passed to the state or to the owner's callbacks. The state must
 * be set before installing, because the subscription is made only there; the window, folder and
 * quit callbacks are looked up when used.
 */
#include "app/MenuBarController.h"

#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/Emblem.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/shared/SystemTray.h"

#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace drovenkel {

namespace {

QIcon trayIcon(bool scanning)
{
    // Trays are mostly dark panels; a dark desktop certainly has one.
    const QColor ink = Design::isDark() ? QColor(Qt::white) : QColor(0x30, 0x30, 0x30);
    QIcon icon;
    // One pixmap per size lets the icon offer a close match for the panel's height instead of one
    // scaled picture.
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        if (scanning) {
            const QString path = IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("arrow.triangle.2.circlepath"));
            icon.addPixmap(Icons::pixmap(path, QSize(size, size), ink));
        } else {
            icon.addPixmap(QPixmap::fromImage(Emblem::trayIcon(size, ink)));
        }
    }
    return icon;
}

} // namespace

MenuBarController::MenuBarController(QObject* parent) : QObject(parent)
{
    trayAvailable = [] { return SystemTray::isAvailable(); };
}

MenuBarController::~MenuBarController() = default;

void MenuBarController::install()
{
    if (m_item || !trayAvailable || !trayAvailable())
        return;
    m_menu = std::make_unique<QMenu>();
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { rebuildMenu(*m_menu); });
    m_item = std::make_unique<QSystemTrayIcon>();
    m_item->setContextMenu(m_menu.get());
    // A click on the item itself brings the window, as the tray's own convention has it.
    connect(m_item.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            openMainWindow();
    });
    // The icon is set before show(), since Qt warns about a visible tray item without one.
    updateStatusItem();
    m_item->show();
    if (appState)
        m_observation = connect(appState, &AppState::changed, this, [this](AppState::Field f) {
            using F = AppState::Field;
            // Values that appear only in the menu, such as unseen insights, need no entry here:
            // the menu reads them when it opens.
            if (f == F::scanPhase || f == F::activeScanRunID || f == F::availableDiskSpace || f == F::scanRootNode
                || f == F::storageSources || f == F::lastScanDate || f == F::languageCode)
                updateStatusItem();
        });
}

void MenuBarController::uninstall()
{
    // The subscription ends first, so no state change reaches an item being taken down. The item
    // goes before the menu, which it uses but does not own.
    disconnect(m_observation);
    m_item.reset();
    m_menu.reset();
}

void MenuBarController::updateStatusItem()
{
    if (!m_item || !appState)
        return;
    const MenuBarMenu::Look look = MenuBarMenu::look(*appState);
    const bool scanning = m_item->property("scanning").toBool();
    // The drawn look is remembered as a property of the item. A new item lacks it, which reads as
    // false, so the null icon is what forces the first drawing; afterwards the icon is redrawn
    // only when scanning starts or ends.
    if (m_item->icon().isNull() || scanning != look.scanning) {
        m_item->setIcon(trayIcon(look.scanning));
        m_item->setProperty("scanning", look.scanning);
    }
    m_item->setToolTip(look.toolTip);
}

void MenuBarController::rebuildMenu(QMenu& menu)
{
    // Clearing also deletes the old actions with their connections, so reopening the menu cannot
    // run an entry twice.
    menu.clear();
    if (!appState)
        return;
    using K = MenuBarMenu::Item::Kind;
    for (const MenuBarMenu::Item& item : MenuBarMenu::items(*appState, Date::now())) {
        if (item.kind == K::separator) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(item.title);
        if (item.kind == K::information) {
            a->setEnabled(false);
            continue;
        }
        // The action is captured by value because the item belongs to a temporary list that is
        // gone after the loop.
        connect(a, &QAction::triggered, this, [this, action = item.action] { perform(action); });
    }
}

void MenuBarController::perform(MenuBarMenu::Action action)
{
    using A = MenuBarMenu::Action;
    switch (action) {
    case A::none:
        return;
    case A::cancelScan:
        if (appState)
            appState->cancelScan();
        return;
    case A::openWindow:
        openMainWindow();
        return;
    case A::scan:
        // The window comes first because the folder panel opens over it.
        openMainWindow();
        if (chooseFolderAndScan)
            chooseFolderAndScan();
        return;
    case A::openStorageHistory:
    case A::openSettings:
        openMainWindow();
        if (appState)
            appState->navigate(NavigationTarget::fromSection(action == A::openSettings ? AppSection::settings
                                                                                       : AppSection::storageHistory),
                               NavigationSource::menuBar);
        return;
    case A::quit:
        quit();
        return;
    }
}

void MenuBarController::openMainWindow()
{
    if (openWindowAction)
        openWindowAction();
}

void MenuBarController::quit()
{
    if (quitAction)
        quitAction();
    else
        QCoreApplication::quit();
}

} // namespace drovenkel
