#include "app/AppDelegate.h"

#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/Emblem.h"
#include "ui/design/UiText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <memory>

namespace drovenkel {

AppDelegate::AppDelegate(QObject* parent) : QObject(parent)
{
    showQuitAlert = &AppDelegate::runQuitAlert;
    // Queued, so a quit asked for before the event loop runs still ends it.
    terminate = [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); };
}

AppDelegate::~AppDelegate() = default;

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
    // The program's own icon, as alerts of desktop programs show it.
    box->setIconPixmap(QPixmap::fromImage(
        Emblem::appIcon(64, Design::color(DKColorRole::signal), Design::color(DKColorRole::signalDeep))));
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

void AppDelegate::watchSessionManager()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { endSession(); });
}

} // namespace drovenkel
