// drovenkel-bench scan DIR: one walk of DIR, as one JSON line.
// drovenkel-bench scan-cancel DIR [AFTER_MS]: how long a walk takes to stop once cancelled.

#include "BenchCommand.h"
#include "BenchScan.h"

#include "core/CancellationError.h"
#include "scan/ScanEngine.h"
#include "core/JsonCoding.h"

#include <QFile>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

using namespace drovenkel;

namespace {

// Measures the scan engine in three ways: a plain walk, a walk of a very deep folder chain, and
// the delay between a stop request and the walk's return. Each handler sets up its own environment
// and engine, runs one walk and prints one line. The clock is read before the resulting tree is
// counted, so counting is not part of the time. Only the plain walk leaves the process without
// unwinding; the deep one has to return normally so that its temporary folder is removed.
int runScan(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: drovenkel-bench scan DIR\n");
        return 2;
    }
    BenchEnvironment b;
    ScanEngine engine(b.env);
    const auto start = std::chrono::steady_clock::now();
    ScanEngine::ScanResult result;
    try {
        result = engine.scan(folderArgument(args), {}, {});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drovenkel-bench: %s\n", e.what());
        return 1;
    }
    const double seconds = secondsSince(start);

    qint64 files = 0;
    qint64 directories = 0;
    // An explicit stack instead of recursion, so a deep tree cannot exhaust the call stack. The
    // pointers do not own the nodes; result keeps them alive. The root counts as an entry too.
    std::vector<const FSNode*> stack{result.root.get()};
    while (!stack.empty()) {
        const FSNode* n = stack.back();
        stack.pop_back();
        (n->isDirectory() ? directories : files) += 1;
        for (const auto& c : n->children())
            stack.push_back(c.get());
    }
    const nlohmann::ordered_json line{{"entries", files + directories},
                                      {"files", files},
                                      {"directories", directories},
                                      {"bytes", result.root->size()},
                                      {"skipped", result.skippedDirectories.size()},
                                      {"seconds", seconds},
                                      {"peakRssKiB", peakRssKiB()}};
    std::printf("%s\n", line.dump().c_str());
    // Leave without releasing the tree, as any command-line tool would: the system takes the
    // memory back at once.
    b.log.shutdown();
    leaveNow(0, {&b.logDir});
}

// A chain of LEVELS nested folders (each named "d", one small file every thousand levels) in a
// temporary folder, walked once; its time grows with the depth, not with its square.
int runDeep(const std::vector<std::string>& args)
{
    // atoi gives 0 for text that is not a number, which the check below turns away.
    const int levels = args.empty() ? 30000 : std::atoi(args[0].c_str());
    if (args.size() > 1 || levels < 1) {
        std::fprintf(stderr, "usage: drovenkel-bench scan-deep [LEVELS]\n");
        return 2;
    }
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/drovenkel-bench-deep-XXXXXX"));
    // This descriptor stays open for both building and removal. All calls work relative to a
    // descriptor because the full path, some 60,000 characters at 30,000 levels, would exceed the
    // system's path limit.
    const int top = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A duplicate, so that the loop can close each level behind it without losing top.
    int at = ::dup(top);
    for (int i = 0; i < levels && at >= 0; ++i) {
        if (::mkdirat(at, "d", 0755) != 0)
            break;
        const int next = ::openat(at, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The file goes into the folder just made: 30,000 levels hold 30 files.
        if (i % 1000 == 0) {
            const int f = ::openat(next, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (f >= 0 && ::write(f, "x", 1) == 1)
                ::close(f);
        }
        ::close(at);
        // If opening failed this is negative and ends the loop; the shorter chain then shows in
        // the count at the end.
        at = next;
    }
    if (at >= 0)
        ::close(at);

    BenchEnvironment b;
    ScanEngine engine(b.env);
    const auto start = std::chrono::steady_clock::now();
    qint64 directories = 0;
    double seconds = 0;
    try {
        const auto result = engine.scan(QUrl::fromLocalFile(dir.path()), {}, {});
        seconds = secondsSince(start);
        // Follows the single subfolder of each level down and counts the root as well.
        for (const FSNode* n = result.root.get(); n; ++directories) {
            const FSNode* next = nullptr;
            for (const auto& c : n->children())
                if (c->isDirectory())
                    next = c.get();
            n = next;
        }
    } catch (const std::exception& e) {
        // No return here: the chain still has to be taken apart. The count stays 0, so the exit
        // code is 1.
        std::fprintf(stderr, "drovenkel-bench: %s\n", e.what());
    }

    // Taken apart from the top, one level at a time: no path ever gets longer than two names.
    for (;;) {
        // Each round lifts the second level out as "t", removes the emptied first level and
        // renames "t" to "d", so the chain gets one shorter. Three levels take three rounds; in
        // the last there is no "d/d", the rename fails, and the remaining folder is removed before
        // the loop ends.
        if (::renameat(top, "d/d", top, "t") != 0) {
            if (::unlinkat(top, "d/f", 0) == 0 && ::renameat(top, "d/d", top, "t") == 0) {
                // the level held a file as well
            } else {
                ::unlinkat(top, "d/f", 0);
                ::unlinkat(top, "d", AT_REMOVEDIR);
                break;
            }
        }
        ::unlinkat(top, "d/f", 0);
        ::unlinkat(top, "d", AT_REMOVEDIR);
        ::renameat(top, "t", top, "d");
    }
    ::close(top);

    const nlohmann::ordered_json line{{"levels", levels},
                                      {"directories", directories},
                                      {"seconds", seconds},
                                      {"peakRssKiB", peakRssKiB()}};
    std::printf("%s\n", line.dump().c_str());
    b.log.shutdown();
    // The temporary folder itself is the extra one: 30,000 levels must give 30,001 directories.
    return directories == levels + 1 ? 0 : 1;
}

int runCancel(const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 2) {
        std::fprintf(stderr, "usage: drovenkel-bench scan-cancel DIR [AFTER_MS]\n");
        return 2;
    }
    const int afterMs = args.size() == 2 ? std::stoi(args[1]) : 200;
    BenchEnvironment b;
    ScanEngine engine(b.env);
    std::stop_source stop;
    // Written by the canceller thread and read only after join(), which makes the plain variable
    // free of a data race.
    std::chrono::steady_clock::time_point requested;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        requested = std::chrono::steady_clock::now();
        stop.request_stop();
    });
    bool cancelled = false;
    try {
        engine.scan(folderArgument(args), {}, {}, stop.get_token());
    } catch (const CancellationError&) {
        // Stays false when the walk ends before the request arrives; stopMs is then reported as 0.
        cancelled = true;
    }
    // Taken before join(), which may still wait out the rest of afterMs if the walk finished
    // early.
    const auto returned = std::chrono::steady_clock::now();
    canceller.join();
    const nlohmann::ordered_json line{
        {"cancelled", cancelled},
        {"afterMs", afterMs},
        {"stopMs", cancelled ? std::chrono::duration<double, std::milli>(returned - requested).count() : 0.0}};
    std::printf("%s\n", line.dump().c_str());
    return 0;
}

const BenchRegistration scanRegistration("scan", "DIR", runScan);
const BenchRegistration cancelRegistration("scan-cancel", "DIR [AFTER_MS]", runCancel);
const BenchRegistration deepRegistration("scan-deep", "[LEVELS]", runDeep);

} // namespace
