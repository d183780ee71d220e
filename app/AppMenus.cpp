#include "app/AppMenus.h"

#include "state/AppState.h"
#include "ui/files/SearchResultsView.h"
#include "ui/design/FolderChooser.h"
#include "ui/design/UiText.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SidebarModel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace drovenkel {

AppMenus::AppMenus(MainWindow& window, AppState& state, QObject* parent)
    : QObject(parent), m_window(window), m_state(state)
{
    QMenuBar* bar = window.menuBar();
    m_file = bar->addMenu(QString());
    m_settings = m_file->addAction(QString());
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settings->setMenuRole(QAction::PreferencesRole);
    connect(m_settings, &QAction::triggered, this,
            [this] { m_state.navigate(NavigationTarget::fromSection(AppSection::settings), NavigationSource::menu); });
    m_file->addSeparator();
    m_quit = m_file->addAction(QString());
    m_quit->setShortcut(QKeySequence::Quit);
    m_quit->setMenuRole(QAction::QuitRole);
    connect(m_quit, &QAction::triggered, this, [this] {
        if (quitAction)
            quitAction();
    });

    // There is one window: no command opens a second one.
    m_edit = bar->addMenu(QString());
    m_search = m_edit->addAction(QString());
    m_search->setShortcut(QKeySequence::Find);
    connect(m_search, &QAction::triggered, this, [this] {
        // Navigating to the section on show adds no history entry.
        m_state.navigate(NavigationTarget::fromSection(AppSection::search), NavigationSource::menu);
        // Already there: the cursor goes back to the quick search all the same.
        if (auto* search = m_window.findChild<SearchResultsView*>())
            search->focusQuickSearch();
    });

    m_navigation = bar->addMenu(QString());
    m_navigation->addAction(window.backAction());
    m_navigation->addAction(window.forwardAction());
    m_navigation->addSeparator();
    // The hubs, with the Alt+digit keys the sidebar answers to. The sidebar owns the keys (a
    // second owner would make them ambiguous), so the menu only names them after a tab.
    for (const SidebarModel::Row& row : SidebarModel::rows(AppSection::overview)) {
        if (row.kind != SidebarModel::Row::Kind::hub || row.shortcutDigit <= 0)
            continue;
        QAction* hub = m_navigation->addAction(QString());
        connect(hub, &QAction::triggered, this, [this, target = row.target] { m_state.navigate(target, NavigationSource::menu); });
        m_hubs.push_back({hub, row.titleKey, row.shortcutDigit});
    }

    m_analyze = bar->addMenu(QString());
    m_analyzeNow = m_analyze->addAction(QString());
    m_analyzeNow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(m_analyzeNow, &QAction::triggered, this, [this] {
        if (!m_state.isScanning())
            FolderChooser::chooseFolderAndScan(m_state, &m_window);
    });
    m_cancel = m_analyze->addAction(QString());
    m_cancel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    connect(m_cancel, &QAction::triggered, this, [this] { m_state.cancelScan(); });

    // No self-update on this platform (the package manager updates the program), so the
    // menus have no update check.
    m_helpMenu = bar->addMenu(QString());
    m_helpMenu->addAction(window.helpAction());

    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        if (f == F::scanPhase || f == F::activeScanRunID)
            refreshEnabled();
        else if (f == F::languageCode)
            retitle();
    });
    retitle();
    refreshEnabled();
}

void AppMenus::retitle()
{
    m_file->setTitle(UiText::t("menu.file"));
    m_settings->setText(UiText::t("menu.file.settings"));
    m_quit->setText(UiText::t("menu.file.quit"));
    m_edit->setTitle(UiText::t("menu.edit"));
    m_search->setText(UiText::t("Dateisuche"));
    m_navigation->setTitle(UiText::t("navigation.menu"));
    for (const HubItem& hub : m_hubs)
        hub.action->setText(UiText::t(hub.titleKey).replace(QLatin1Char('&'), QLatin1String("&&")) + QLatin1Char('\t')
                            + QKeySequence(Qt::ALT | (Qt::Key_0 + hub.digit)).toString(QKeySequence::NativeText));
    m_analyze->setTitle(UiText::t("menu.analyze"));
    m_analyzeNow->setText(UiText::t("menu.analyze.now"));
    m_cancel->setText(UiText::t("Abbrechen"));
    m_helpMenu->setTitle(UiText::t("menu.help"));
}

void AppMenus::refreshEnabled()
{
    const bool scanning = m_state.isScanning();
    m_analyzeNow->setEnabled(!scanning);
    m_cancel->setEnabled(scanning);
}

} // namespace drovenkel
