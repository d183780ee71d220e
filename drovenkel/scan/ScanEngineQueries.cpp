// Queries over a finished tree: the largest items and the long-unused large files.

#include "scan/ScanEngine.h"

#include <QDateTime>
#include <algorithm>
#include <limits>

namespace drovenkel {

namespace {

// Largest first; equal sizes keep their order.
void stableSizeSort(std::vector<FSNode*>& nodes)
{
    std::stable_sort(nodes.begin(), nodes.end(), [](const FSNode* a, const FSNode* b) { return a->size() > b->size(); });
}

std::vector<FSNodePtr> shared(const std::vector<FSNode*>& nodes, size_t limit)
{
    std::vector<FSNodePtr> out;
    out.reserve(std::min(nodes.size(), limit));
    for (size_t i = 0; i < nodes.size() && i < limit; ++i)
        out.emplace_back(nodes[i]);
    return out;
}

void pushChildren(std::vector<FSNode*>& stack, const FSNode* node)
{
    for (const auto& c : node->children())
        stack.push_back(c.get());
}

} // namespace

std::vector<FSNodePtr> ScanEngine::largeFiles(const FSNodePtr& root, int limit)
{
    if (!root || limit <= 0)
        return {};
    const size_t cap = static_cast<size_t>(limit);
    // A directory below the root and the span of visits its subtree takes: a node visited
    // within the span lies inside it. Told by position, not by path, so that a deep tree costs
    // no more than a wide one (a path is built from the whole parent chain).
    struct Candidate {
        FSNode* node;
        size_t first; // its own visit
        size_t end;   // the first visit after its subtree
    };
    // A null node marks the end of the subtree of candidate `closes`.
    struct Entry {
        FSNode* node;
        size_t closes;
    };
    std::vector<Entry> stack;
    for (const auto& c : root->children())
        stack.push_back({c.get(), 0});
    std::vector<FSNode*> kept;
    kept.reserve(cap);
    std::vector<Candidate> candidates;
    size_t filesSeen = 0;
    size_t visits = 0;
    // The first of the smallest kept files, found again only when it is replaced: most files
    // of a large tree are compared with it alone.
    size_t smallest = 0;
    const auto findSmallest = [&] {
        smallest = 0;
        for (size_t i = 1; i < kept.size(); ++i)
            if (kept[i]->size() < kept[smallest]->size())
                smallest = i;
    };

    while (!stack.empty()) {
        const Entry e = stack.back();
        stack.pop_back();
        if (!e.node) {
            if (e.closes < candidates.size()) // none once enough files were seen
                candidates[e.closes].end = visits;
            continue;
        }
        FSNode* n = e.node;
        const size_t visit = visits++;
        if (n->isDirectory()) {
            if (filesSeen < cap) {
                stack.push_back({nullptr, candidates.size()});
                candidates.push_back({n, visit, std::numeric_limits<size_t>::max()});
            }
            for (const auto& c : n->children())
                stack.push_back({c.get(), 0});
            continue;
        }
        if (++filesSeen == cap)
            candidates.clear(); // enough files: directories will not be needed
        if (kept.size() < cap) {
            kept.push_back(n);
            if (kept.size() == cap)
                findSmallest();
        } else if (kept[smallest]->size() < n->size()) {
            kept[smallest] = n;
            findSmallest();
        }
    }
    stableSizeSort(kept);
    if (filesSeen >= cap)
        return shared(kept, cap);

    // Fewer files than asked for: fill up with the largest directories, leaving out those
    // inside a directory already taken.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.node->size() > b.node->size(); });
    std::vector<const Candidate*> taken;
    for (const Candidate& d : candidates) {
        if (filesSeen + taken.size() >= cap)
            break;
        const bool inside = std::any_of(taken.begin(), taken.end(), [&](const Candidate* t) {
            return t->first < d.first && d.first < t->end;
        });
        if (!inside)
            taken.push_back(&d);
    }
    for (const Candidate* d : taken)
        kept.push_back(d->node);
    stableSizeSort(kept);
    return shared(kept, cap);
}

std::vector<FSNodePtr> ScanEngine::forgottenFiles(const FSNodePtr& root, int days, qint64 minimumSize, int limit,
                                                  std::stop_token stop)
{
    if (limit < 1 || !root)
        return {};
    const size_t cap = static_cast<size_t>(limit);
    const Date earliest(std::numeric_limits<double>::lowest());
    const QDateTime cutoffTime = QDateTime::currentDateTime().addDays(-static_cast<qint64>(days));
    const Date cutoff = cutoffTime.isValid()
        ? Date::fromSecondsSince1970(static_cast<double>(cutoffTime.toMSecsSinceEpoch()) / 1000.0)
        : earliest;

    std::vector<FSNode*> stack{root.get()};
    std::vector<FSNode*> found;
    while (!stack.empty()) {
        if (stop.stop_requested())
            return {};
        FSNode* n = stack.back();
        stack.pop_back();
        if (!n->isDirectory() && n->size() >= minimumSize) {
            const Date reference = n->lastAccessed().value_or(n->lastModified().value_or(earliest));
            if (reference < cutoff) {
                found.push_back(n);
                if (found.size() >= 2 * cap) {
                    stableSizeSort(found);
                    found.resize(cap);
                }
            }
        }
        pushChildren(stack, n);
    }
    stableSizeSort(found);
    return shared(found, cap);
}

} // namespace drovenkel
