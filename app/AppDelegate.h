#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QMessageBox;
class QWidget;

namespace drovenkel {

class AppState;

// The application's answers to closing the window and to quit requests. While the keep-alive
// rule holds (scheduled scans and the tray item on, and a tray to show it in), closing the
// window leaves the program running in the tray, and a quit from the window's menu closes the
// window instead, after the optional quit alert. Quits from the tray item are explicit and
// end the program; so does the end of the session (SIGTERM, SIGINT, the session manager's
// request), always without an alert.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum class QuitAlertChoice { ok, dismissForever };
    enum class QuitAnswer { terminateNow, cancel };

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Set by the application entry; unset they mean: no keep-alive, no alert.
    std::function<bool()> keepAliveCheck;
    QPointer<AppState> appState;
    QPointer<QWidget> mainWindow;
    // Shows the quit alert; the default is a modal message box over the main window.
    std::function<QuitAlertChoice(QWidget* parent)> showQuitAlert;
    // Ends the event loop; replaced in tests.
    std::function<void()> terminate;

    bool isExplicitQuit() const { return m_explicitQuit; }

    // A quit from the window's menu or the desktop: ends the program, or, under the
    // keep-alive rule, closes the window and keeps it running.
    QuitAnswer requestQuit();
    // The tray item's quit: always ends the program.
    void quitExplicitly();
    // The session ends: ends the program, whatever the rule.
    void endSession();
    // After the main window was closed: ends the program unless the keep-alive rule holds.
    void mainWindowClosed();
    bool shouldTerminateAfterLastWindowClosed() const;

    // Routes the session manager's commit-data request to `endSession`.
    void watchSessionManager();

    static QuitAlertChoice runQuitAlert(QWidget* parent);
    // The alert with its texts and buttons (the second one has the reject role), not shown.
    static QMessageBox* createQuitAlert(QWidget* parent);

private:
    bool keepAlive() const;

    bool m_explicitQuit = false;
};

} // namespace drovenkel
