// drovenkel-bench scan DIR: one walk of DIR, as one JSON line.
// drovenkel-bench scan-cancel DIR [AFTER_MS]: how long a walk takes to stop once cancelled.

#include "BenchCommand.h"
#include "BenchScan.h"

#include "core/CancellationError.h"
#include "scan/ScanEngine.h"
#include "core/JsonCoding.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

using namespace drovenkel;

namespace {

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
    std::fflush(stdout);
    std::_Exit(0);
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
        cancelled = true;
    }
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

} // namespace
