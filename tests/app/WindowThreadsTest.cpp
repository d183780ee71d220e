// The real program, started for its window where the system gives it too few threads: it ends at
// once with its reason instead of waiting for good for a thread of Qt's that never started.

#include "LimitedChild.h"
#include "l10n/L10n.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// A home of its own for the program, owned by the user it runs as.
struct LimitedHome {
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/drovenkel-window-threads-XXXXXX")};

    QString path(const char* name) const { return root.filePath(QString::fromLatin1(name)); }

    bool make(uid_t user, const QString& storedLanguage)
    {
        if (!root.isValid())
            return false;
        for (const char* name : {"config", "data", "cache", "runtime", "scan-me"})
            if (!QDir().mkpath(path(name)))
                return false;
        // As the program wants its runtime folder, else it says so.
        if (!QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return false;
        QFile file(path("scan-me/notes.txt"));
        if (!file.open(QIODevice::WriteOnly) || file.write("notes\n") != 6)
            return false;
        file.close();
        if (!storedLanguage.isEmpty())
            SettingsStore(path("config/Drovenkel/settings.json"))
                .setString(QStringLiteral("drovenkel.language"), storedLanguage);
        if (::geteuid() != 0)
            return true;
        QStringList all{root.path()};
        for (QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            all << it.next();
        for (const QString& entry : all)
            if (::lchown(QFile::encodeName(entry).constData(), user, gid_t(user)) != 0)
                return false;
        return true;
    }
};

// The program's window, as `user` under a limit of `processes`, for the folder of `home`;
// `meanwhile` as runLimited calls it.
LimitedChildOutcome startWindow(uid_t user, rlim_t processes, const LimitedHome& home, const QByteArray& lang,
                                std::chrono::milliseconds deadline, const std::function<void(pid_t)>& meanwhile = {})
{
    // Opened here: the user need not reach the build folder, only run the file.
    const int binary = ::open(DROVENKEL_APP_BINARY, O_RDONLY | O_CLOEXEC);
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (binary < 0 || nothing < 0)
        return {};
    const QList<QByteArray> arguments{"drovenkel", QFile::encodeName(home.path("scan-me"))};
    QList<QByteArray> environment{"HOME=" + QFile::encodeName(home.root.path()), "LANG=" + lang,
                                  "QT_QPA_PLATFORM=offscreen", "DROVENKEL_REDUCE_MOTION=1"};
    for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME=", "config"}, std::pair{"XDG_DATA_HOME=", "data"},
                                       std::pair{"XDG_CACHE_HOME=", "cache"}, std::pair{"XDG_RUNTIME_DIR=", "runtime"}})
        environment << QByteArray(name) + QFile::encodeName(home.path(folder));
    std::vector<char*> argv, envp;
    for (const QByteArray& a : arguments)
        argv.push_back(const_cast<char*>(a.constData()));
    for (const QByteArray& e : environment)
        envp.push_back(const_cast<char*>(e.constData()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    const LimitedChildOutcome outcome = runLimited(
        user, processes,
        [&] {
            ::dup2(nothing, STDOUT_FILENO);
            ::fexecve(binary, argv.data(), envp.data());
            // Only a file this user may not run is this system's doing.
            const bool refused = errno == EACCES;
            static const char message[] = "the program could not be started\n";
            [[maybe_unused]] const auto n = ::write(STDERR_FILENO, message, sizeof message - 1);
            std::_Exit(refused ? LimitedChildOutcome::kCannotLimit : kLimitedChildBroken);
        },
        deadline, meanwhile);
    ::close(binary);
    ::close(nothing);
    return outcome;
}

QByteArray tooFewThreadsLine(const char* language)
{
    return L10n::string(QStringLiteral("desktop.tooFewThreads"), L10n::bundle(QLocale(QString::fromLatin1(language))))
               .toUtf8()
        + '\n';
}

} // namespace

// Under a low limit of processes (1: no thread at all; 4: Qt's D-Bus thread and a few more, not
// its painting threads) the window ends at once: a non-zero status and one line on the error
// output, in the language of the settings, else the system's. A generous limit opens the window,
// which scans the folder and ends cleanly on SIGTERM, as without one.
TEST(Program, WindowWithTooFewThreadsEndsAtOnceWithItsReason)
{
    const uid_t user = unusedUser();
    const struct {
        rlim_t processes;
        const char* stored; // the language chosen in the settings
        const char* lang;   // the system's
        const char* shown;
    } refused[] = {
        {1, "de", "C.UTF-8", "de"},
        {4, "en", "de_DE.UTF-8", "en"},
        {3, "", "de_DE.UTF-8", "de"},
        {2, "", "en_GB.UTF-8", "en"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(::testing::Message() << "at most " << row.processes << " processes, " << row.shown);
        LimitedHome home;
        ASSERT_TRUE(home.make(user, QString::fromLatin1(row.stored)));
        const LimitedChildOutcome outcome = startWindow(user, row.processes, home, row.lang, std::chrono::seconds(10));
        if (outcome.unlimited())
            GTEST_SKIP() << "a child cannot run the program as another user with a limit of processes here";
        ASSERT_TRUE(outcome.ended) << "still running after the deadline: killed\n" << outcome.errorOutput.constData();
        EXPECT_TRUE(outcome.exitedWith(1)) << outcome.status;
        EXPECT_EQ(outcome.errorOutput.toStdString(), tooFewThreadsLine(row.shown).toStdString());
        EXPECT_FALSE(QFileInfo::exists(home.path("data/Drovenkel/scan-cache.json")));
    }

    // Where this process cannot change its user, the child keeps it and the limit counts all of
    // this user's processes: the one it lives with already is the generous one.
    rlimit current{};
    ::getrlimit(RLIMIT_NPROC, &current);
    const rlim_t generous = ::geteuid() == 0 ? 1024 : current.rlim_cur;
    LimitedHome home;
    ASSERT_TRUE(home.make(user, QStringLiteral("en")));
    const QString cache = home.path("data/Drovenkel/scan-cache.json");
    bool signalled = false;
    const LimitedChildOutcome outcome
        = startWindow(user, generous, home, "C.UTF-8", std::chrono::seconds(90), [&](pid_t program) {
              // The scan's cache is written once the scan has finished.
              if (!signalled && QFileInfo::exists(cache))
                  signalled = ::kill(program, SIGTERM) == 0;
          });
    if (outcome.unlimited())
        GTEST_SKIP() << "a child cannot run the program as another user with a limit of processes here";
    ASSERT_TRUE(outcome.ended) << "still running after the deadline: killed\n" << outcome.errorOutput.constData();
    EXPECT_TRUE(signalled) << "the window never saved its scan";
    EXPECT_TRUE(outcome.exitedWith(0)) << outcome.status << '\n' << outcome.errorOutput.constData();
    EXPECT_EQ(outcome.errorOutput.toStdString(), "");
}
