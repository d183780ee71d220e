/*
 * Decides what the treemap and the sunburst show and how they react, as functions over plain
 * values. The stored ids in Drill are the shared state: resolve turns them into list positions,
 * treemapLevel picks the items for that level, and the tap functions return a Tap that names the
 * next drill step without changing Drill. The taps read the ids directly, so reconcile has to run
 * after the sources change, or a stale id leaves the taps dead while the top level is displayed.
 * Separate helpers size texts and arcs, and fileRows lists a category's files without counting
 * bytes twice.
 */
#include "ui/map/AnalyzeModel.h"

#include "ui/map/LargestFirst.h"

#include "l10n/L10n.h"
#include "ui/map/TreemapModel.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace drovenkel::AnalyzeModel {

AnalyzeViewMode viewMode(const std::optional<QString>& stored)
{
    if (stored)
        if (const auto mode = enumFromRaw<AnalyzeViewMode>(*stored))
            return *mode;
    return AnalyzeViewMode::treemap;
}

int paletteIndex(const QString& id)
{
    // The same colour the hash would give with no bytes mixed in: 2166136261 modulo 10 is 1.
    if (id.isEmpty())
        return 1;
    quint32 hash = 2166136261u;
    // ASCII ids (nearly all) hash their characters directly: the same bytes without a copy.
    bool ascii = true;
    for (const QChar c : id) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
        hash ^= static_cast<quint8>(c.unicode());
        hash *= 16777619u;
    }
    if (!ascii) {
        // The loop above may already have mixed in the characters before the first non-ASCII one,
        // so the hash starts afresh over the UTF-8 bytes.
        hash = 2166136261u;
        for (const char byte : id.toUtf8()) {
            hash ^= static_cast<quint8>(byte);
            hash *= 16777619u;
        }
    }
    return static_cast<int>(hash % kPaletteSize);
}

// ---------------------------------------------------------------- drill

void Drill::drillIntoSource(const QString& id)
{
    // categoryID is left alone here. The tap functions offer this step only while no source is
    // drilled, and goUpOneLevel removes the category before the source, so none is normally set.
    sourceID = id;
    // The hovered id belonged to an item of the level being left.
    hoveredID.reset();
}

void Drill::drillIntoCategory(const QString& id)
{
    categoryID = id;
    hoveredID.reset();
}

void Drill::showAllSources()
{
    sourceID.reset();
    categoryID.reset();
}

void Drill::backToSource()
{
    categoryID.reset();
}

void Drill::goUpOneLevel()
{
    if (categoryID)
        categoryID.reset();
    else
        sourceID.reset();
}

bool Drill::reconcile(const std::vector<StorageSource>& sources)
{
    if (!sourceID)
        return false;
    const int s = StorageSizes::indexOf(sources, *sourceID);
    if (s < 0) {
        // The category id has to go as well: left behind, it would apply to whichever source is
        // drilled next.
        showAllSources();
        return true;
    }
    if (!categoryID)
        return false;
    const auto& categories = sources[static_cast<size_t>(s)].categories;
    const bool present = std::any_of(categories.begin(), categories.end(), [&](const SourceCategory& c) { return c.id == *categoryID; });
    if (present)
        return false;
    categoryID.reset();
    return true;
}

// The category is searched only inside a resolved source, so a category position of 0 or more
// implies a valid source position. An id that is not found leaves -1, and level() then reports the
// level above it.
Resolved resolve(const std::vector<StorageSource>& sources, const Drill& drill)
{
    Resolved r;
    if (!drill.sourceID)
        return r;
    r.source = StorageSizes::indexOf(sources, *drill.sourceID);
    if (r.source < 0 || !drill.categoryID)
        return r;
    const auto& categories = sources[static_cast<size_t>(r.source)].categories;
    for (size_t i = 0; i < categories.size(); ++i) {
        if (categories[i].id == *drill.categoryID) {
            r.category = static_cast<int>(i);
            break;
        }
    }
    return r;
}

