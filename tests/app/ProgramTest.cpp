// The real program as a child process: a second copy, a killed copy, a signal, a whole run.

#include "AppTestSupport.h"
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/DrovenkelApp.h"
#include "app/SingleInstance.h"
#include "knowledge/KnowledgeBase.h"
#include "pipeline/AppServicesStandard.h"
#include "ui/shell/MainWindow.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Folders of its own for every run, so the copies of one test meet and no other test's.
struct ProgramFixture {
    QTemporaryDir home;
    QString fixture;

    ProgramFixture()
    {
        for (const char* name : {"config", "data", "cache", "runtime"}) {
            QDir().mkpath(home.filePath(QString::fromLatin1(name)));
            QFile::setPermissions(home.filePath(QString::fromLatin1(name)),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        fixture = home.filePath(QStringLiteral("scan-me"));
        QDir().mkpath(fixture + QStringLiteral("/photos/2024"));
        QDir().mkpath(fixture + QStringLiteral("/project/node_modules/left-pad"));
        for (const auto& [name, size] : std::vector<std::pair<const char*, int>>{
                 {"photos/2024/a.jpg", 300000}, {"photos/2024/a copy.jpg", 300000}, {"project/readme.md", 1200},
                 {"project/node_modules/left-pad/index.js", 4000}, {"notes.txt", 90}}) {
            QFile f(fixture + QLatin1Char('/') + QString::fromLatin1(name));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(size, 'x'));
        }
    }
    QString socket() const { return home.filePath(QStringLiteral("runtime/drovenkel.socket")); }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        return env;
    }
    std::unique_ptr<QProcess> start(const QStringList& arguments) const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment());
        p->start(QStringLiteral(DROVENKEL_APP_BINARY), arguments);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }
    // Waits for a running copy to listen.
    bool listening() const
    {
        return waitUntil([&] {
            QLocalSocket s;
            s.connectToServer(socket());
            return s.waitForConnected(100);
        }, 30000);
    }
};

bool finished(QProcess& p, int ms)
{
    return waitUntil([&] { return p.state() == QProcess::NotRunning; }, ms);
}

} // namespace

