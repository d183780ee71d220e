/*
 * Builds the widgets that the screenshot program pictures: a gallery page with the menus and the
 * quit alert, and the main window with its menu bar. Menus and alert would open as windows of
 * their own, so they are rendered into pixmaps and laid out as labels. Each registration pairs a
 * builder with a fixture for the state it shows.
 */
#include "app/ShellScreenshots.h"

#include "app/AppDelegate.h"
#include "app/AppMenus.h"
#include "app/MenuBarController.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/registry/Fixtures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel::ShellScreenshots {

namespace {

// A menu as it looks when open, as a picture (an open menu is a window of its own).
QLabel* picture(QWidget& widget, QWidget* parent)
{
    // Polishing applies the style that the size depends on, and adjustSize() gives a widget that
    // was never shown its natural size; only then is there a proper area to grab.
    widget.ensurePolished();
    widget.adjustSize();
    auto* label = new QLabel(parent);
    label->setPixmap(widget.grab());
    return label;
}

QLabel* caption(const char* key, QWidget* parent)
{
    return UiText::label(UiText::t(key), Typography::brandDisplay(14, QFont::DemiBold), DKColorRole::text, 1, parent);
}

QWidget* gallery(AppState& state, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    // A plain widget paints no background of its own; this makes it fill itself with the palette
    // colour set below.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Design::color(DKColorRole::content));
    page->setPalette(palette);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(14);

    // The window's menus, side by side.
    auto* window = new MainWindow(state, page);
    // The window is here only because the menus are built on one; it stays out of the picture.
    window->hide();
    auto* menus = new AppMenus(*window, state, window);
    column->addWidget(caption("gallery.shell.menus", page));
    auto* menuRow = new QHBoxLayout;
    menuRow->setSpacing(18);
    for (QMenu* menu : {menus->fileMenu(), menus->editMenu(), menus->navigationMenu(), menus->analyzeMenu(), menus->helpMenu()}) {
        auto* one = new QVBoxLayout;
        one->addWidget(UiText::label(menu->title(), Typography::brandBody(12, QFont::DemiBold), DKColorRole::text, 0.8, page));
        one->addWidget(picture(*menu, page));
        // The stretch keeps shorter menus at the top, as the row is as tall as its longest column.
        one->addStretch(1);
        menuRow->addLayout(one);
    }
    menuRow->addStretch(1);
    column->addLayout(menuRow);

    // The tray item's menu in this state, and the quit alert.
    auto* lower = new QHBoxLayout;
    lower->setSpacing(32);
    auto* trayColumn = new QVBoxLayout;
    trayColumn->addWidget(caption("gallery.shell.tray", page));
    // The controller is never installed, so no desktop tray is needed; filling a menu takes only
    // the state. It and the menu may end with this function because the label keeps just the
    // picture.
    MenuBarController tray;
    tray.appState = &state;
    QMenu trayMenu;
    tray.rebuildMenu(trayMenu);
    trayColumn->addWidget(picture(trayMenu, page));
    trayColumn->addStretch(1);
    lower->addLayout(trayColumn);
    auto* alertColumn = new QVBoxLayout;
    alertColumn->addWidget(caption("gallery.shell.quitAlert", page));
    // Created without a parent, so the smart pointer is its owner and deletes it once the picture
    // is taken.
    std::unique_ptr<QMessageBox> alert(AppDelegate::createQuitAlert(nullptr));
    alertColumn->addWidget(picture(*alert, page));
    alertColumn->addStretch(1);
    lower->addLayout(alertColumn);
    lower->addStretch(1);
    column->addLayout(lower);
    column->addStretch(1);
    // The scroll area takes ownership of the page, and with it of everything placed on it.
    scroll->setWidget(page);
    return scroll;
}

// The window as the program shows it, with its menu bar.
QWidget* windowWithMenus(AppState& state, QWidget* parent)
{
    auto* window = new MainWindow(state, parent);
    new AppMenus(*window, state, window);
    // Clears the window flag so that the main window can sit inside its parent. Changing the flags
    // also hides a widget, so it is returned unshown.
    window->setWindowFlags(Qt::Widget);
    return window;
}

} // namespace

void registerAll()
{
    using ScreenRegistry::registerScreenshot;
    registerScreenshot({QStringLiteral("shell-menus-idle"), Fixtures::scanned, std::nullopt, gallery});
    registerScreenshot({QStringLiteral("shell-menus-scanning"), Fixtures::scanning, std::nullopt, gallery});
    registerScreenshot({QStringLiteral("shell-menus-fresh"), Fixtures::fresh, std::nullopt, gallery});
    registerScreenshot({QStringLiteral("shell-window-menubar"), Fixtures::scanned, std::nullopt, windowWithMenus});
}

} // namespace drovenkel::ShellScreenshots