TreemapLevel treemapLevel(const std::vector<StorageSource>& sources, const StorageSizes& sizes,
                          const std::vector<FSNodePtr>& rootNodes, const std::vector<FileCategoryResult>& categoryResults,
                          const Drill& drill)
{
    TreemapLevel level;
    level.resolved = resolve(sources, drill);
    // A drilled source ends the choice here, even when it yields no items; the fallbacks below
    // serve the top level only. A drilled category still lays out its source's categories, and
    // resolved.category tells the two apart. categorySizes is indexed by the source's position, so
    // sizes must have been made from this same list.
    if (level.resolved.source >= 0) {
        const auto s = static_cast<size_t>(level.resolved.source);
        level.kind = ItemsKind::categories;
        level.items = TreemapModel::categoryItems(sources[s], sizes.categorySizes[s]);
        return level;
    }
    level.kind = ItemsKind::sources;
    level.items = TreemapModel::sourceItems(sources, sizes);
    if (!level.items.empty())
        return level;
    level.kind = ItemsKind::rootNodes;
    level.items = TreemapModel::nodeItems(rootNodes);
    if (!level.items.empty())
        return level;
    // The last fallback keeps its kind even when it is empty too.
    level.kind = ItemsKind::fileCategories;
    level.items = TreemapModel::fileCategoryItems(categoryResults);
    return level;
}

// ---------------------------------------------------------------- taps

namespace {

bool hasCategoryOfAtLeast(const std::vector<qint64>& sizes, qint64 least)
{
    // With least = 1, sizes {0, 0} give false and {0, 5} give true; a source without categories
    // gives false, so a tap never opens an empty level.
    return std::any_of(sizes.begin(), sizes.end(), [&](qint64 s) { return s >= least; });
}

// The first category with the id and at least `least` bytes; a smaller one of that id is passed over.
bool hasNamedCategory(const StorageSource& source, const std::vector<qint64>& sizes, const QString& id, qint64 least)
{
    // sizes runs parallel to source.categories, and one index reads both.
    for (size_t i = 0; i < source.categories.size(); ++i)
        if (source.categories[i].id == id && sizes[i] >= least)
            return true;
    return false;
}

} // namespace

Tap treemapTap(const std::vector<StorageSource>& sources, const StorageSizes& sizes, const Drill& drill,
               const QString& tileSourceID)
{
    // tileSourceID has two meanings: at the top level it is a source's id, below that it is the id
    // of a category in the drilled source.
    if (!drill.sourceID) {
        const int s = StorageSizes::indexOf(sources, tileSourceID);
        if (s >= 0 && hasCategoryOfAtLeast(sizes.categorySizes[static_cast<size_t>(s)], 1))
            return {TapAction::drillIntoSource, tileSourceID};
        return {};
    }
    if (drill.categoryID)
        return {};
    const int s = StorageSizes::indexOf(sources, *drill.sourceID);
    if (s < 0)
        return {};
    const auto i = static_cast<size_t>(s);
    if (hasNamedCategory(sources[i], sizes.categorySizes[i], tileSourceID, 1))
        return {TapAction::drillIntoCategory, tileSourceID};
    return {};
}

Tap sunburstTap(const std::vector<StorageSource>& sources, const StorageSizes& sizes, const Drill& drill,
                const SunburstSlice& slice)
{
    if (slice.depth == 0) {
        if (drill.sourceID)
            return {};
        const int s = StorageSizes::indexOf(sources, slice.id);
        if (s >= 0 && hasCategoryOfAtLeast(sizes.categorySizes[static_cast<size_t>(s)], 1))
            return {TapAction::drillIntoSource, slice.id};
        return {};
    }
    if (slice.depth == 1) {
        // Outer arcs react only once a source is drilled; at the top level, and when a category is
        // already open, the tap does nothing.
        if (drill.categoryID || !drill.sourceID)
            return {};
        const int s = StorageSizes::indexOf(sources, *drill.sourceID);
        if (s < 0)
            return {};
        const auto i = static_cast<size_t>(s);
        if (hasNamedCategory(sources[i], sizes.categorySizes[i], slice.id, 1))
            return {TapAction::drillIntoCategory, slice.id};
    }
    return {};
}

