// drovenkel-bench search DIR [TEXT | --regex RE]...: walks DIR once, then times the file search
// over the tree for each query (a free text, or one name rule with the expression), the median
// of five rounds, as one JSON line. Without queries: "txt" (many hits), "f0013" (few) and the
// expression f00[0-3]7\.md$, the queries of bench/make-search-tree.py's numbered tree.
// drovenkel-bench fuzzy DIR: walks DIR once, then times the near-duplicate search over every
// file of the tree, as one JSON line.

#include "BenchCommand.h"
#include "BenchScan.h"

#include "analysis/files/FileSearchEngine.h"
#include "analysis/files/FuzzyDuplicateFinder.h"
#include "platform/UuidText.h"
#include "core/JsonCoding.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

using namespace drovenkel;

namespace {

constexpr int kSearchLimit = 500; // what the application asks for

// The tree of DIR and its number of entries; none when the walk failed (said on stderr).
FSNodePtr scanTree(const std::vector<std::string>& args, qint64& entries)
{
    BenchEnvironment b;
    ScanEngine engine(b.env);
    FSNodePtr root;
    try {
        root = engine.scan(folderArgument(args), {}, {}).root;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drovenkel-bench: %s\n", e.what());
        return {};
    }
    entries = 0;
    std::vector<const FSNode*> stack{root.get()};
    while (!stack.empty()) {
        const FSNode* n = stack.back();
        stack.pop_back();
        ++entries;
        for (const auto& c : n->children())
            stack.push_back(c.get());
    }
    return root;
}

// Leaves without releasing the tree, as the scan benchmark does.
[[noreturn]] void finish(const nlohmann::ordered_json& line)
{
    std::printf("%s\n", line.dump().c_str());
    leaveNow(0);
}

int runSearch(const std::vector<std::string>& args)
{
    constexpr int kRounds = 5;
    struct Query {
        std::string shown;
        bool regex;
        FileSearchQuery query;
    };
    std::vector<Query> queries;
    std::vector<std::string> given(args.begin() + std::min<size_t>(args.size(), 1), args.end());
    if (given.empty())
        given = {"txt", "f0013", "--regex", "f00[0-3]7\\.md$"};
    for (size_t i = 0; i < given.size(); ++i) {
        Query q{given[i], given[i] == "--regex", {}};
        if (q.regex) {
            if (++i == given.size()) {
                std::fprintf(stderr, "usage: drovenkel-bench search DIR [TEXT | --regex RE]...\n");
                return 2;
            }
            q.shown = given[i];
            q.query.rules.push_back({newUuid(), FileSearchField::name, FileSearchOperation::regularExpression,
                                     QString::fromStdString(given[i])});
        } else {
            q.query.text = QString::fromStdString(given[i]);
        }
        queries.push_back(std::move(q));
    }
    if (args.empty()) {
        std::fprintf(stderr, "usage: drovenkel-bench search DIR [TEXT | --regex RE]...\n");
        return 2;
    }

    qint64 entries = 0;
    const FSNodePtr root = scanTree(args, entries);
    if (!root)
        return 1;
    nlohmann::ordered_json results = nlohmann::ordered_json::array();
    double slowest = 0;
    for (const Query& q : queries) {
        std::vector<double> times;
        std::vector<FSNodePtr> hits;
        for (int round = 0; round < kRounds; ++round) {
            const auto start = std::chrono::steady_clock::now();
            try {
                hits = FileSearchEngine::search(root, q.query, kSearchLimit);
            } catch (const FileSearchError& e) {
                std::fprintf(stderr, "drovenkel-bench: the expression does not compile: %s\n", qUtf8Printable(e.pattern));
                return 1;
            }
            times.push_back(secondsSince(start));
        }
        std::sort(times.begin(), times.end());
        slowest = std::max(slowest, times[kRounds / 2]);
        results.push_back({{"query", q.shown},
                           {"kind", q.regex ? "regex" : "text"},
                           {"hits", hits.size()},
                           {"largest", hits.empty() ? std::string() : hits.front()->path().toStdString()},
                           {"seconds", times[kRounds / 2]},
                           {"fastest", times.front()},
                           {"slowest", times.back()}});
    }
    finish({{"entries", entries},
            {"rounds", kRounds},
            {"queries", results},
            {"seconds", slowest},
            {"peakRssKiB", peakRssKiB()}});
}

int runFuzzy(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: drovenkel-bench fuzzy DIR\n");
        return 2;
    }
    qint64 entries = 0;
    const FSNodePtr root = scanTree(args, entries);
    if (!root)
        return 1;
    std::vector<FSNodePtr> candidates;
    for (const FSNodePtr& leaf : root->leafNodes())
        if (!leaf->isDirectory())
            candidates.push_back(leaf);
    const auto start = std::chrono::steady_clock::now();
    const auto groups = FuzzyDuplicateFinder().findFuzzyDuplicates(candidates);
    const double seconds = secondsSince(start);
    size_t members = 0;
    for (const auto& g : groups)
        members += g.members().size();
    finish({{"entries", entries},
            {"candidates", candidates.size()},
            {"groups", groups.size()},
            {"members", members},
            {"seconds", seconds},
            {"peakRssKiB", peakRssKiB()}});
}

const BenchRegistration searchRegistration("search", "DIR [TEXT | --regex RE]...", runSearch);
const BenchRegistration fuzzyRegistration("fuzzy", "DIR", runFuzzy);

} // namespace
