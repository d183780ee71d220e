/*
 * Groups items whose distance lies below a threshold, passing membership on through chains, so two
 * members of one group may themselves be further apart. One `cluster` asks a callback for each
 * pair on the calling thread; the other compares image prints on several threads, gathers the
 * matching pairs and joins them afterwards on one. Both end in `sets`, and both return no value
 * when stopped, as opposed to an empty list when nothing is similar.
 */
#include "analysis/files/SimilarImagesClusterer.h"

#include "platform/ThreadStart.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

namespace drovenkel::SimilarImagesClusterer {

namespace {

// A forest of parent links in which a root is its own parent. Even `find` writes to it, so it must
// not be shared between threads without a lock.
class UnionFind {
public:
    explicit UnionFind(size_t n) : m_parent(n) { std::iota(m_parent.begin(), m_parent.end(), size_t(0)); }
    size_t find(size_t x)
    {
        while (m_parent[x] != x) {
            // With links 0→1→2→3, `find(0)` relinks 0 to 2, steps to 2 and then reaches root 3.
            m_parent[x] = m_parent[m_parent[x]]; // path halving
            x = m_parent[x];
        }
        return x;
    }
    void join(size_t a, size_t b)
    {
        const size_t ra = find(a), rb = find(b);
        if (ra != rb)
            m_parent[ra] = rb;
    }

private:
    std::vector<size_t> m_parent;
};

std::vector<std::vector<size_t>> sets(UnionFind& forest, size_t count)
{
    std::map<size_t, std::vector<size_t>> buckets;
    // Indices arrive in ascending order, so each set is sorted and its front is its smallest
    // member. Ordering the sets by that front makes the result independent of which roots the
    // joins happened to choose.
    for (size_t i = 0; i < count; ++i)
        buckets[forest.find(i)].push_back(i);
    std::vector<std::vector<size_t>> out;
    for (auto& [root, members] : buckets)
        if (members.size() >= 2)
            out.push_back(std::move(members));
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return out;
}

// A distance equal to the threshold does not join, nor does NaN.
bool joins(float d, float threshold) { return !std::isnan(d) && d < threshold; }

} // namespace

std::optional<std::vector<std::vector<size_t>>> cluster(size_t count, const PairDistance& distance, float threshold,
                                                        const std::stop_token& stop)
{
    UnionFind forest(count);
    for (size_t i = 0; i < count; ++i) {
        if (stop.stop_requested())
            return std::nullopt;
        for (size_t j = i + 1; j < count; ++j) {
            const std::optional<float> d = distance(i, j);
            if (d && joins(*d, threshold))
                forest.join(i, j);
        }
    }
    return sets(forest, count);
}

std::optional<std::vector<std::vector<size_t>>> cluster(const std::vector<std::optional<ImagePrint>>& prints,
                                                        float threshold, const std::stop_token& stop, int threads)
{
    // Only pictures with a print take part; a picture without one stays alone.
    std::vector<size_t> printed;
    for (size_t i = 0; i < prints.size(); ++i)
        if (prints[i])
            printed.push_back(i);
    // A pair at or above this raw distance cannot join: the calibration step is skipped for it.
    const float rawLimit = ImagePrint::rawFor(std::min(threshold, 1.0f));

    // Rows are handed out one by one; each thread keeps the pairs it found, joined at the end.
    std::atomic<size_t> nextRow{0};
    std::atomic<bool> stopped{false};
    std::mutex edgesMutex;
    std::vector<std::pair<size_t, size_t>> edges;
    const auto work = [&] {
        // Kept per thread so that the lock is taken once per thread and not once per pair.
        std::vector<std::pair<size_t, size_t>> found;
        for (size_t a; (a = nextRow++) < printed.size();) {
            if (stop.stop_requested()) {
                stopped = true;
                break;
            }
            const ImagePrint& pa = *prints[printed[a]];
            for (size_t b = a + 1; b < printed.size(); ++b) {
                const float raw = ImagePrint::rawDistance(pa, *prints[printed[b]], rawLimit);
                // Here `a` and `b` are positions in `printed`, not in `prints`.
                if (raw < rawLimit && joins(ImagePrint::calibrated(raw), threshold))
                    found.emplace_back(a, b);
            }
        }
        std::lock_guard lock(edgesMutex);
        edges.insert(edges.end(), found.begin(), found.end());
    };
    // One thread per started 64 prints, within the caller's limit: 200 prints allow 4, and a limit
    // of 0 still gives 1.
    const int n = std::max(1, std::min(threads, static_cast<int>(printed.size() / 64) + 1));
    {
        // The inner scope ends by joining the helpers, so `edges` is complete and no longer
        // written to when it is read below.
        std::vector<std::jthread> pool;
        for (int t = 1; t < n; ++t) {
            auto helper = ThreadStart::tryStart(work);
            if (!helper)
                break; // fewer threads, the same pairs
            pool.push_back(std::move(*helper));
        }
        // The calling thread takes rows as well, so the work gets done even if no helper starts.
        work();
    }
    // After a stop some rows were not compared, and groups built from the remaining pairs could be
    // incomplete.
    if (stopped || stop.stop_requested())
        return std::nullopt;

    UnionFind forest(printed.size());
    for (const auto& [a, b] : edges)
        forest.join(a, b);
    std::vector<std::vector<size_t>> out = sets(forest, printed.size());
    // Translates back to indices of `prints`; `printed` ascends, so the order holds. With
    // `printed` {0, 2, 5}, the set {1, 2} becomes {2, 5}.
    for (auto& set : out)
        for (size_t& member : set)
            member = printed[member];
    return out;
}

} // namespace drovenkel::SimilarImagesClusterer
