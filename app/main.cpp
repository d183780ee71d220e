// drovenkel [--autostart] [FOLDER]: the desktop program; drovenkel --headless [FOLDER]: one scan
// and a printed summary, without a display.

#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/DrovenkelApp.h"
#include "app/HeadlessCommand.h"
#include "app/SessionSignals.h"
#include "app/SingleInstance.h"
#include "knowledge/KnowledgeBase.h"
#include "l10n/L10n.h"
#include "persistence/DiagnosticLogger.h"
#include "pipeline/AppServicesStandard.h"
#include "platform/BoundedFanOut.h"
#include "platform/SettingsStore.h"
#include "platform/StandardOutput.h"
#include "platform/ThreadHeadroom.h"
#include "platform/ThumbnailLoader.h"
#include "platform/WorkerPool.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/Emblem.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QThreadPool>
#include <cstdio>

using namespace drovenkel;

namespace {

void printError(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

QString text(const char* key)
{
    return L10n::string(QString::fromLatin1(key), L10n::bundle(QLocale()));
}

// The installed icon of the desktop's theme, else the emblem drawn here.
QIcon applicationIcon()
{
    QIcon drawn;
    for (const int size : {16, 32, 48, 64, 128, 256})
        drawn.addPixmap(QPixmap::fromImage(Emblem::appIcon(size, Design::color(DKColorRole::signal, DKThemeID::standard, false),
                                                           Design::color(DKColorRole::signalDeep, DKThemeID::standard, false))));
    return QIcon::fromTheme(QStringLiteral("app.drovenkel.Drovenkel"), drawn);
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The threads the window may hold at once beside the main one. Qt waits for its own and never
// learns that one was refused: the D-Bus connection's, the display's event reader and the
// painting pool. The program's own pools would do a refused share on the main thread, and the
// threads they hold are threads Qt may be refused later.
int windowThreads()
{
    const int qtOwn = 2 + QThreadPool::globalInstance()->maxThreadCount();
    const int programOwn = WorkerPool::backgroundThreadCount() + BoundedFanOut::sharedPool().maxThreadCount()
        + ThumbnailLoader::kMaxConcurrentDecodes + 1; // the last: the log writer
    return qtOwn + programOwn;
}

int runDesktop(int argc, char** argv, const LaunchOptions& options)
{
    if (!hasDisplay()) {
        printError(text("desktop.noDisplay"));
        return 1;
    }
    // Before anything starts a thread: the application object already does.
    if (!ThreadHeadroom::available(windowThreads())) {
        printError(text("desktop.tooFewThreads"));
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Drovenkel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.drovenkel.Drovenkel"));
    QApplication::setWindowIcon(applicationIcon());
    DiagnosticLogger::shared(); // from here on every floor's events go to the log file
    SessionSignals sessionSignals;

    if (options.folder) {
        if (const auto problem = folderProblem(*options.folder)) {
            printError(*problem);
            return 1;
        }
    }

    // Before anything is shown: a copy that runs already takes over.
    SingleInstance instance(SingleInstance::defaultSocketPath());
    switch (instance.claim(encodeActivation(activationFor(options)))) {
    case SingleInstance::Role::secondary:
        return 0;
    case SingleInstance::Role::unanswered:
        printError(text("desktop.instanceNotAnswering"));
        return 1;
    case SingleInstance::Role::primary:
    case SingleInstance::Role::unguarded:
        break;
    }

    // Broken bundled knowledge packs are a defect of the build: say which rule failed and stop.
    if (const auto failure = KnowledgeBase::loadShared()) {
        printError(*failure);
        QMessageBox::critical(nullptr, QStringLiteral("Drovenkel"), *failure);
        return 1;
    }

    Typography::registerFonts();
    DrovenkelApp shell(SettingsStore::standard(), standardAppServices());
    QObject::connect(&instance, &SingleInstance::requestReceived, &shell, [&shell](const QByteArray& line) {
        if (const auto request = decodeActivation(line))
            shell.activate(*request);
    });
    QObject::connect(&sessionSignals, &SessionSignals::sessionEnding, &shell.delegate(), &AppDelegate::endSession);
    shell.delegate().watchSessionManager();
    shell.start(options);
    const int code = QApplication::exec();
    DiagnosticLogger::shared().persist();
    return code;
}

int run(int argc, char** argv)
{
    // Every line is in the program's chosen language from the first one on, as the state will set it.
    QLocale::setDefault(AppState::localeForLanguage(AppState::storedLanguageCode(SettingsStore::standard())));
    // Decided before any application object exists: the headless program needs no display.
    const LaunchOptions options = parseCommandLine(nativeArguments(argc, argv), QFile::encodeName(QDir::currentPath()));
    if (options.usageError()) {
        printError(usageErrorText(options));
        return 2;
    }
    if (options.help) {
        std::printf("%s\n", text("headless.usage").toLocal8Bit().constData());
        return 0;
    }
    if (options.headless)
        return runHeadless(argc, argv, options.folder);
    return runDesktop(argc, argv, options);
}

} // namespace

int main(int argc, char** argv)
{
    // The log is written and stopped before the program's static objects go away.
    const DiagnosticLogger::ShutdownAtReturn logShutdown;
    return finishStandardOutput(run(argc, argv), "drovenkel");
}
