#include "persistence/DiagnosticLogger.h"
#include "ui/design/Typography.h"

#include <QApplication>
#include <gmock/gmock.h>

// One application object for the run: widgets need it, services hand results back to it.
int main(int argc, char** argv)
{
    // The shared log is written and stopped before static objects go away, as the program does.
    const drovenkel::DiagnosticLogger::ShutdownAtReturn logShutdown;
    // Widgets are drawn offscreen, also when the tests are listed without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    drovenkel::Typography::registerFonts();
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
