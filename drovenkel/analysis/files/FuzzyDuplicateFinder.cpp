#include "analysis/files/FuzzyDuplicateFinder.h"

#include "core/CancellationError.h"
#include "core/FuzzyConfidence.h"
#include "core/PathExtension.h"
#include "platform/UuidText.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <numeric>

namespace drovenkel {

namespace {

// Normalised names hold 37 symbols (a-z, 0-9, space). A bigram is one of the 37 × 37 pairs,
// or one of the 37 single symbols for a name of one character: 1406 ids in all.
constexpr int kSymbols = 37;
constexpr int kBigramIds = kSymbols * kSymbols + kSymbols;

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
    std::vector<uint16_t> bigrams; // the set, each id once; empty: the name never links
};

File describe(FSNode* node)
{
    File f;
    f.node = node;
    f.size = node->size();
    f.path = node->nativePath();
    f.pathHash = qHash(f.path);
    const QString normalized = FuzzyDuplicateFinder::normalizedName(node->name());
    if (normalized.size() == 1)
        f.bigrams.push_back(uint16_t(kSymbols * kSymbols + symbolOf(normalized[0])));
    for (qsizetype i = 0; i + 1 < normalized.size(); ++i)
        f.bigrams.push_back(uint16_t(symbolOf(normalized[i]) * kSymbols + symbolOf(normalized[i + 1])));
    std::sort(f.bigrams.begin(), f.bigrams.end());
    f.bigrams.erase(std::unique(f.bigrams.begin(), f.bigrams.end()), f.bigrams.end());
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

// Union-find whose sets carry the weakest direct link made inside them, so that no pair
// needs to be remembered: when two sets join, their minima join too.
class LinkedSets {
public:
    explicit LinkedSets(size_t n) : m_parent(n), m_similarity(n, 1.0), m_ratio(n, 1.0)
    {
        std::iota(m_parent.begin(), m_parent.end(), 0);
    }

    uint32_t find(uint32_t x)
    {
        while (m_parent[x] != x) {
            m_parent[x] = m_parent[m_parent[x]];
            x = m_parent[x];
        }
        return x;
    }

    // The root of i becomes a child of the root of j.
    void link(uint32_t i, uint32_t j, double similarity, double ratio)
    {
        const uint32_t ri = find(i), rj = find(j);
        if (ri != rj) {
            m_parent[ri] = rj;
            m_similarity[rj] = std::min(m_similarity[rj], m_similarity[ri]);
            m_ratio[rj] = std::min(m_ratio[rj], m_ratio[ri]);
        }
        m_similarity[rj] = std::min(m_similarity[rj], similarity);
        m_ratio[rj] = std::min(m_ratio[rj], ratio);
    }

    double similarity(uint32_t root) const { return m_similarity[root]; }
    double ratio(uint32_t root) const { return m_ratio[root]; }

private:
    std::vector<uint32_t> m_parent;
    std::vector<double> m_similarity, m_ratio;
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

    LinkedSets sets(n);
    // The bigrams of the file a row starts from, marked for quick lookups.
    std::vector<uint8_t> marked(kBigramIds, 0);
    for (size_t s = 0; s < n; ++s) {
        throwIfCancelled(stop);
        const File& small = files[bySize[s]];
        if (small.size < 1 || small.bigrams.empty())
            continue;
        for (uint16_t id : small.bigrams)
            marked[id] = 1;
        const auto smallCount = int(small.bigrams.size());
        for (size_t t = s + 1; t < n; ++t) {
            const File& large = files[bySize[t]];
            if (sizeRatio(small.size, large.size) < FuzzyDuplicateFinder::kMinimumSizeRatio)
                break;
            const auto largeCount = int(large.bigrams.size());
            // The similarity cannot reach 0.5 when one set is less than half the other.
            if (largeCount == 0 || 2 * std::min(smallCount, largeCount) < std::max(smallCount, largeCount))
                continue;
            if (sameUrl(small, large))
                continue;
            int shared = 0;
            for (uint16_t id : large.bigrams)
                shared += marked[id];
            const double similarity = double(shared) / double(smallCount + largeCount - shared);
            if (similarity < FuzzyDuplicateFinder::kMinimumNameSimilarity)
                continue;
            sets.link(std::min(bySize[s], bySize[t]), std::max(bySize[s], bySize[t]), similarity,
                      sizeRatio(small.size, large.size));
        }
        for (uint16_t id : small.bigrams)
            marked[id] = 0;
    }

    // Sets in the order of their first position; each lists its positions in ascending order.
    std::vector<std::vector<uint32_t>> members;
    std::vector<int> setOfRoot(n, -1);
    std::vector<uint32_t> rootOfSet;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t root = sets.find(i);
        if (setOfRoot[root] < 0) {
            setOfRoot[root] = int(members.size());
            members.emplace_back();
            rootOfSet.push_back(root);
        }
        members[size_t(setOfRoot[root])].push_back(i);
    }

    std::vector<FuzzyDuplicateGroup> groups;
    for (size_t set = 0; set < members.size(); ++set) {
        const auto& positions = members[set];
        if (positions.size() < 2)
            continue;
        std::vector<FSNodePtr> shown;
        for (size_t k = 0; k < positions.size() && k < FuzzyDuplicateFinder::kMemberLimit; ++k)
            shown.emplace_back(files[positions[k]].node);
        // The weakest direct link of the set, over all its members, not only the ten shown.
        const double similarity = sets.similarity(rootOfSet[set]);
        const double ratio = sets.ratio(rootOfSet[set]);
        if (auto group = FuzzyDuplicateGroup::make(newUuid(), std::move(shown), fuzzyConfidence(ratio, similarity),
                                                   similarity, ratio))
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
