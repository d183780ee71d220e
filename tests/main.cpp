#include <QCoreApplication>
#include <gmock/gmock.h>

// One event loop for the whole run: services hand results back to it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