bool tileMenuExplains(const Drill& drill)
{
    return drill.sourceID && !drill.categoryID;
}

// ---------------------------------------------------------------- badges and texts

InsightIndex insightsByObjectID(const std::vector<Insight>& insights)
{
    InsightIndex index;
    for (const auto& i : insights)
        if (i.objectID && !index.contains(*i.objectID))
            index.insert(*i.objectID, i);
    return index;
}

std::optional<ChangeBadge> changeBadge(const Insight* insight, const QLocale& locale)
{
    if (!insight || !insight->deltaBytes)
        return std::nullopt;
    if (insight->ruleID != QLatin1String("grew") && insight->ruleID != QLatin1String("needsAttention"))
        return std::nullopt;
    const qint64 delta = *insight->deltaBytes;
    const QString bytes = L10n::byteCount(delta, locale);
    return ChangeBadge{delta >= 1 ? QStringLiteral("+") + bytes : bytes, insight->severity == InsightSeverity::attention};
}

TileText tileText(double width, double height)
{
    TileText t;
    // Written as negated comparisons so that a NaN side also ends without a label. Both sides must
    // exceed their limit, so a tile of exactly 64 × 34 has no text.
    if (!(width > 64) || !(height > 34))
        return t;
    // For a tile of 100 × 50, m is 50: the label gets 11 points on one line, as 50 is not above
    // 64, and the size gets 9 points.
    const double m = std::min(width, height);
    t.label = true;
    t.labelPoints = m < 40 ? 9 : m < 70 ? 11 : m < 120 ? 13 : 15;
    t.labelLines = height > 64 ? 2 : 1;
    t.bytesPoints = m < 70 ? 9 : m < 120 ? 11 : 13;
    return t;
}

TileLines tileLines(double tileHeight, double labelLineHeight, double bytesLineHeight, int labelLines)
{
    constexpr double kMargin = 4; // above and below the block
    constexpr double kGap = 2;    // between the label and the size
    TileLines t;
    const double room = tileHeight - kMargin;
    // With a height of 40, label lines of 14, a size line of 12 and two lines wanted, the room is
    // 36 and (36 - 2 - 12) / 14 truncates to 1; the block of 28 fits, so the size shows. At a
    // height of 28 the quotient is 0, one label line is kept anyway, and 28 exceeds the room of
    // 24, so the size is dropped. A label height of zero skips the division.
    const int fitting = labelLineHeight > 0 ? static_cast<int>((room - kGap - bytesLineHeight) / labelLineHeight) : labelLines;
    t.labelLines = std::max(1, std::min(labelLines, fitting));
    t.withBytes = t.labelLines * labelLineHeight + kGap + bytesLineHeight <= room;
    return t;
}

bool tileShowsBadge(double width, double height)
{
    return width > 80 && height > 44;
}

SunburstGeometry sunburstGeometry(double width, double height)
{
    SunburstGeometry g;
    g.radius = std::min(width, height) * 0.5 * 0.96;
    g.hubDiameter = 2 * SunburstLayout::hubFraction * g.radius;
    // Both text sizes grow with the hub and reach their caps at a hub diameter of 100. An area of
    // 200 × 300 gives a radius of 96.
    g.hubTitlePoints = std::min(0.12 * g.hubDiameter, 12.0);
    g.hubTotalPoints = std::min(0.1 * g.hubDiameter, 10.0);
    g.hubColumnWidth = 0.74 * g.hubDiameter;
    return g;
}

std::optional<double> sliceLabelPoints(double sweep)
{
    if (!(sweep > 0.22))
        return std::nullopt;
    return sweep > 0.55 ? 11.0 : 9.0;
}

bool sliceShowsBadge(double sweep)
{
    // This limit is below that of sliceLabelPoints, so an arc of 0.2 radians passes for a badge
    // but gets no label.
    return sweep > 0.16;
}

