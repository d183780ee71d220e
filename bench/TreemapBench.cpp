// drovenkel-bench treemap N: the squarified layout of N items of one level (byte counts drawn
// from a log-normal distribution) in the map's drawing area, beside a std::stable_sort of the
// same doubles, as one JSON line.
// drovenkel-bench treemap DIR: walks DIR and lays out the children of every folder, as the
// map does when it shows a folder, with the largest folder beside its sort.

#include "BenchCommand.h"

#include "persistence/DiagnosticLogger.h"
#include "platform/DeferredRunner.h"
#include "platform/SettingsStore.h"
#include "scan/ExclusionList.h"
#include "scan/ScanEngine.h"
#include "ui/map/TreemapLayout.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>

using namespace drovenkel;

namespace {

// The JSON line in runGenerated spells this size out as the text 1000x420, so the two have to
// change together.
constexpr TreemapLayout::Frame kFrame{0, 0, 1000, 420};

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs the work one after another, sorts the times and takes the middle one, so a single slow run
// does not move the result. With 5 runs that is index 2. The count must be at least 1, because
// with no times there is no element to return.
template <typename Work>
double medianMilliseconds(int runs, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(millisecondsSince(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Each run sorts a new copy, since sorting in place would hand every later run values that are
// already in order. The time therefore includes making the copy.
double stableSortMilliseconds(const std::vector<double>& values, int runs)
{
    return medianMilliseconds(runs, [&] {
        std::vector<double> copy = values;
        std::stable_sort(copy.begin(), copy.end(), std::greater<double>());
    });
}

// Large inputs get fewer runs to keep the total time bearable: 60,000 items give 15 runs, 1,000
// items give 101. The counts are odd, so the median has as many times below it as above.
int runCount(size_t n)
{
    return n >= 500'000 ? 5 : n >= 50'000 ? 15 : 101;
}

// Times the layout twice over the same values: place works on the bare doubles, layout on full
// items with their strings. The difference between the two shows what the items add, and the sort
// of the same doubles is the yardstick for both ratios.
int runGenerated(size_t n)
{
    // The fixed seed repeats the same values from run to run with the same standard library, so
    // results can be compared.
    std::mt19937_64 random(42);
    std::lognormal_distribution<double> bytes(12, 2.5);
    std::vector<double> values(n);
    // Rounding may give 0 for a very small draw; adding 1 keeps every value at 1 or more.
    for (auto& v : values)
        v = std::round(bytes(random)) + 1;
    std::vector<TreemapItem> items;
    items.reserve(n);
    const QString source = QStringLiteral("source");
    for (size_t i = 0; i < n; ++i)
        items.push_back({QString::number(i), values[i], source, QStringLiteral("item")});

    const int runs = runCount(n);
    size_t placed = 0;
    const double place = medianMilliseconds(runs, [&] { placed = TreemapLayout::place(values, kFrame).size(); });
    const double layout = medianMilliseconds(runs, [&] { TreemapLayout::layout(items, kFrame); });
    const double sort = stableSortMilliseconds(values, runs);
    const nlohmann::ordered_json line{{"bench", "treemap"},
                                      {"items", n},
                                      {"placed", placed},
                                      {"frame", "1000x420"},
                                      {"runs", runs},
                                      {"place_ms", place},
                                      {"layout_ms", layout},
                                      {"stable_sort_ms", sort},
                                      {"place_over_sort", place / sort},
                                      {"layout_over_sort", layout / sort},
                                      {"extra_bytes_per_item", sizeof(TreemapLayout::Placement) + 16},
                                      {"peak_rss_kib", peakRssKiB()}};
    std::printf("%s\n", line.dump().c_str());
    return 0;
}

// Measures two things: one pass over every folder that has children, then the median for the
// folder with the most children beside its sort. The folder lists hold bare pointers into the
// scanned tree, so result must stay alive until the last measurement. A scan that throws ends the
// command with status 1.
int runFolder(const QString& folder)
{
    QTemporaryDir logDir;
    SettingsStore settings{QString()};
    ExclusionList exclusions{settings};
    DiagnosticLogger log{logDir.path(), false, [] { return Date::now(); }, std::make_shared<ThreadDeferredRunner>()};
    ScanEngine::Environment env;
    // The environment stores plain addresses. Both objects are declared before the engine and so
    // are destroyed after it.
    env.exclusions = &exclusions;
    env.logger = &log;
    ScanEngine engine(env);
    ScanEngine::ScanResult result;
    try {
        result = engine.scan(QUrl::fromLocalFile(QDir(folder).absolutePath()), {}, {});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drovenkel-bench: %s\n", e.what());
        return 1;
    }

    std::vector<const FSNode*> folders;
    // The stack replaces recursion, so a deeply nested tree cannot exhaust the call stack. The
    // order of the visit does not matter to the totals.
    std::vector<const FSNode*> stack{result.root.get()};
    while (!stack.empty()) {
        const FSNode* n = stack.back();
        stack.pop_back();
        if (!n->children().empty())
            folders.push_back(n);
        for (const auto& c : n->children())
            stack.push_back(c.get());
    }
    const auto valuesOf = [](const FSNode* n) {
        std::vector<double> v;
        v.reserve(n->children().size());
        for (const auto& c : n->children())
            v.push_back(static_cast<double>(c->size()));
        return v;
    };
    size_t children = 0;
    // The clock covers building each folder's list of sizes as well as placing it, and this pass
    // runs only once. The figures for the largest folder leave the list building out.
    const auto start = std::chrono::steady_clock::now();
    for (const FSNode* f : folders) {
        const auto values = valuesOf(f);
        children += TreemapLayout::place(values, kFrame).size();
    }
    const double everyFolder = millisecondsSince(start);

    const FSNode* largest = *std::max_element(folders.begin(), folders.end(), [](const FSNode* a, const FSNode* b) {
        return a->children().size() < b->children().size();
    });
    const auto values = valuesOf(largest);
    const int runs = runCount(values.size());
    const double place = medianMilliseconds(runs, [&] { TreemapLayout::place(values, kFrame); });
    const double sort = stableSortMilliseconds(values, runs);
    // A tiny folder may sort in less time than the clock can show; the ratio is then written as
    // 0.0 instead of dividing by zero.
    const nlohmann::ordered_json line{{"bench", "treemap-folder"},
                                      {"folders", folders.size()},
                                      {"tiles", children},
                                      {"every_folder_ms", everyFolder},
                                      {"largest_folder_children", values.size()},
                                      {"largest_place_ms", place},
                                      {"largest_stable_sort_ms", sort},
                                      {"largest_place_over_sort", sort > 0 ? place / sort : 0.0},
                                      {"peak_rss_kib", peakRssKiB()}};
    std::printf("%s\n", line.dump().c_str());
    return 0;
}

// The argument is tried as a number first, so a folder named 500 has to be given as ./500. Zero,
// or a count above the limit, falls through to the folder test and is refused with status 2 unless
// a folder has that name.
int runTreemap(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: drovenkel-bench treemap N|DIR\n");
        return 2;
    }
    const QString arg = QString::fromStdString(args[0]);
    bool isNumber = false;
    const qulonglong n = arg.toULongLong(&isNumber);
    if (isNumber && n > 0 && n <= 50'000'000)
        return runGenerated(static_cast<size_t>(n));
    if (QFileInfo(arg).isDir())
        return runFolder(arg);
    std::fprintf(stderr, "drovenkel-bench treemap: %s is neither a count (1 to 50,000,000) nor a folder\n", args[0].c_str());
    return 2;
}

// Nothing in this file calls runTreemap directly; the command name given here is the word the user
// types first.
const BenchRegistration treemapRegistration("treemap", "N|DIR", runTreemap);

} // namespace
