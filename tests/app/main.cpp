#include "persistence/DiagnosticLogger.h"
#include "ui/design/Typography.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gmock/gmock.h>

// One application object for the run, over folders of its own: the shell writes preferences,
// a login item, a socket and caches where the XDG variables point.
int main(int argc, char** argv)
{
    // The shared log is written and stopped before static objects go away, as the program does.
    const drovenkel::DiagnosticLogger::ShutdownAtReturn logShutdown;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, dir.toLocal8Bit());
    }
    QApplication app(argc, argv);
    drovenkel::Typography::registerFonts();
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
