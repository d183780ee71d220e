/*
 * Turns storage sources and project finds into what the developer screen draws, and turns ticks
 * into the items a batch clean-up moves. The free functions keep no state. DeveloperSelection
 * stores category keys and file URLs instead of pointers, so a replaced source list leaves the
 * ticks usable. batch() resolves them against the current sources, categories by key and files
 * through a NodeIndex. That index points into the source list, so it must be built again whenever
 * the list is replaced.
 */
#include "ui/developer/DeveloperScreenModel.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "platform/PathNormalization.h"
#include "ui/components/FileNodeRow.h"

#include <QLocale>
#include <algorithm>
#include <map>

namespace drovenkel {

namespace DeveloperScreenModel {

// The build kind is tested first, so a build that is not direct shows the sandbox panel even when
// lists are present. With both lists empty, the scan date alone decides between empty and
// noResults.
Content content(bool isDirectBuild, const std::vector<const StorageSource*>& developerSources,
                const std::vector<ProjectFind>& finds, const std::optional<Date>& lastScanDate)
{
    if (!isDirectBuild)
        return Content::sandbox;
    if (developerSources.empty() && finds.empty())
        return lastScanDate ? Content::noResults : Content::empty;
    return Content::screen;
}

// The result points into `sources`, so it is valid only while that vector stays alive and
// unchanged.
std::vector<const StorageSource*> developerSources(const std::vector<StorageSource>& sources)
{
    std::vector<const StorageSource*> out;
    for (const auto& s : sources)
        if (isDeveloperSourceID(s.id))
            out.push_back(&s);
    return out;
}

QString categoryKey(const StorageSource& source, const SourceCategory& category)
{
    return source.id + QLatin1Char('.') + category.id;
}

qint64 safelyCleanableBytes(const std::vector<const StorageSource*>& sources)
{
    qint64 sum = 0;
    for (const auto* s : sources)
        for (const auto& c : s->categories)
            if (c.riskLevel == RiskLevel::low) {
                // Sized once per category, because size() adds up all its nodes. Sizes of zero or
                // below add nothing.
                const qint64 size = c.size();
                if (size > 0)
                    sum = saturatingAdd(sum, size);
            }
    return sum;
}

bool offersRemoval(const SourceCategory& category)
{
    return category.riskLevel == RiskLevel::low && category.size() >= 1;
}

std::vector<CleanupItem> categoryItems(const SourceCategory& category)
{
    // A category with a root becomes one item with the whole category's size. Without one,
    // directories are skipped so that their files are not listed twice.
    if (category.rootURL) {
        CleanupItem item(*category.rootURL, category.size(), PathGuard::Purpose::general, category.rootIdentity);
        item.fromSavedResults = category.fromSavedResults;
        return {item};
    }
    std::vector<CleanupItem> items;
    for (const auto& node : category.nodes)
        if (!node->isDirectory())
            items.push_back(FileNodeRow::cleanupItem(*node));
    return items;
}

CleanupItem findItem(const ProjectFind& find)
{
    CleanupItem item(find.targetURL, find.size, PathGuard::Purpose::general, find.identity);
    item.fromSavedResults = find.fromSavedResults;
    return item;
}

// The map keys are views and the refs are raw pointers, so the index owns nothing and must not
// outlive the nodes. `order` numbers the nodes across all sources.
NodeIndex::NodeIndex(const std::vector<const StorageSource*>& sources)
{
    qint64 order = 0;
    for (const auto* s : sources)
        for (const auto& c : s->categories)
            for (const auto& n : c.nodes)
                m_byName.emplace(n->nativeName(), NodeRef{s, &c, n.get(), order++});
}

const NodeRef* NodeIndex::find(const QUrl& url) const
{
    const QByteArray path = nativePathFromFileUrl(url.adjusted(QUrl::StripTrailingSlash));
    const qsizetype slash = path.lastIndexOf('/');
    // Without a slash, lastIndexOf gives -1 and the whole path is the name. For "/a/b.bin" the
    // slash is at 2, so the name starts at 3 and has 8 - 2 - 1 = 5 bytes.
    const std::string_view name(path.constData() + slash + 1, size_t(path.size() - slash - 1));
    const auto [first, last] = m_byName.equal_range(name);
    for (auto it = first; it != last; ++it)
        if (it->second.node->nativePath() == path)
            return &it->second;
    return nullptr;
}

NodePage nodePage(int nodeCount, std::optional<int> visibleCount)
{
    NodePage page;
    // With 64 nodes and no stored count, the limit is 50 and 14 remain. A stored count of 100 is
    // cut to 64 and leaves 0. Negative input counts as 0.
    page.limit = std::min(std::max(nodeCount, 0), std::max(visibleCount.value_or(nodePageSize), 0));
    page.remaining = std::max(nodeCount - page.limit, 0);
    return page;
}

namespace {

QString folderPath(const QUrl& url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    // Stops at one character, so the root stays "/" instead of becoming empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

std::vector<ProjectGroup> projectGroups(const std::vector<ProjectFind>& finds)
{
    std::vector<ProjectGroup> groups;
    std::map<QString, size_t> index;
    for (const auto& find : finds) {
        const QString key = folderPath(find.projectURL);
        // groups.size() is the position the new group is about to take, so the push below must
        // follow directly when the key was new.
        auto [it, added] = index.try_emplace(key, groups.size());
        if (added)
            groups.push_back({find.projectURL, {}, 0});
        ProjectGroup& g = groups[it->second];
        g.finds.push_back(find);
        g.total = saturatingAdd(g.total, std::max<qint64>(find.size, 0));
    }
    for (auto& g : groups)
        std::stable_sort(g.finds.begin(), g.finds.end(),
                         [](const ProjectFind& a, const ProjectFind& b) { return a.size > b.size; });
    // Sorting makes the positions in `index` stale, so it must come after all finds are grouped.
    std::stable_sort(groups.begin(), groups.end(), [](const ProjectGroup& a, const ProjectGroup& b) {
        if (a.total != b.total)
            return a.total > b.total;
        return folderPath(a.projectURL) < folderPath(b.projectURL);
    });
    return groups;
}

} // namespace DeveloperScreenModel

// ---------------------------------------------------------------- DeveloperSelection

void DeveloperSelection::toggleCategory(const QString& key, const SourceCategory& category)
{
    if (!m_categories.contains(key)) {
        m_categories.insert(key);
        return;
    }
    m_categories.remove(key);
    // Ticking leaves the single file ticks alone; batch() drops the overlap.
    for (const auto& node : category.nodes)
        m_nodes.remove(node->url());
}

void DeveloperSelection::toggleNode(const QUrl& url)
{
    if (!m_nodes.remove(url))
        m_nodes.insert(url);
}

void DeveloperSelection::clear()
{
    m_categories.clear();
    m_nodes.clear();
}

DeveloperSelection::Batch DeveloperSelection::batch(const std::vector<const StorageSource*>& sources,
                                                    const DeveloperScreenModel::NodeIndex& index) const
{
    using namespace DeveloperScreenModel;
    Batch b;
    std::vector<CleanupItem> joined;
    for (const auto* s : sources)
        for (const auto& c : s->categories)
            if (offersRemoval(c) && m_categories.contains(categoryKey(*s, c)))
                for (auto& item : categoryItems(c))
                    joined.push_back(std::move(item));
    std::vector<std::pair<qint64, const NodeRef*>> ticked;
    QHash<const SourceCategory*, bool> removable; // a category's size adds up all its nodes
    // A tick whose URL is no longer listed finds no ref and is skipped.
    for (const auto& url : m_nodes)
        if (const auto* ref = index.find(url)) {
            auto it = removable.find(ref->category);
            if (it == removable.end())
                it = removable.insert(ref->category, offersRemoval(*ref->category));
            if (*it)
                ticked.emplace_back(ref->order, ref);
        }
    // m_nodes is a hash set without a fixed order, so list order is restored here to keep the
    // batch the same between calls.
    std::sort(ticked.begin(), ticked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, ref] : ticked)
        joined.push_back(FileNodeRow::cleanupItem(*ref->node));
    // Each path once (the first wins), then nothing that lies inside a folder kept as well:
    // moving the folder takes it along, and counting it again would claim bytes twice.
    std::vector<QString> paths;
    std::vector<CleanupItem> unique;
    for (auto& item : joined) {
        const QString path = folderPath(item.url);
        if (std::find(paths.begin(), paths.end(), path) != paths.end())
            continue;
        paths.push_back(path);
        unique.push_back(std::move(item));
    }
    const QSet<QString> kept(paths.begin(), paths.end());
    // Cuts one component at a time: "/a/b/c" tests "/a/b", then "/a". Whole components are
    // compared, so "/a/bc" does not count as inside "/a/b".
    const auto insideAnother = [&](QString path) {
        for (qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash > 0; slash = path.lastIndexOf(QLatin1Char('/'))) {
            path.truncate(slash);
            if (kept.contains(path))
                return true;
        }
        // The loop ends before the root, which is tested here; the root itself is not inside
        // another folder.
        return kept.contains(QStringLiteral("/")) && path != QLatin1String("/");
    };
    // `paths` and `unique` were filled in step, so index i names the same item in both.
    for (size_t i = 0; i < unique.size(); ++i) {
        if (insideAnother(paths[i]))
            continue;
        b.total = saturatingAdd(b.total, std::max<qint64>(unique[i].size, 0));
        b.items.push_back(std::move(unique[i]));
    }
    return b;
}

// Counts ticks, not batch items. Once a category is ticked, the single file ticks no longer show
// in the number, though their bytes can be in the total.
QString DeveloperSelection::summary(const Batch& batch) const
{
    const QString size = L10n::byteCount(batch.total);
    if (!m_categories.isEmpty())
        return L10n::developerSelectionSummary(qint64(m_categories.size()), size, QLocale());
    return L10n::developerNodeSelectionSummary(qint64(m_nodes.size()), size, QLocale());
}

} // namespace drovenkel
