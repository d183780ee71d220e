#include "analysis/files/FuzzyDuplicateFinder.h"

#include "core/CancellationError.h"
#include "core/FuzzyConfidence.h"
#include "core/PathExtension.h"
#include "platform/UuidText.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <array>
#include <bit>
#include <numeric>

namespace drovenkel {

namespace {

// Normalised names hold 37 symbols (a-z, 0-9, space). A name's bigrams are a set over the
// 37 × 37 pairs plus the 37 single symbols (a name of one character), kept as a bit set, so
// a pair's similarity is a popcount instead of a set merge.
constexpr int kSymbols = 37;
constexpr int kBigramIds = kSymbols * kSymbols + kSymbols;
constexpr int kWords = (kBigramIds + 63) / 64;
using BigramSet = std::array<uint64_t, kWords>;

int symbolOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z')
        return u - 'a';
    if (u >= '0' && u <= '9')
        return 26 + (u - '0');
    return 36;
}

struct File {
    FSNode* node = nullptr;
    qint64 size = 0;
    size_t pathHash = 0;
    QByteArray path;
    BigramSet bigrams{};
    int bigramCount = 0; // 0: the name normalised to nothing and never links
};

File describe(FSNode* node)
{
    File f;
    f.node = node;
    f.size = node->size();
    f.path = node->nativePath();
    f.pathHash = qHash(f.path);
    const QString normalized = FuzzyDuplicateFinder::normalizedName(node->name());
    const auto set = [&f](int id) { f.bigrams[size_t(id / 64)] |= uint64_t(1) << (id % 64); };
    if (normalized.size() == 1)
        set(kSymbols * kSymbols + symbolOf(normalized[0]));
    for (qsizetype i = 0; i + 1 < normalized.size(); ++i)
        set(symbolOf(normalized[i]) * kSymbols + symbolOf(normalized[i + 1]));
    for (uint64_t w : f.bigrams)
        f.bigramCount += std::popcount(w);
    return f;
}

bool sameUrl(const File& a, const File& b)
{
    return a.node == b.node || (a.pathHash == b.pathHash && a.path == b.path);
}

double sizeRatio(qint64 a, qint64 b)
{
    return a <= b ? double(a) / double(b) : double(b) / double(a);
}

class UnionFind {
public:
    explicit UnionFind(size_t n) : m_parent(n) { std::iota(m_parent.begin(), m_parent.end(), 0); }

    uint32_t find(uint32_t x)
    {
        while (m_parent[x] != x) {
            m_parent[x] = m_parent[m_parent[x]];
            x = m_parent[x];
        }
        return x;
    }

    void link(uint32_t i, uint32_t j)
    {
        const uint32_t ri = find(i), rj = find(j);
        if (ri != rj)
            m_parent[ri] = rj;
    }

private:
    std::vector<uint32_t> m_parent;
};

// A linked pair: positions and the counts its name similarity comes from.
struct Edge {
    uint16_t i, j;
    uint16_t shared, all;
};

std::vector<FuzzyDuplicateGroup> clusterGroup(const std::vector<FSNode*>& nodes, const std::stop_token& stop)
{
    const size_t n = nodes.size();
    std::vector<File> files;
    files.reserve(n);
    for (FSNode* node : nodes)
        files.push_back(describe(node));

    // Only pairs whose size ratio reaches the threshold can link: walking the files by size,
    // each meets the larger ones until the ratio falls below it. The pairs tested are those
    // of the plain all-pairs walk that pass the size test; linking is order-free.
    std::vector<uint32_t> bySize(n);
    std::iota(bySize.begin(), bySize.end(), 0);
    std::stable_sort(bySize.begin(), bySize.end(), [&](uint32_t a, uint32_t b) { return files[a].size < files[b].size; });

    UnionFind sets(n);
    std::vector<Edge> edges;
    for (size_t s = 0; s < n; ++s) {
        throwIfCancelled(stop);
        const File& small = files[bySize[s]];
        if (small.size < 1 || small.bigramCount == 0)
            continue;
        for (size_t t = s + 1; t < n; ++t) {
            const File& large = files[bySize[t]];
            if (sizeRatio(small.size, large.size) < FuzzyDuplicateFinder::kMinimumSizeRatio)
                break;
            if (large.bigramCount == 0 || sameUrl(small, large))
                continue;
            // The similarity cannot reach 0.5 when one set is less than half the other.
            const int lo = std::min(small.bigramCount, large.bigramCount);
            const int hi = std::max(small.bigramCount, large.bigramCount);
            if (2 * lo < hi)
                continue;
            int shared = 0;
            for (int w = 0; w < kWords; ++w)
                shared += std::popcount(small.bigrams[size_t(w)] & large.bigrams[size_t(w)]);
            const int all = small.bigramCount + large.bigramCount - shared;
            if (double(shared) / double(all) < FuzzyDuplicateFinder::kMinimumNameSimilarity)
                continue;
            const uint32_t a = std::min(bySize[s], bySize[t]), b = std::max(bySize[s], bySize[t]);
            sets.link(a, b);
            edges.push_back({uint16_t(a), uint16_t(b), uint16_t(shared), uint16_t(all)});
        }
    }

    // Sets in the order of their first position; each lists its positions in ascending order.
    std::vector<std::vector<uint32_t>> members;
    std::vector<int> setOfRoot(n, -1);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t root = sets.find(i);
        if (setOfRoot[root] < 0) {
            setOfRoot[root] = int(members.size());
            members.emplace_back();
        }
        members[size_t(setOfRoot[root])].push_back(i);
    }
    // The weakest direct link of each set, over all its pairs, not only the first ten.
    std::vector<double> similarity(members.size(), 1.0), ratio(members.size(), 1.0);
    for (const Edge& e : edges) {
        const auto set = size_t(setOfRoot[sets.find(e.i)]);
        similarity[set] = std::min(similarity[set], double(e.shared) / double(e.all));
        ratio[set] = std::min(ratio[set], sizeRatio(files[e.i].size, files[e.j].size));
    }

