#include "persistence/DiagnosticLogger.h"

#include <QCoreApplication>
#include <gmock/gmock.h>

// One event loop for the whole run: services hand results back to it.
int main(int argc, char** argv)
{
    // The shared log is written and stopped before static objects go away, as the program does.
    const drovenkel::DiagnosticLogger::ShutdownAtReturn logShutdown;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
