// drovenkel-bench search DIR TEXT | DIR --regex RE: walks DIR once, then times the file search
// over the tree (the free text, or one name rule with the expression), as one JSON line.
// drovenkel-bench fuzzy DIR: walks DIR once, then times the near-duplicate search over every
// file of the tree, as one JSON line.

#include "BenchCommand.h"
#include "BenchScan.h"

#include "analysis/files/FileSearchEngine.h"
#include "analysis/files/FuzzyDuplicateFinder.h"
#include "platform/UuidText.h"
#include "core/JsonCoding.h"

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
    const bool regex = args.size() == 3 && args[1] == "--regex";
    if (args.size() != 2 && !regex) {
        std::fprintf(stderr, "usage: drovenkel-bench search DIR TEXT | DIR --regex RE\n");
        return 2;
    }
    FileSearchQuery query;
    if (regex)
        query.rules.push_back({newUuid(), FileSearchField::name, FileSearchOperation::regularExpression,
                               QString::fromStdString(args[2])});
    else
        query.text = QString::fromStdString(args[1]);

    qint64 entries = 0;
    const FSNodePtr root = scanTree(args, entries);
    if (!root)
        return 1;
    const auto start = std::chrono::steady_clock::now();
    std::vector<FSNodePtr> hits;
    try {
        hits = FileSearchEngine::search(root, query, kSearchLimit);
    } catch (const FileSearchError& e) {
        std::fprintf(stderr, "drovenkel-bench: the expression does not compile: %s\n", qUtf8Printable(e.pattern));
        return 1;
    }
    const double seconds = secondsSince(start);
    finish({{"entries", entries},
            {"query", regex ? "regex" : "text"},
            {"hits", hits.size()},
            {"largest", hits.empty() ? std::string() : hits.front()->path().toStdString()},
            {"seconds", seconds},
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

const BenchRegistration searchRegistration("search", "DIR TEXT | DIR --regex RE", runSearch);
const BenchRegistration fuzzyRegistration("fuzzy", "DIR", runFuzzy);

} // namespace
