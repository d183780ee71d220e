// drovenkel-screenshots [--largest-text] OUT [NAME…]: renders the window and the component
// galleries with fixture state into OUT/<screen>-<light|dark>-<de|en>[-<width>].png, headless.
// With --largest-text every picture is taken at the largest text size, named
// <screen>-largest-text-…, the way the registered largest-text pictures are.

#include "app/ShellScreenshots.h"
#include "persistence/DiagnosticLogger.h"
#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/Typography.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QVBoxLayout>
#include <cstdio>

using namespace drovenkel;

namespace {

// Renders every registered screenshot, or just the named ones, in each combination of appearance,
// language and window size. Screens and galleries must be registered before the loop reads the
// registry. Each picture then gets its own settings and state, which the shot's fixture fills
// before a window or gallery host is built, shown and grabbed. The grabbed image outlives the
// widgets and is saved once they are gone. The first picture that can't be written ends the run
// with an error.
void settle()
{
    // Handling one event can post others, such as a layout request after a resize, so a single
    // pass may leave work behind. The fixed number of rounds keeps the wait bounded.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    // The log is written and stopped before the program's static objects go away.
    const drovenkel::DiagnosticLogger::ShutdownAtReturn logShutdown;
    // Read when QApplication is constructed, so it must be set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Taken out wherever it stands, so that what remains is OUT followed by the names.
    const bool largestText = args.removeAll(QStringLiteral("--largest-text")) > 0;
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: drovenkel-screenshots [--largest-text] OUT [NAME…]\n");
        return 2;
    }
    const QDir out(args.first());
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    // Fixtures that need files on disk get them in a folder inside OUT, removed at the end, so
    // the gallery writes nowhere but where it is told.
    struct Scratch {
        QDir dir;
        // Runs on each return from here on, so the folder also goes when a picture can't be
        // written.
        ~Scratch() { dir.removeRecursively(); }
    } scratch{QDir(out.absoluteFilePath(QStringLiteral(".fixture-files")))};
    if (!QDir().mkpath(scratch.dir.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(scratch.dir.path()));
        return 1;
    }
    // On Unix, Qt and most libraries take the temporary folder from TMPDIR. It is set before any
    // fixture runs, so temporary files they ask for land in the scratch folder.
    qputenv("TMPDIR", QFile::encodeName(scratch.dir.path()));
    // An empty list means no filter. Names are compared with the registered name, without the
    // suffix that --largest-text adds to the file name.
    const QStringList only = args.mid(1);
    Design::setReduceMotion(true); // still pictures
    Typography::registerFonts();
    ScreenRegistry::registerBuiltScreens();
    ShellScreenshots::registerAll();

    int written = 0;
    const QString largestSuffix = QStringLiteral("-largest-text");
    for (const auto& shot : ScreenRegistry::screenshots()) {
        if (!only.isEmpty() && !only.contains(shot.name))
            continue;
        // A picture registered at the largest text already is taken once, as it is.
        if (largestText && shot.name.endsWith(largestSuffix))
            continue;
        const QString shotName = largestText ? shot.name + largestSuffix : shot.name;
        // Two appearances, two languages and two sizes make eight pictures per shot.
        for (const bool dark : {false, true})
            for (const char* language : {"de", "en"})
                for (const QSize size : {MainWindow::kDefaultSize, MainWindow::kMinimumSize}) {
                    // New for each picture, so nothing a fixture or navigation changed carries
                    // over to the next one.
                    SettingsStore settings{QString()};
                    settings.setString(QStringLiteral("drovenkel.language"), QString::fromLatin1(language));
                    settings.setString(QStringLiteral("drovenkel.appearance"), dark ? QStringLiteral("dark") : QStringLiteral("light"));
                    settings.setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
                    AppState state(settings, AppServices{});
                    shot.fixture(state);
                    // After the fixture, so that a text size set there doesn't win over the
                    // option.
                    if (largestText)
                        state.setTextSize(DKTextSize::extraLarge);
                    if (shot.target)
                        state.navigate(*shot.target, NavigationSource::programmatic);
                    QImage image;
                    {
                        // The inner block destroys the widgets while the state they refer to still
                        // exists. The settle() after it then handles events left over from their
                        // destruction, also before the state goes.
                        MainWindow window(state);
                        QWidget* shown = &window;
                        std::unique_ptr<QWidget> host;
                        // A gallery is placed in a bare host without margins, and the host is
                        // grabbed instead. The main window is still built but not shown.
                        if (shot.gallery) {
                            host = std::make_unique<QWidget>();
                            auto* layout = new QVBoxLayout(host.get());
                            layout->setContentsMargins(0, 0, 0, 0);
                            layout->addWidget(shot.gallery(state, host.get()));
                            host->setAutoFillBackground(true);
                            shown = host.get();
                        }
                        shown->resize(size);
                        shown->show();
                        settle();
                        image = shown->grab().toImage();
                    }
                    settle();
                    // Only the minimum size carries its width. A shot "x" in dark German becomes
                    // x-dark-de.png at the default size and x-dark-de-<width>.png at the minimum.
                    const QString suffix = size == MainWindow::kDefaultSize ? QString() : QStringLiteral("-%1").arg(size.width());
                    const QString name = QStringLiteral("%1-%2-%3%4.png")
                                             .arg(shotName, dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                                  QString::fromLatin1(language), suffix);
                    if (!image.save(out.filePath(name))) {
                        std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(name)));
                        return 1;
                    }
                    ++written;
                }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(out.path()));
    // Names that match no registered shot write nothing, which counts as a failure for the calling
    // script.
    return written > 0 ? 0 : 1;
}
