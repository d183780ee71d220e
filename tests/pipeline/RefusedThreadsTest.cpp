// Work where the system refuses new threads (a limit of processes, a container's pids limit):
// it is done by the threads there are, and nothing waits for a thread that never started.

#include "LimitedChild.h"
#include "analysis/cleanup/CleanupEngine.h"
#include "core/FSNode.h"
#include "pipeline/AppServicesStandard.h"
#include "platform/BoundedFanOut.h"
#include "platform/trash/FreedesktopTrash.h"
#include "platform/PathNormalization.h"
#include "platform/SettingsStore.h"
#include "platform/ThreadStart.h"
#include "platform/WorkerPool.h"
#include "state/AppState.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// What a child found wrong, a line each, for its parent.
struct ChildReport {
    QByteArray lines;

    void check(bool ok, const QByteArray& what)
    {
        if (!ok)
            lines += what + '\n';
    }
};

// Runs `work` in a child process as `user` with at most `threads` processes for that user (see
// runLimited); what it found wrong comes back on its error output.
LimitedChildOutcome runReporting(uid_t user, rlim_t threads, const std::function<void(ChildReport&)>& work,
                                 std::chrono::seconds deadline)
{
    return runLimited(
        user, threads,
        [&work] {
            ChildReport report;
            work(report);
            const QByteArray& lines = report.lines;
            for (qsizetype at = 0; at < lines.size();) {
                const ssize_t n = ::write(STDERR_FILENO, lines.constData() + at, size_t(lines.size() - at));
                if (n <= 0)
                    break;
                at += n;
            }
            // No destructor, no handler at exit: this process only reports.
            std::_Exit(lines.isEmpty() ? 0 : 1);
        },
        deadline);
}

qsizetype entriesIn(const QByteArray& dir)
{
    qsizetype n = 0;
    if (DIR* d = ::opendir(dir.constData())) {
        while (const dirent* e = ::readdir(d))
            n += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
        ::closedir(d);
    }
    return n;
}

bool writeSmallFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0;
}

// Many items over the shared pool: each called once, all of them before it returns.
void fanOutWithoutThreads(ChildReport& report)
{
    constexpr size_t kItems = 5000;
    std::vector<std::atomic<int>> calls(kItems);
    BoundedFanOut::forEach(kItems, [&](size_t i) { calls[i].fetch_add(1); });
    size_t once = 0;
    for (const auto& c : calls)
        once += c.load() == 1;
    report.check(once == kItems, "the fan-out called " + QByteArray::number(once) + " of its items once");

    // A fan-out inside another, as a bundle whose folders are measured side by side.
    std::atomic<size_t> inner{0};
    BoundedFanOut::forEach(8, [&](size_t) { BoundedFanOut::forEach(100, [&](size_t) { inner.fetch_add(1); }); });
    report.check(inner.load() == 800, "the inner fan-outs called " + QByteArray::number(qulonglong(inner.load())));

    // Background work that no thread takes is done all the same.
    std::atomic<int> ran{0};
    for (int i = 0; i < 20; ++i)
        WorkerPool::background().start([&ran] { ran.fetch_add(1); });
    report.check(WorkerPool::background().waitForDone(std::chrono::seconds(30)) && ran.load() == 20,
                 "background work ran " + QByteArray::number(ran.load()) + " of 20 times");
}

// 50 files to the Trash through the clean-up engine, as a clean-up of the window makes it.
void cleanupWithoutThreads(ChildReport& report, const QByteArray& root, bool noThreadAtAll)
{
    const QByteArray work = root + "/work";
    const QByteArray trash = root + "/xdg/Trash";
    if (::mkdir(work.constData(), 0755) != 0 || ::mkdir((root + "/xdg").constData(), 0700) != 0
        || ::mkdir((root + "/data").constData(), 0700) != 0)
        return report.check(false, "could not make the folders of the clean-up");
    constexpr int kFiles = 50;
    std::vector<CleanupItem> items;
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray path = work + "/file-" + QByteArray::number(i);
        if (!writeSmallFile(path))
            return report.check(false, "could not write " + path);
        items.emplace_back(fileUrlFromNativePath(path), 0);
    }
    // The README's bound: no further ahead than the first run where no thread can be had.
    const qsizetype bound = noThreadAtAll ? 16 : qsizetype(FreedesktopTrash::maxAhead);
    qsizetype mostAhead = 0;
    FreedesktopTrash::Environment trashEnv(trash, ::geteuid(), [] { return std::time(nullptr); });
    trashEnv.claimsFolder = root + "/data/trash-claims";
    trashEnv.beforeRename = [&] {
        mostAhead = std::max(mostAhead, entriesIn(trash + "/info") - entriesIn(trash + "/files"));
    };
    CleanupEngine::Environment env;
    env.guard.homePath = QFile::decodeName(root);
    env.trash = FreedesktopTrash(trashEnv);
    const auto outcome = CleanupEngine([](const CleanupRecord&) {}, std::move(env))
                             .cleanup(items, QStringLiteral("test"), QStringLiteral("test"), QStringLiteral("test"));

    report.check(outcome.trashed.size() == size_t(kFiles) && outcome.failed.empty(),
                 "the clean-up moved " + QByteArray::number(qulonglong(outcome.trashed.size())) + ", failed "
                     + QByteArray::number(qulonglong(outcome.failed.size())));
    report.check(entriesIn(work) == 0, "items were left in place");
    const auto listed = FreedesktopTrash::entries(trash);
    report.check(entriesIn(trash + "/files") == kFiles && entriesIn(trash + "/info") == kFiles
                     && listed.size() == size_t(kFiles),
                 "the Trash holds " + QByteArray::number(entriesIn(trash + "/files")) + " items, "
                     + QByteArray::number(entriesIn(trash + "/info")) + " info files");
    report.check(mostAhead <= bound, "info files were written " + QByteArray::number(mostAhead) + " ahead of the moves");
}

