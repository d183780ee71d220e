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
    std::vector<FSNode*> stack;
    pushChildren(stack, root.get());
    std::vector<FSNode*> kept;
    kept.reserve(cap);
    std::vector<FSNode*> candidates;
    size_t filesSeen = 0;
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
        FSNode* n = stack.back();
        stack.pop_back();
        if (n->isDirectory()) {
            if (filesSeen < cap)
                candidates.push_back(n);
            pushChildren(stack, n);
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
    stableSizeSort(candidates);
    std::vector<FSNode*> taken;
    std::vector<QString> takenPaths;
    for (FSNode* d : candidates) {
        if (filesSeen + taken.size() >= cap)
            break;
        const QString path = d->path();
        const bool inside = std::any_of(takenPaths.begin(), takenPaths.end(), [&](const QString& t) {
            return path.startsWith(t.endsWith(QLatin1Char('/')) ? t : t + QLatin1Char('/'));
        });
        if (inside)
            continue;
        taken.push_back(d);
        takenPaths.push_back(path);
    }
    kept.insert(kept.end(), taken.begin(), taken.end());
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
