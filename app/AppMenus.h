#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace drovenkel {

class AppState;
class MainWindow;

// The window's menu bar: File with the settings and Quit, Edit with the file search, Navigation with back and
// forward and the hubs with their Alt+digit keys, Analyse with scan and cancel, Help. Titles follow the chosen language; the enabled
// states follow the state. Back, forward and help are the toolbar's own actions, so each
// shortcut has one owner.
class AppMenus : public QObject {
    Q_OBJECT
public:
    AppMenus(MainWindow& window, AppState& state, QObject* parent = nullptr);

    // What Quit does (the delegate's quit request).
    std::function<void()> quitAction;

    QMenu* fileMenu() const { return m_file; }
    QMenu* editMenu() const { return m_edit; }
    QMenu* navigationMenu() const { return m_navigation; }
    QMenu* analyzeMenu() const { return m_analyze; }
    QMenu* helpMenu() const { return m_helpMenu; }
    QAction* quit() const { return m_quit; }
    QAction* settings() const { return m_settings; }
    QAction* fileSearch() const { return m_search; }
    QAction* analyzeNow() const { return m_analyzeNow; }
    QAction* cancelScan() const { return m_cancel; }
    // The Navigation menu's hub commands, in the sidebar's order.
    std::vector<QAction*> hubActions() const
    {
        std::vector<QAction*> out;
        for (const HubItem& hub : m_hubs)
            out.push_back(hub.action);
        return out;
    }

    void retitle();
    void refreshEnabled();

private:
    struct HubItem {
        QAction* action;
        QString titleKey;
        int digit;
    };

    MainWindow& m_window;
    AppState& m_state;
    QMenu* m_file;
    QMenu* m_edit;
    QMenu* m_navigation;
    QMenu* m_analyze;
    QMenu* m_helpMenu;
    QAction* m_quit;
    QAction* m_settings;
    QAction* m_search;
    QAction* m_analyzeNow;
    QAction* m_cancel;
    std::vector<HubItem> m_hubs;
};

} // namespace drovenkel
