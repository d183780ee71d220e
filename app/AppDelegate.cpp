#include "app/AppDelegate.h"

#include "state/AppState.h"
#include "ui/design/UiText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>
#include <memory>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace drovenkel {

namespace {

// Written by the signal handler, read on the main thread.
int g_signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

AppDelegate::AppDelegate(QObject* parent) : QObject(parent)
{
    showQuitAlert = &AppDelegate::runQuitAlert;
    terminate = [] { QCoreApplication::exit(0); };
}

AppDelegate::~AppDelegate()
{
    if (!m_signalNotifier)
        return;
    // Later signals end the process the default way.
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    delete m_signalNotifier;
    for (int& fd : g_signalPipe) {
        ::close(fd);
        fd = -1;
    }
}

bool AppDelegate::keepAlive() const
{
    return keepAliveCheck && keepAliveCheck();
}

AppDelegate::QuitAnswer AppDelegate::requestQuit()
{
    if (!keepAlive() || m_explicitQuit) {
        terminate();
        return QuitAnswer::terminateNow;
    }
    if (appState && appState->agentQuitAlertEnabled()) {
        // Either button goes on to close the window; the second one also ends the alert for good.
        if (showQuitAlert(mainWindow) == QuitAlertChoice::dismissForever && appState)
            appState->setAgentQuitAlertEnabled(false);
    }
    if (mainWindow)
        mainWindow->close();
    return QuitAnswer::cancel;
}

void AppDelegate::quitExplicitly()
{
    m_explicitQuit = true;
    terminate();
}

void AppDelegate::endSession()
{
    m_explicitQuit = true;
    terminate();
}

void AppDelegate::mainWindowClosed()
{
    // The tray item stays as the way back into the program.
    if (shouldTerminateAfterLastWindowClosed())
        terminate();
}

bool AppDelegate::shouldTerminateAfterLastWindowClosed() const
{
    return !keepAlive();
}

QMessageBox* AppDelegate::createQuitAlert(QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Information);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QStringLiteral("Drovenkel"));
    box->setText(UiText::t("agent.quit.alert.title"));
    box->setInformativeText(UiText::t("agent.quit.alert.message"));
    QPushButton* ok = box->addButton(UiText::t("agent.quit.alert.ok"), QMessageBox::AcceptRole);
    box->addButton(UiText::t("agent.quit.alert.dismiss"), QMessageBox::RejectRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    return box;
}

AppDelegate::QuitAlertChoice AppDelegate::runQuitAlert(QWidget* parent)
{
    std::unique_ptr<QMessageBox> box(createQuitAlert(parent));
    box->exec();
    const bool dismiss = box->clickedButton() && box->buttonRole(box->clickedButton()) == QMessageBox::RejectRole;
    return dismiss ? QuitAlertChoice::dismissForever : QuitAlertChoice::ok;
}

void AppDelegate::installSignalHandlers()
{
    if (g_signalPipe[0] >= 0)
        return; // another delegate of this process has them
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
        return;
    m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &AppDelegate::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void AppDelegate::readSignal()
{
    char buffer[16];
    while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    endSession();
}

void AppDelegate::watchSessionManager()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { endSession(); });
}

} // namespace drovenkel