// A whole scan of a small home through the program's own services, to its end.
void scanWithoutThreads(ChildReport& report, const QByteArray& root)
{
    // The program's own folders lie beside the home: it holds the six files alone.
    const QByteArray home = root + "/home";
    for (const QByteArray& dir : {home, home + "/Documents", home + "/Pictures", root + "/config", root + "/cache",
                                  root + "/data"})
        if (::mkdir(dir.constData(), 0755) != 0)
            return report.check(false, "could not make " + dir);
    for (const QByteArray& file : {home + "/Documents/a.txt", home + "/Documents/b.txt", home + "/Documents/c.txt",
                                   home + "/Pictures/d.png", home + "/Pictures/e.png", home + "/f.txt"})
        if (!writeSmallFile(file))
            return report.check(false, "could not write " + file);
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_DATA_HOME", root + "/data");

    SettingsStore settings(QFile::decodeName(root + "/config/settings.json"));
    AppState state(settings, standardAppServices());
    bool loaded = false;
    state.loadPersistedData([&] { loaded = true; });
    QDeadlineTimer deadline(std::chrono::seconds(50));
    while (!loaded && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    report.check(loaded, "the saved data was never loaded");
    state.chooseFolderAndScan(fileUrlFromNativePath(home));
    while (state.isScanning() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    report.check(!state.isScanning(), "the scan never ended");
    report.check(state.scanPhase().kind() == ScanPhase::Kind::complete,
                 "the scan ended as " + QByteArray::number(int(state.scanPhase().kind())));
    qint64 files = 0;
    if (const FSNodePtr node = state.scanRootNode())
        for (const FSNodePtr& leaf : node->leafNodes())
            files += leaf->isDirectory() ? 0 : 1;
    report.check(files == 6, "the scan found " + QByteArray::number(files) + " files");
}

} // namespace

// Under a limit of processes no new thread can be made (1: none at all, 3: a couple, then no
// more). A fan-out, a clean-up to the Trash and a whole scan all finish with all their work done.
TEST(RefusedThreads, WorkIsDoneByTheThreadsThereAreAndNothingWaitsForOneThatNeverStarted)
{
    const uid_t user = unusedUser();
    const struct {
        const char* what;
        std::function<void(ChildReport&, const QByteArray& root, bool noThreadAtAll)> work;
    } rows[] = {
        {"a fan-out", [](ChildReport& r, const QByteArray&, bool) { fanOutWithoutThreads(r); }},
        {"a clean-up of 50 files", cleanupWithoutThreads},
        {"a scan of a small home", [](ChildReport& r, const QByteArray& root, bool) { scanWithoutThreads(r, root); }},
    };
    for (const rlim_t threads : {rlim_t(1), rlim_t(3)}) {
        for (const auto& row : rows) {
            SCOPED_TRACE((QByteArray(row.what) + ", at most " + QByteArray::number(qulonglong(threads)) + " threads")
                             .toStdString());
            QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/drovenkel-refused-XXXXXX"));
            ASSERT_TRUE(dir.isValid());
            const QByteArray root = QFile::encodeName(dir.path());
            if (::geteuid() == 0) {
                ASSERT_EQ(::chown(root.constData(), user, gid_t(user)), 0);
            }
            const LimitedChildOutcome outcome = runReporting(
                user, threads,
                [&](ChildReport& report) {
                    // The child really meets refused threads.
                    if (threads == 1) {
                        report.check(!ThreadStart::tryStart([] {}), "a thread was started");
                        WorkerPool pool(2);
                        report.check(!pool.tryStart([] {}), "a pool took a task it cannot run");
                        bool ran = false;
                        pool.start([&ran] { ran = true; });
                        report.check(ran, "a pool kept a task it cannot run");
                    }
                    row.work(report, root, threads == 1);
                },
                std::chrono::seconds(60));
            if (outcome.unlimited())
                GTEST_SKIP() << "a child cannot take another user with a limit of processes here";
            EXPECT_TRUE(outcome.ended) << "still running after the deadline: killed";
            EXPECT_TRUE(outcome.exitedWith(0)) << outcome.errorOutput.constData();
        }
    }
}
