// drovenkel-window: the main window over the real state and services, for developers until
// the application shell opens it.

#include "pipeline/AppServicesStandard.h"
#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "ui/design/Typography.h"
#include "ui/shell/MainWindow.h"

#include <QApplication>

using namespace drovenkel;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Drovenkel"));
    Typography::registerFonts();
    AppState state(SettingsStore::standard(), standardAppServices());
    MainWindow window(state);
    window.show();
    return app.exec();
}