double labelChord(const SunburstSlice& slice, double radius)
{
    const double r = radius * (slice.innerFraction + slice.outerFraction) / 2;
    // The chord is longest at half a turn, where it equals the diameter 2r. Without the cap the
    // sine would fall again for wider arcs, and a full ring would get no room at all.
    const double half = std::min(slice.sweepAngle(), SunburstLayout::fullTurn / 2) / 2;
    return 2 * r * std::sin(half);
}

double labelRoom(const SunburstSlice& slice, double radius)
{
    const double inner = radius * slice.innerFraction;
    const double outer = radius * slice.outerFraction;
    const double middle = (inner + outer) / 2;
    // The ring is symmetric, so absolute values move the label's centre into one quadrant and a
    // single calculation serves all four.
    const double x = std::abs(middle * std::cos(slice.midAngle()));
    const double y = std::abs(middle * std::sin(slice.midAngle()));
    const double outerEnd = std::sqrt(std::max(0.0, outer * outer - y * y));
    // Below the hole the line runs across the whole ring; beside it, only to the hole's edge.
    const double innerEnd = y < inner ? std::sqrt(inner * inner - y * y) : -outerEnd;
    // The label is centred on x, so it can use twice the shorter distance to either end. For a
    // ring from 50 to 100, a centre at 3 o'clock has x = 75 and ends at 50 and 100, which gives
    // 50; at 12 o'clock the line lies above the hole and the run is about 132.
    const double run = 2 * std::max(0.0, std::min(x - innerEnd, outerEnd - x));
    return std::min(labelChord(slice, radius), run);
}

int sliceAt(const std::vector<SunburstSlice>& slices, double dx, double dy, double radius)
{
    if (!(radius > 0))
        return -1;
    const double r = std::hypot(dx, dy) / radius;
    int depth = -1;
    if (r >= SunburstLayout::innerRingInner && r <= SunburstLayout::innerRingOuter)
        depth = 0;
    else if (r >= SunburstLayout::outerRingInner && r <= SunburstLayout::outerRingOuter)
        depth = 1;
    if (depth < 0)
        return -1;
    double angle = std::atan2(dy, dx);
    // atan2 returns -π to π, while the slices count upward from firstAngle, so an angle before
    // that start is moved one turn on to be comparable.
    if (angle < SunburstLayout::firstAngle)
        angle += SunburstLayout::fullTurn;
    // Each ring is one run of the list, its slices in angle order.
    const auto ringBegin = std::find_if(slices.begin(), slices.end(), [&](const SunburstSlice& s) { return s.depth == depth; });
    const auto ringEnd = std::find_if(ringBegin, slices.end(), [&](const SunburstSlice& s) { return s.depth != depth; });
    // Finds the first slice that starts after the angle; the one before it is the only candidate,
    // and its end decides. With slices 0 to 1 and 1.2 to 2, an angle of 1.1 steps back to the
    // first and misses it, giving -1. A ring without slices ends at the test below.
    auto it = std::upper_bound(ringBegin, ringEnd, angle, [](double a, const SunburstSlice& s) { return a < s.startAngle; });
    if (it == ringBegin)
        return -1;
    --it;
    // The result is a position in the whole list, not in the ring.
    return angle <= it->endAngle ? static_cast<int>(it - slices.begin()) : -1;
}

bool hubContains(double dx, double dy, double radius)
{
    return std::hypot(dx, dy) <= SunburstLayout::hubFraction * radius;
}

