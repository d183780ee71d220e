// drovenkel-bench tree-passes DIR [ROUNDS]: walks DIR once, then times each pass the scan makes
// over the finished tree on its own, one after the other (median of ROUNDS, default 5), as
// one JSON line. The pipeline runs these side by side; measured alone they show what each
// costs, free of the others' contention.

#include "BenchCommand.h"
#include "BenchScan.h"

#include "analysis/cleanup/ProjectScanner.h"
#include "analysis/files/FileCategoryScanner.h"
#include "analysis/vm/VMScanner.h"
#include "persistence/FileSearchIndexStore.h"
#include "pipeline/DuplicateStage.h"
#include "scan/ScanEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

using namespace drovenkel;

namespace {

double medianMs(int rounds, const std::function<void()>& pass)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pass();
        times.push_back(secondsSince(start) * 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int runTreePasses(const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 2) {
        std::fprintf(stderr, "usage: drovenkel-bench tree-passes DIR [ROUNDS]\n");
        return 2;
    }
    const int rounds = args.size() == 2 ? std::max(1, std::atoi(args[1].c_str())) : 5;
    BenchEnvironment b;
    ScanEngine engine(b.env);
    ScanEngine::ScanResult result;
    try {
        result = engine.scan(folderArgument(args), {}, {});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drovenkel-bench: %s\n", e.what());
        return 1;
    }
    const FSNodePtr tree = result.root;
    QTemporaryDir indexDir;
    FileSearchIndexStore indexStore(indexDir.path());

    size_t sink = 0; // keeps every result alive long enough to count
    nlohmann::ordered_json passes = nlohmann::ordered_json::object();
    passes["projects"] = medianMs(rounds, [&] {
        sink += ProjectScanner().scan(tree, QStringLiteral("bench-volume"), 10000).size();
    });
    passes["categories"] = medianMs(rounds, [&] { sink += FileCategoryScanner().scan(tree, {}).size(); });
    passes["large-files"] = medianMs(rounds, [&] { sink += ScanEngine::largeFiles(tree, 50).size(); });
    passes["forgotten-files"] = medianMs(rounds, [&] {
        sink += ScanEngine::forgottenFiles(tree, 365, 500'000'000, 10000, {}).size();
    });
    passes["virtual-machines"] = medianMs(rounds, [&] { sink += VMScanner().scan(tree, {}).machines.size(); });
    passes["duplicate-candidates"] = medianMs(rounds, [&] {
        sink += DuplicateStage::collectDuplicateCandidates(tree).nodes.size();
    });
    passes["search-index"] = medianMs(rounds, [&] {
        sink += indexStore.prepare(*tree, {}) ? 1 : 0;
    });

    const nlohmann::ordered_json line{{"rounds", rounds}, {"passesMs", passes}, {"peakRssKiB", peakRssKiB()},
                                      {"results", sink}};
    std::printf("%s\n", line.dump().c_str());
    leaveNow(0, {&indexDir, &b.logDir});
}

const BenchRegistration treePassesRegistration("tree-passes", "DIR [ROUNDS]", runTreePasses);

} // namespace
