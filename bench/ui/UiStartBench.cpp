// drovenkel-ui-bench ui-start: the time to the first frame of the main window against a
// minimal QMainWindow in the same process, and the time of a theme and of a language switch.
// Prints one JSON line.

#include "persistence/DiagnosticLogger.h"
#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "ui/design/Typography.h"
#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace drovenkel;

namespace {

// Builds, shows and draws one frame; returns milliseconds.
template <typename Make>
double firstFrame(Make make)
{
    QElapsedTimer t;
    t.start();
    auto window = make();
    window->resize(MainWindow::kDefaultSize);
    window->show();
    window->grab(); // one full frame
    const double ms = t.nsecsElapsed() / 1e6;
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // The log is written and stopped before the program's static objects go away.
    const drovenkel::DiagnosticLogger::ShutdownAtReturn logShutdown;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2 || std::string(argv[1]) != "ui-start") {
        std::fprintf(stderr, "usage: drovenkel-ui-bench ui-start [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    Typography::registerFonts();
    SettingsStore settings{QString()};
    settings.setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    std::vector<double> plain, ours, theme, language;
    for (int i = 0; i < runs; ++i) {
        plain.push_back(firstFrame([] {
            auto w = std::make_unique<QMainWindow>();
            w->setCentralWidget(new QLabel(QStringLiteral("Drovenkel")));
            return w;
        }));
        AppState state(settings, AppServices{});
        std::unique_ptr<MainWindow> window;
        ours.push_back(firstFrame([&] {
            auto w = std::make_unique<MainWindow>(state);
            return w;
        }));
        window = std::make_unique<MainWindow>(state);
        window->show();
        QElapsedTimer t;
        t.start();
        state.setVisualTheme(i % 2 ? DKThemeID::ocean : DKThemeID::kupfer);
        window->grab();
        theme.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        state.setLanguageCode(i % 2 ? QStringLiteral("de") : QStringLiteral("en"));
        window->grab();
        language.push_back(t.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    const double p = median(plain), o = median(ours);
    std::printf("{\"bench\":\"ui-start\",\"runs\":%d,\"minimal_window_ms\":%.2f,\"main_window_ms\":%.2f,\"ratio\":%.2f,"
                "\"theme_switch_ms\":%.2f,\"language_switch_ms\":%.2f}\n",
                runs, p, o, o / p, median(theme), median(language));
    return 0;
}