namespace {

// The listed folders that hold something the list does not: a folder of another source or
// category (a browser's cache inside the caches folder), or a file moved since the scan. Such
// a folder's size counts bytes that are not this category's, so it is no row of its own; its
// listed contents are. A folder above one of them holds it too.
QSet<QString> foldersWithOtherContent(const std::vector<FSNodePtr>& nodes, const std::vector<QString>& paths)
{
    QSet<const FSNode*> listed;
    listed.reserve(static_cast<qsizetype>(nodes.size()));
    for (const auto& n : nodes)
        if (n)
            listed.insert(n.get());
    QSet<QString> folders;
    // The folders above, by path (nodes restored from the cache have no parent links).
    QSet<QString> listedFolders;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const FSNode* n = nodes[i].get();
        if (!n || !n->isDirectory())
            continue;
        listedFolders.insert(paths[i]);
        const auto& children = n->children();
        // Children are matched by node identity, not by path. A folder without children counts as
        // fully listed.
        if (std::none_of(children.begin(), children.end(), [&](const FSNodePtr& c) { return c && !listed.contains(c.get()); }))
            continue;
        folders.insert(paths[i]);
    }
    // A copy, because the loop below inserts into folders while it walks the found paths.
    const QList<QString> found(folders.begin(), folders.end());
    for (const QString& path : found)
        for (qsizetype cut = path.lastIndexOf(QLatin1Char('/')); cut > 0; cut = path.lastIndexOf(QLatin1Char('/'), cut - 1)) {
            const QString above = path.left(cut);
            // Stopping early loses nothing. A folder already marked has its own climb, and a
            // listed folder above an unlisted one has an unlisted child, so it or a listed folder
            // between them was found in the first pass.
            if (!listedFolders.contains(above) || folders.contains(above))
                break;
            folders.insert(above);
        }
    return folders;
}

// Which nodes lie inside a folder the list holds as well (a folder and its subfolders all
// matched): their bytes are that folder's already. By path, since nodes restored from the
// cache have no parent links. `partial` folders stand for none of their contents.
std::vector<bool> insideListedFolders(const std::vector<FSNodePtr>& nodes, const std::vector<QString>& paths,
                                      const QSet<QString>& partial)
{
    std::vector<bool> inside(nodes.size(), false);
    QSet<QString> folders;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i] && nodes[i]->isDirectory() && !partial.contains(paths[i]))
            folders.insert(paths[i]);
    if (folders.isEmpty())
        return inside; // a list of files: nothing to look up
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i])
            continue;
        const QString& path = paths[i];
        // Tries every folder above the node, nearest first: for /a/b/c it looks up /a/b, then /a.
        // The node's own path is never tried, so a folder does not count as inside itself.
        for (qsizetype cut = path.lastIndexOf(QLatin1Char('/')); cut > 0; cut = path.lastIndexOf(QLatin1Char('/'), cut - 1)) {
            if (folders.contains(path.left(cut))) {
                inside[i] = true;
                break;
            }
        }
    }
    return inside;
}

} // namespace

// If a listed folder of 100 bytes has all its children listed, it is one row of 100 and the
// children are dropped. If one child of 40 bytes is not listed, the folder is partial: it gives no
// row, and its listed child of 60 does.
std::vector<FSNodePtr> fileRows(const SourceCategory& category)
{
    const auto& nodes = category.nodes;
    // Each node's path, built once: it walks up the tree.
    std::vector<QString> paths(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i])
            paths[i] = nodes[i]->path();
    const QSet<QString> partial = foldersWithOtherContent(nodes, paths);
    const std::vector<bool> inside = insideListedFolders(nodes, paths, partial);
    std::vector<LargestFirst::Key> keys;
    keys.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const qint64 size = nodes[i] ? nodes[i]->size() : 0;
        // A null node has size 0 here, so the first test also guards the dereference further on.
        // Keys are added in increasing index, which LargestFirst::sort requires for its order
        // among equal sizes.
        if (size >= 1 && !inside[i] && !(nodes[i]->isDirectory() && partial.contains(paths[i])))
            keys.push_back({static_cast<uint64_t>(size), static_cast<uint32_t>(i)});
    }
    // Largest first, equal sizes in list order (the order of a stable sort).
    LargestFirst::sort(keys);
    std::vector<FSNodePtr> rows;
    rows.reserve(keys.size());
    // Copying a row touches its node's reference count, in size order all over the tree: fetch
    // the nodes a few rows ahead.
    constexpr size_t kAhead = 12;
    for (size_t k = 0; k < keys.size(); ++k) {
        // The second argument announces a write, since copying the pointer raises the count.
        if (k + kAhead < keys.size())
            __builtin_prefetch(nodes[keys[k + kAhead].index].get(), 1);
        rows.push_back(nodes[keys[k].index]);
    }
    return rows;
}

} // namespace drovenkel::AnalyzeModel