    std::vector<FuzzyDuplicateGroup> groups;
    for (size_t set = 0; set < members.size(); ++set) {
        const auto& positions = members[set];
        if (positions.size() < 2)
            continue;
        std::vector<FSNodePtr> shown;
        for (size_t k = 0; k < positions.size() && k < FuzzyDuplicateFinder::kMemberLimit; ++k)
            shown.emplace_back(files[positions[k]].node);
        if (auto group = FuzzyDuplicateGroup::make(newUuid(), std::move(shown),
                                                   fuzzyConfidence(ratio[set], similarity[set]), similarity[set],
                                                   ratio[set]))
            groups.push_back(std::move(*group));
    }
    return groups;
}

} // namespace

QString FuzzyDuplicateFinder::normalizedName(const QString& name)
{
    const QString extension = pathExtension(name);
    const QString base = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
    const QString lower = base.toLower();
    QString out;
    out.reserve(lower.size());
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const QChar c = lower[i];
        // One space per character: a surrogate pair is one character.
        if (c.isHighSurrogate() && i + 1 < lower.size() && lower[i + 1].isLowSurrogate())
            ++i;
        out.append(symbolOf(c) < 36 ? c : QLatin1Char(' '));
    }
    qsizetype start = 0, end = out.size();
    while (start < end && (out[start] == QLatin1Char(' ') || out[start] == QLatin1Char('\t')))
        ++start;
    while (end > start && (out[end - 1] == QLatin1Char(' ') || out[end - 1] == QLatin1Char('\t')))
        --end;
    return out.mid(start, end - start);
}

std::vector<FuzzyDuplicateGroup> FuzzyDuplicateFinder::findFuzzyDuplicates(const std::vector<FSNodePtr>& nodes,
                                                                         const std::stop_token& stop) const
{
    // Candidates by lower-cased extension, each list in input order, the lists in the order
    // their extension first appeared.
    QHash<QString, size_t> indexOfExtension;
    std::vector<std::vector<FSNode*>> byExtension;
    for (const FSNodePtr& node : nodes) {
        if (!node || node->isDirectory() || node->size() < 1)
            continue;
        const QString extension = pathExtension(node->name()).toLower();
        if (extension.isEmpty())
            continue;
        auto it = indexOfExtension.find(extension);
        if (it == indexOfExtension.end()) {
            it = indexOfExtension.insert(extension, byExtension.size());
            byExtension.emplace_back();
        }
        byExtension[*it].push_back(node.get());
    }

    std::vector<FuzzyDuplicateGroup> groups;
    for (auto& files : byExtension) {
        throwIfCancelled(stop);
        if (files.size() < 2)
            continue;
        if (files.size() > kExtensionGroupLimit)
            files.resize(kExtensionGroupLimit);
        for (auto& group : clusterGroup(files, stop))
            if (!group.hasProtectedMember())
                groups.push_back(std::move(group));
    }
    std::stable_sort(groups.begin(), groups.end(), [](const FuzzyDuplicateGroup& a, const FuzzyDuplicateGroup& b) {
        return a.confidence() > b.confidence();
    });
    return groups;
}

} // namespace drovenkel
