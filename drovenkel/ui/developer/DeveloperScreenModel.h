#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "analysis/cleanup/ProjectFind.h"
#include "core/StorageSource.h"
#include "platform/Date.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace drovenkel {

// What the developer screen shows, derived from the state's sources and project finds on
// every change (no widgets).
namespace DeveloperScreenModel {

enum class Content { sandbox, empty, noResults, screen };
Content content(bool isDirectBuild, const std::vector<const StorageSource*>& developerSources,
                const std::vector<ProjectFind>& finds, const std::optional<Date>& lastScanDate);

// The developer tools' sources, in the order of `sources`.
std::vector<const StorageSource*> developerSources(const std::vector<StorageSource>& sources);
// Source id, a full stop and the category id ("xcode.xcode.archives").
QString categoryKey(const StorageSource& source, const SourceCategory& category);
// Low-risk categories of at least one byte, summed (saturating).
qint64 safelyCleanableBytes(const std::vector<const StorageSource*>& sources);
// Only low-risk categories with data offer removal, on their row, their files and in a batch.
bool offersRemoval(const SourceCategory& category);
// One item for the category's folder when it has one, else one per file (folders hold their
// files, which the list also holds).
std::vector<CleanupItem> categoryItems(const SourceCategory& category);
// What a project's "Remove" moves: the artifact folder the analysis saw.
CleanupItem findItem(const ProjectFind& find);

// Every listed file and folder of the developer sources, found by URL. Built from the
// nodes' own names (no path is made per node), so a screen can build it for a result of
// half a million files; a lookup compares the full path only of nodes of the same name.
struct NodeRef {
    const StorageSource* source = nullptr;
    const SourceCategory* category = nullptr;
    const FSNode* node = nullptr;
    qint64 order = 0; // position in list order
};
class NodeIndex {
public:
    NodeIndex() = default;
    explicit NodeIndex(const std::vector<const StorageSource*>& sources);
    const NodeRef* find(const QUrl& url) const;
    size_t size() const { return m_byName.size(); }

private:
    std::unordered_multimap<std::string_view, NodeRef> m_byName;
};
inline NodeIndex nodeIndex(const std::vector<const StorageSource*>& sources) { return NodeIndex(sources); }

inline constexpr int nodePageSize = 50;
struct NodePage {
    int limit = 0;     // files listed
    int remaining = 0; // files behind the load-more button
};
NodePage nodePage(int nodeCount, std::optional<int> visibleCount);

// The finds of one project folder, largest first.
struct ProjectGroup {
    QUrl projectURL;
    std::vector<ProjectFind> finds;
    qint64 total = 0;
};
// Groups by project folder (a trailing slash does not make a second project), largest total
// first; equal totals by path so the order does not change between redraws.
std::vector<ProjectGroup> projectGroups(const std::vector<ProjectFind>& finds);

} // namespace DeveloperScreenModel

// The ticked categories and files of the developer screen and the batch they make.
class DeveloperSelection {
public:
    const QSet<QString>& categories() const { return m_categories; }
    const QSet<QUrl>& nodes() const { return m_nodes; }
    bool hasSelection() const { return !m_categories.isEmpty() || !m_nodes.isEmpty(); }
    bool isCategorySelected(const QString& key) const { return m_categories.contains(key); }
    bool isNodeSelected(const QUrl& url) const { return m_nodes.contains(url); }

    // Unticking a category also unticks its files.
    void toggleCategory(const QString& key, const SourceCategory& category);
    void toggleNode(const QUrl& url);
    void clear();

    // A tick stays until it is taken away, also when what it names is emptied or gone: it
    // then adds nothing to the batch but is still counted.
    struct Batch {
        std::vector<CleanupItem> items;
        qint64 total = 0;
    };
    // Categories first, then files, each path once; an item inside another item's folder is
    // left out (the folder takes it along). Only what a single row may remove takes part.
    Batch batch(const std::vector<const StorageSource*>& sources, const DeveloperScreenModel::NodeIndex& index) const;
    // "2 selected · 1.2 GB" with the number of ticked categories, or of ticked files when no
    // category is ticked.
    QString summary(const Batch& batch) const;

private:
    QSet<QString> m_categories;
    QSet<QUrl> m_nodes;
};

} // namespace drovenkel