TEST(Program, ASecondCopyShowsTheFirstsWindowAndEnds)
{
    ProgramFixture t;
    // This test is the first copy: the program started later must hand its request over.
    SingleInstance first(t.socket());
    ASSERT_EQ(first.claim("open"), SingleInstance::Role::primary);
    SettingsStore defaults{QString()};
    ShellEnvironment env;
    env.trayAvailable = [] { return false; };
    env.loginItemPath = t.home.filePath(QStringLiteral("config/autostart/x.desktop"));
    env.loginItemCommand = {QStringLiteral("x")};
    DrovenkelApp shell(defaults, AppServices{}, env);
    QObject::connect(&first, &SingleInstance::requestReceived, &shell, [&shell](const QByteArray& line) {
        if (const auto request = decodeActivation(line))
            shell.activate(*request);
    });
    ASSERT_FALSE(shell.window().isVisible());

    auto second = t.start({});
    ASSERT_TRUE(finished(*second, 30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardError().isEmpty());
    EXPECT_TRUE(shell.window().isVisible());

    // A login start finding the program running leaves the window as it is.
    shell.window().hide();
    auto login = t.start({QStringLiteral("--autostart")});
    ASSERT_TRUE(finished(*login, 30000));
    EXPECT_EQ(login->exitCode(), 0);
    EXPECT_FALSE(shell.window().isVisible());
}

TEST(Program, AKilledCopysSocketDoesNotBlockAndSigtermEndsTheNextPromptly)
{
    ProgramFixture t;
    auto killed = t.start({});
    ASSERT_TRUE(t.listening());
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    ASSERT_TRUE(finished(*killed, 10000));
    ASSERT_TRUE(QFileInfo::exists(t.socket())); // left behind

    auto next = t.start({});
    ASSERT_TRUE(t.listening());
    EXPECT_EQ(next->state(), QProcess::Running);
    ::kill(static_cast<pid_t>(next->processId()), SIGTERM);
    ASSERT_TRUE(finished(*next, 10000));
    EXPECT_EQ(next->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next->exitCode(), 0);
    EXPECT_EQ(next->readAllStandardError(), QByteArray());
}

TEST(Program, RunsAScanOfAFolderAndEndsCleanly)
{
    ProgramFixture t;
    auto program = t.start({t.fixture});
    // The scan cache is written when the scan has finished.
    const QString cache = t.home.filePath(QStringLiteral("data/Drovenkel/scan-cache.json"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(cache) || program->state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
    QFile f(cache);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("node_modules"));
    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    ASSERT_TRUE(finished(*program, 10000));
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_EQ(program->readAllStandardError(), QByteArray());
    EXPECT_EQ(program->readAllStandardOutput(), QByteArray());

    // Without a display the program says what to do instead of failing in Qt.
    QProcess headless;
    QProcessEnvironment env = t.environment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    headless.setProcessEnvironment(env);
    headless.start(QStringLiteral(DROVENKEL_APP_BINARY), {t.fixture});
    ASSERT_TRUE(headless.waitForFinished(30000));
    EXPECT_EQ(headless.exitCode(), 1);
    EXPECT_TRUE(headless.readAllStandardError().contains("--headless"));
    headless.start(QStringLiteral(DROVENKEL_APP_BINARY), {QStringLiteral("--headless"), t.fixture});
    ASSERT_TRUE(headless.waitForFinished(60000));
    EXPECT_EQ(headless.exitCode(), 0) << headless.readAllStandardError().toStdString();
    EXPECT_FALSE(headless.readAllStandardOutput().isEmpty());
}

// Programs that log and then return from main, their output read through a pipe: the log is
// written and stopped before the static objects go, so each ends normally with all it printed.
TEST(Program, EndsNormallyWithItsWholeOutputInAPipeAfterLogging)
{
    ProgramFixture t;
    QTemporaryDir empty;
    struct Case {
        const char* what;
        QString program;
        QStringList arguments;
    };
    const Case cases[] = {
        {"headless scan", QStringLiteral(DROVENKEL_APP_BINARY), {QStringLiteral("--headless"), t.fixture}},
        {"bench duplicates of an empty folder", QStringLiteral(DROVENKEL_BENCH_BINARY),
         {QStringLiteral("duplicates"), empty.path()}},
        {"bench duplicates", QStringLiteral(DROVENKEL_BENCH_BINARY), {QStringLiteral("duplicates"), t.fixture}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess p;
        p.setProcessEnvironment(t.environment());
        p.start(c.program, c.arguments);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QByteArray out = p.readAllStandardOutput();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(out.endsWith('\n')) << out.toStdString();
        EXPECT_GE(out.count('\n'), 1);
    }
    // The log of those runs was written.
    EXPECT_TRUE(QFileInfo::exists(t.home.filePath(QStringLiteral("data/Drovenkel/diagnostics.json"))));
}

// In this process, over the real services: a scan of the fixture, every section shown with its
// results, the window closed and opened again; nothing on the console.
TEST(Program, EverySectionAfterARealScanAndTheResultsSurviveReopening)
{
    ProgramFixture t;
    ASSERT_FALSE(KnowledgeBase::loadShared());
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            messages << text;
    });
    {
        SettingsStore defaults{QString()};
        ShellEnvironment env;
        env.trayAvailable = [] { return false; }; // offscreen has none
        env.loginItemPath = t.home.filePath(QStringLiteral("config/autostart/x.desktop"));
        env.loginItemCommand = {QStringLiteral("x")};
        DrovenkelApp shell(defaults, standardAppServices(), env);
        shell.delegate().terminate = [] {};
        LaunchOptions options;
        options.folder = QFile::encodeName(t.fixture);
        shell.start(options);
        AppState& state = shell.state();
        ASSERT_TRUE(waitUntil([&] { return state.hasScanResult() && !state.isScanning(); }, 60000));
        settle();
        const auto root = state.lastScanRoot();
        const auto date = state.lastScanDate();
        EXPECT_FALSE(state.cacheDate());

        for (const AppSection section : allCases<AppSection>()) {
            state.navigate(NavigationTarget::fromSection(section), NavigationSource::sidebar);
            QCoreApplication::processEvents();
            EXPECT_EQ(state.navigation().current().target.appSection(), section);
        }
        settle();

        // The window hides and comes back (the test keeps the program from ending).
        shell.window().close();
        settle();
        shell.openMainWindow();
        settle();
        EXPECT_TRUE(shell.window().isVisible());
        EXPECT_EQ(state.lastScanRoot(), root);
        EXPECT_EQ(state.lastScanDate(), date);
        EXPECT_FALSE(state.cacheDate()); // the cache was not put back over the live results
    }
    settle();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}
