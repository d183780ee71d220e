#include "ui/design/Typography.h"

#include <QApplication>
#include <gmock/gmock.h>

// One application object for the run: widgets need it, services hand results back to it.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    drovenkel::Typography::registerFonts();
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
