/*
 * Checks the map's logic without a window: which tiles a list of sources yields, which level a
 * drill state shows, what a tap does, and how texts and rings are measured. Small helpers build
 * sources and files, and the tests compare returned values with expected ones. Drill is the object
 * that changes from call to call; level and tap functions get it as an argument together with the
 * sources. Sizes are measured from a source list first and then passed along with that same list.
 */
#include "l10n/L10n.h"
#include "platform/UuidText.h"
#include "ui/map/AnalyzeModel.h"
#include "ui/map/TreemapModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace drovenkel;
using namespace drovenkel::AnalyzeModel;

namespace {

// Makes a category with a stored size and no nodes, so its bytes cannot come from summing files.
SourceCategory category(const QString& id, qint64 size)
{
    return SourceCategory::restored(id, id + QStringLiteral(" name"), size, std::nullopt, RiskLevel::low, TrustLevel::safe,
                                    BenefitLevel::high);
}

// The name is the id in upper case, so a label taken from the wrong field is noticed: "x" has to
// come out as "X".
StorageSource source(const QString& id, std::vector<std::pair<QString, qint64>> categories)
{
    StorageSource s;
    s.id = id;
    s.displayName = id.toUpper();
    for (const auto& [cid, size] : categories)
        s.categories.push_back(category(cid, size));
    return s;
}

// A name with slashes gives a nested path: ".npm/_cacache" lies below ".npm" by its path alone,
// with no link between the two nodes.
FSNodePtr file(const QString& name, qint64 size, bool directory = false)
{
    return FSNode::create(QUrl::fromLocalFile(QStringLiteral("/home/anna/") + name), name, directory, size, std::nullopt,
                          std::nullopt);
}

std::vector<QString> ids(const std::vector<TreemapItem>& items)
{
    std::vector<QString> out;
    for (const auto& i : items)
        out.push_back(i.id);
    return out;
}

// Sets the ids directly instead of drilling, so a test can also start from ids that name nothing.
Drill drilled(std::optional<QString> s, std::optional<QString> c = std::nullopt)
{
    Drill d;
    d.sourceID = std::move(s);
    d.categoryID = std::move(c);
    return d;
}

} // namespace

TEST(TreemapModel, KeepsWhatMeasuresAtLeastOneByteInInputOrder)
{
    // One source has no category, one has a category of 0 bytes, and in the last 5 + 0 + 7 gives
    // the 12 expected below.
    const std::vector<StorageSource> sources{source("none", {}), source("zero", {{"z", 0}}), source("x", {{"x.a", 5}, {"x.b", 0}, {"x.c", 7}})};
    EXPECT_EQ(ids(TreemapModel::sourceItems(sources)), std::vector<QString>{"x"});
    const auto x = TreemapModel::sourceItems(sources).front();
    EXPECT_EQ(x.value, 12);
    EXPECT_EQ(x.sourceID, QStringLiteral("x"));
    EXPECT_EQ(x.label, QStringLiteral("X"));
    const auto categories = TreemapModel::categoryItems(sources[2]);
    EXPECT_EQ(ids(categories), (std::vector<QString>{"x.a", "x.c"}));
    EXPECT_EQ(categories[1].sourceID, QStringLiteral("x.c")); // the category's own id
    EXPECT_TRUE(TreemapModel::sourceItems({}).empty());

    // A cached size wins over the nodes a category still holds.
    SourceCategory restored = category("r", 40);
    restored.nodes = {file("a", 1000)};
    StorageSource withNodes = source("n", {});
    withNodes.categories.push_back(restored);
    // 40 is the stored size; 1000 would show here if the nodes were summed.
    EXPECT_EQ(TreemapModel::categoryItems(withNodes).front().value, 40);

    // A folder gets a tile like a file does. Size decides, so the empty file drops out and the
    // folder of 300 bytes stays.
    const auto folder = file("Projekte", 300, true);
    const auto nodes = TreemapModel::nodeItems({file("leer", 0), folder});
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].id, uuidText(folder->id()));
    EXPECT_EQ(nodes[0].id, nodes[0].id.toUpper());
    EXPECT_EQ(nodes[0].sourceID, nodes[0].id);
    EXPECT_EQ(nodes[0].label, QStringLiteral("Projekte"));

    FileCategoryResult other;
    other.id = FileCategory::other;
    other.totalSize = 9;
    FileCategoryResult empty;
    empty.id = FileCategory::photo;
    const auto fileCategories = TreemapModel::fileCategoryItems({empty, other});
    ASSERT_EQ(fileCategories.size(), 1u);
    // The id is a fixed prefix plus the German name, and the label is that name alone.
    EXPECT_EQ(fileCategories[0].id, QStringLiteral("file-category.Sonstiges"));
    EXPECT_EQ(fileCategories[0].sourceID, QStringLiteral("file-category.Sonstiges"));
    EXPECT_EQ(fileCategories[0].label, QStringLiteral("Sonstiges"));
}

TEST(AnalyzeModel, ModePreferenceAndPalette)
{
    // The match is exact: an unset, empty or differently cased value ends at the treemap, so a
    // damaged preference still gives a usable map.
    EXPECT_EQ(viewMode(std::nullopt), AnalyzeViewMode::treemap);
    EXPECT_EQ(viewMode(QStringLiteral("sunburst")), AnalyzeViewMode::sunburst);
    EXPECT_EQ(viewMode(QStringLiteral("treemap")), AnalyzeViewMode::treemap);
    EXPECT_EQ(viewMode(QStringLiteral("Sunburst")), AnalyzeViewMode::treemap);
    EXPECT_EQ(viewMode(QStringLiteral("")), AnalyzeViewMode::treemap);

    // These pairs pin the colour choice, since another index for the same id would recolour its
    // tiles.
    const struct {
        const char* id;
        int index;
    } palette[] = {{"", 1}, {"a", 0}, {"xcode", 2}, {"npm", 6}};
    for (const auto& p : palette)
        EXPECT_EQ(paletteIndex(QString::fromUtf8(p.id)), p.index) << p.id;
    // UTF-8 bytes, not UTF-16 units: a non-ASCII id hashes the same as its bytes do.
    EXPECT_GE(paletteIndex(QStringLiteral("Übersicht")), 0);
    // Ü is stored as the bytes 0xC3 0x9C, both above 127. The index looks up a palette colour, so
    // it must not leave 0 to 9 for such bytes either.
    EXPECT_LT(paletteIndex(QStringLiteral("Übersicht")), 10);
}

TEST(AnalyzeModel, LevelsFallBackFromSourcesToRootNodesToFileCategories)
{
    const std::vector<StorageSource> sources{source("a", {{"a.1", 5}}), source("b", {{"b.1", 2}, {"b.2", 3}})};
    const std::vector<FSNodePtr> roots{file("Dokumente", 100, true)};
    FileCategoryResult photos;
    photos.id = FileCategory::photo;
    photos.totalSize = 50;
    const std::vector<FileCategoryResult> categories{photos};
    const auto sizes = StorageSizes::measure(sources);

    // Root nodes and file categories are passed in as well, so this also shows that sources with
    // bytes win over both.
    auto level = treemapLevel(sources, sizes, roots, categories, {});
    EXPECT_EQ(level.kind, ItemsKind::sources);
    EXPECT_EQ(ids(level.items), (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(level.resolved.level(), Level::top);

    level = treemapLevel(sources, sizes, roots, categories, drilled(QStringLiteral("b")));
    EXPECT_EQ(level.kind, ItemsKind::categories);
    EXPECT_EQ(ids(level.items), (std::vector<QString>{"b.1", "b.2"}));
    EXPECT_EQ(level.resolved.level(), Level::source);
    // The level follows from the ids that resolved, not from those asked for: "b" with "b.2" gives
    // the category level.
    EXPECT_EQ(treemapLevel(sources, sizes, roots, categories, drilled(QStringLiteral("b"), QStringLiteral("b.2"))).resolved.level(),
              Level::category);
    // A stored id that does not resolve shows the level above it.
    EXPECT_EQ(treemapLevel(sources, sizes, roots, categories, drilled(QStringLiteral("b"), QStringLiteral("gone"))).resolved.level(),
              Level::source);

    // The list is not empty, but its bytes sum to 0, and that is enough to move on to the root
    // nodes.
    const std::vector<StorageSource> zero{source("z", {{"z.1", 0}})};
    level = treemapLevel(zero, StorageSizes::measure(zero), roots, categories, {});
    EXPECT_EQ(level.kind, ItemsKind::rootNodes);
    level = treemapLevel({}, StorageSizes{}, {}, categories, {});
    EXPECT_EQ(level.kind, ItemsKind::fileCategories);
    EXPECT_EQ(ids(level.items), std::vector<QString>{"file-category.Fotos"});
    EXPECT_TRUE(treemapLevel({}, StorageSizes{}, {}, {}, {}).items.empty());
}

TEST(AnalyzeModel, TapsDrillOnlyIntoWhatHasBytes)
{
    // The id "a.0" occurs twice, first with 0 bytes and then with 4. A search that stopped at the
    // first match would refuse the tap.
    const std::vector<StorageSource> sources{source("a", {{"a.1", 5}, {"a.0", 0}, {"a.0", 4}}), source("empty", {{"e.1", 0}})};
    const auto sizes = StorageSizes::measure(sources);
    const auto S = [](const char* id) { return QString::fromLatin1(id); };
    // An expected value of {} is a default Tap and means that nothing happens. Action and id are
    // compared together.
    const struct {
        const char* name;
        Drill drill;
        const char* tile;
        Tap expected;
    } cases[] = {
        {"source with bytes", {}, "a", {TapAction::drillIntoSource, S("a")}},
        {"source without bytes", {}, "empty", {}},
        {"root-node tile", {}, "0E1F3C7A-0000-4000-8000-000000000000", {}},
        {"category with bytes", drilled(S("a")), "a.1", {TapAction::drillIntoCategory, S("a.1")}},
        {"0-byte category passed over for a later one of the id", drilled(S("a")), "a.0", {TapAction::drillIntoCategory, S("a.0")}},
        {"category of another source", drilled(S("a")), "e.1", {}},
        {"drilled source gone", drilled(S("gone")), "a.1", {}},
        {"category level", drilled(S("a"), S("a.1")), "a.1", {}},
    };
    // A tile is named by its id alone. The drill decides whether that id is looked up among the
    // sources or among the categories of the drilled source.
    for (const auto& c : cases)
        EXPECT_EQ(treemapTap(sources, sizes, c.drill, S(c.tile)), c.expected) << c.name;

    SunburstSlice inner;
    inner.id = S("a");
    inner.depth = 0;
    EXPECT_EQ(sunburstTap(sources, sizes, {}, inner), (Tap{TapAction::drillIntoSource, S("a")}));
    EXPECT_EQ(sunburstTap(sources, sizes, drilled(S("a")), inner), Tap{}); // inner ring is inert once drilled
    // Depth 0 is the ring of sources, depth 1 the ring of categories. Ring and level have to fit
    // together: sources react at the top, categories at the source level.
    SunburstSlice outer;
    outer.id = S("a.1");
    outer.depth = 1;
    EXPECT_EQ(sunburstTap(sources, sizes, drilled(S("a")), outer), (Tap{TapAction::drillIntoCategory, S("a.1")}));
    EXPECT_EQ(sunburstTap(sources, sizes, drilled(S("a"), S("a.1")), outer), Tap{});
    // The id is still a valid category, so the refusal comes from the depth alone.
    outer.depth = 2;
    EXPECT_EQ(sunburstTap(sources, sizes, drilled(S("a")), outer), Tap{});

    // The explanation is offered at the source level, where a tile stands for a category, and not
    // above or below it.
    EXPECT_TRUE(tileMenuExplains(drilled(S("a"))));
    EXPECT_FALSE(tileMenuExplains({}));
    EXPECT_FALSE(tileMenuExplains(drilled(S("a"), S("a.1"))));
}

TEST(AnalyzeModel, DrillOperationsAndTheHub)
{
    // Drilling puts other tiles on screen, so a hovered id would name one that is no longer shown.
    // Both drill methods therefore clear it.
    Drill d;
    d.hoveredID = QStringLiteral("a");
    d.drillIntoSource(QStringLiteral("a"));
    EXPECT_FALSE(d.hoveredID);
    d.hoveredID = QStringLiteral("a.1");
    d.drillIntoCategory(QStringLiteral("a.1"));
    EXPECT_FALSE(d.hoveredID);
    d.backToSource();
    EXPECT_EQ(d.sourceID, QStringLiteral("a"));
    EXPECT_FALSE(d.categoryID);
    d.drillIntoCategory(QStringLiteral("a.1"));
    d.hoveredID = QStringLiteral("x");
    d.showAllSources(); // the crumb keeps the hover
    EXPECT_FALSE(d.sourceID);
    EXPECT_FALSE(d.categoryID);
    EXPECT_EQ(d.hoveredID, QStringLiteral("x"));

    // Two steps lead from a category to the top: first the category id goes, then the source id.
    d = drilled(QStringLiteral("a"), QStringLiteral("a.1"));
    d.goUpOneLevel();
    EXPECT_EQ(d.sourceID, QStringLiteral("a"));
    EXPECT_FALSE(d.categoryID);
    d.goUpOneLevel();
    EXPECT_FALSE(d.sourceID);
    d.goUpOneLevel(); // at the top nothing changes
    EXPECT_FALSE(d.sourceID);
}

TEST(AnalyzeModel, ARescanClearsDrillIdsThatNoLongerResolve)
{
    // The later lists stand for rescans: the second lacks "a.1", the third lacks the whole source
    // "a".
    const std::vector<StorageSource> before{source("a", {{"a.1", 5}, {"a.2", 3}}), source("b", {{"b.1", 1}})};
    const std::vector<StorageSource> withoutCategory{source("a", {{"a.2", 3}}), source("b", {{"b.1", 1}})};
    const std::vector<StorageSource> withoutSource{source("b", {{"b.1", 1}})};

    Drill d = drilled(QStringLiteral("a"), QStringLiteral("a.1"));
    // The return value says whether an id had to be cleared; false means the drill still resolves
    // as it is.
    EXPECT_FALSE(d.reconcile(before));
    EXPECT_EQ(d.categoryID, QStringLiteral("a.1"));

    // The category went: the source level is shown, and its taps work again.
    EXPECT_TRUE(d.reconcile(withoutCategory));
    EXPECT_EQ(d.sourceID, QStringLiteral("a"));
    EXPECT_FALSE(d.categoryID);
    // Measured anew from the changed list, because the tap has to find the bytes of "a.2" there.
    const auto sizes = StorageSizes::measure(withoutCategory);
    EXPECT_EQ(treemapTap(withoutCategory, sizes, d, QStringLiteral("a.2")).action, TapAction::drillIntoCategory);

    d.drillIntoCategory(QStringLiteral("a.2"));
    // The category id depends on its source, so losing "a" clears both ids in one call.
    EXPECT_TRUE(d.reconcile(withoutSource));
    EXPECT_FALSE(d.sourceID);
    EXPECT_FALSE(d.categoryID);
    EXPECT_FALSE(d.reconcile(withoutSource));
}

TEST(AnalyzeModel, ChangeBadges)
{
    const auto insight = [](const char* object, const char* rule, std::optional<qint64> delta, InsightSeverity severity) {
        Insight i;
        i.objectID = QString::fromLatin1(object);
        i.ruleID = QString::fromLatin1(rule);
        i.deltaBytes = delta;
        i.severity = severity;
        return i;
    };
    // "a" has two insights: first one with 1048576 bytes and notice, then one with 5 bytes and
    // attention. The badge below shows the first one's bytes and no attention.
    const auto index = insightsByObjectID({insight("a", "grew", 1048576, InsightSeverity::notice),
                                           insight("a", "needsAttention", 5, InsightSeverity::attention),
                                           insight("b", "needsAttention", std::nullopt, InsightSeverity::attention),
                                           insight("c", "shrank", -5, InsightSeverity::info),
                                           insight("d", "needsAttention", -2000, InsightSeverity::attention)});
    const QLocale en(QStringLiteral("en"));
    // The found entry is dereferenced without a check, so this may be called just with ids that
    // are in the index. The case without an insight is tested with nullptr.
    const auto badgeOf = [&](const char* id) { return changeBadge(&*index.constFind(QString::fromLatin1(id)), en); };
    const auto a = badgeOf("a");
    ASSERT_TRUE(a); // the first insight of an id stays
    EXPECT_EQ(a->text, QStringLiteral("+") + L10n::byteCount(1048576, en));
    EXPECT_FALSE(a->attention);
    EXPECT_FALSE(badgeOf("b")); // no delta
    EXPECT_FALSE(badgeOf("c")); // another rule
    EXPECT_FALSE(changeBadge(nullptr, en));
    const auto d = badgeOf("d");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->text, L10n::byteCount(-2000, en)); // the formatter's own sign, no "+"
    EXPECT_TRUE(d->attention);
}

TEST(AnalyzeModel, TileTextsFollowTheTileSize)
{
    // The rows sit at the edges of the steps. 64 wide or 34 high gives no label, 65 by 35 gives
    // the smallest. At a width of 100, a height of 65 brings the second line and 80 brings larger
    // type.
    const struct {
        double w, h;
        bool label;
        double labelPoints;
        int lines;
        double bytesPoints;
    } cases[] = {
        {64, 100, false, 0, 1, 0}, {100, 34, false, 0, 1, 0}, {65, 35, true, 9, 1, 9},   {100, 45, true, 11, 1, 9},
        {100, 65, true, 11, 2, 9}, {100, 80, true, 13, 2, 11}, {200, 130, true, 15, 2, 13},
    };
    for (const auto& c : cases) {
        const TileText t = tileText(c.w, c.h);
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(t.label, c.label);
        if (!c.label)
            continue;
        EXPECT_EQ(t.labelPoints, c.labelPoints);
        EXPECT_EQ(t.labelLines, c.lines);
        EXPECT_EQ(t.bytesPoints, c.bytesPoints);
    }
    // Taller lines (a large text size) keep whole lines: fewer label lines, then no size line.
    const struct {
        // The inputs are the tile height and the heights of one label line and one size line. In
        // the fourth row 2 × 25 + 20 = 70 exceeds 65, while 25 + 20 = 45 fits. In the second row
        // 15 + 15 = 30 is refused at 35, so some height is kept free of text.
        double height, label, bytes;
        int lines, fitLines;
        bool withBytes;
    } fits[] = {
        {35, 11, 11, 1, 1, true},  // the smallest labelled tile at the standard size
        {35, 15, 15, 1, 1, false}, // the same tile at the largest size: the label alone
        {65, 17, 14, 2, 2, true},
        {65, 25, 20, 2, 1, true},  // two label lines would push the size out
        {40, 40, 20, 2, 1, false}, // even one line is too tall: one line, drawn clipped
    };
    for (const auto& f : fits) {
        const TileLines t = tileLines(f.height, f.label, f.bytes, f.lines);
        SCOPED_TRACE(::testing::Message() << f.height << " / " << f.label << " / " << f.bytes);
        EXPECT_EQ(t.labelLines, f.fitLines);
        EXPECT_EQ(t.withBytes, f.withBytes);
    }
    // A badge needs both measures: 80 wide is too narrow and 81 enough, 44 high is too low and 45
    // enough.
    EXPECT_FALSE(tileShowsBadge(80, 45));
    EXPECT_TRUE(tileShowsBadge(81, 45));
    EXPECT_FALSE(tileShowsBadge(81, 44));
}

TEST(AnalyzeModel, SunburstGeometryLabelsAndHitTest)
{
    // The shorter side decides the radius: 560 × 0.48 = 268.8. The hub reaches 0.27 of it to each
    // side, so its diameter is 2 × 0.27 × 268.8 = 145.152.
    const auto g = sunburstGeometry(800, 560);
    EXPECT_DOUBLE_EQ(g.radius, 268.8);
    EXPECT_DOUBLE_EQ(g.hubDiameter, 145.152);
    EXPECT_EQ(g.hubTitlePoints, 12);
    EXPECT_EQ(g.hubTotalPoints, 10);
    EXPECT_NEAR(g.hubColumnWidth, 107.41, 0.005);
    EXPECT_DOUBLE_EQ(sunburstGeometry(400, 560).radius, 192); // narrower than high: the width decides

    EXPECT_FALSE(sliceLabelPoints(0.22));
    EXPECT_EQ(sliceLabelPoints(0.3), 9);
    EXPECT_EQ(sliceLabelPoints(0.6), 11);
    EXPECT_FALSE(sliceShowsBadge(0.16));
    EXPECT_TRUE(sliceShowsBadge(0.2));

    // "a" and "b" form the inner ring and the two categories of the drilled "a" the outer one,
    // which makes 4 slices.
    const std::vector<StorageSource> sources{source("a", {{"a.1", 3}, {"a.2", 1}}), source("b", {{"b.1", 4}})};
    const auto slices = SunburstLayout::slices(sources, QStringLiteral("a"));
    ASSERT_EQ(slices.size(), 4u);
    const double R = 200;
    // Turns an angle and a share of the radius into an offset from the centre, the form sliceAt
    // takes.
    const auto at = [&](double angle, double fraction) {
        return sliceAt(slices, std::cos(angle) * fraction * R, std::sin(angle) * fraction * R, R);
    };
    for (size_t i = 0; i < slices.size(); ++i) {
        const auto& s = slices[i];
        EXPECT_EQ(at(s.midAngle(), (s.innerFraction + s.outerFraction) / 2), int(i)) << i;
        EXPECT_EQ(at(s.endAngle + 0.005, (s.innerFraction + s.outerFraction) / 2), -1) << i; // the gap after it
    }
    EXPECT_EQ(at(slices[0].midAngle(), 0.565), -1); // between the rings
    EXPECT_EQ(at(slices[0].midAngle(), 0.9), -1);   // outside
    EXPECT_EQ(at(slices[0].midAngle(), 0.2), -1);   // the hub
    // The hub ends at 0.27 × 200 = 54, so 53.99 is inside and 54.01 outside.
    EXPECT_TRUE(hubContains(0, 0.27 * R - 0.01, R));
    EXPECT_FALSE(hubContains(0, 0.27 * R + 0.01, R));

    // Chord at the ring's middle radius: a half turn spans its diameter.
    SunburstSlice half;
    half.startAngle = 0;
    half.endAngle = M_PI;
    half.innerFraction = 0.3;
    half.outerFraction = 0.5;
    // The middle radius is (0.3 + 0.5) / 2 × 100 = 40, so the chord of a half turn is 80.
    EXPECT_DOUBLE_EQ(labelChord(half, 100), 80);

    // A label is written across its ring: the room is what the horizontal line through its
    // centre keeps inside the ring, never more than the chord.
    const struct {
        // In the first row the label's centre is 40 from the hub's. The horizontal line there
        // meets the outer circle of radius 50 at ±30, as 30² + 40² = 50², which leaves 60. In the
        // second row the ring is 86 − 58 = 28 deep. In the last the chord is about 4, far less
        // than the depth of 20.
        double start, end, inner, outer;
        double room;
    } rooms[] = {
        {0, M_PI, 0.3, 0.5, 60},                // at 6 o'clock: the line crosses the whole ring
        {-1.4, 1.4, 0.58, 0.86, 28},            // at 3 o'clock: only the ring's depth
        {M_PI - 1.4, M_PI + 1.4, 0.58, 0.86, 28}, // at 9 o'clock alike
        {-0.05, 0.05, 0.3, 0.5, 2 * 40 * std::sin(0.05)}, // a thin arc keeps its chord
    };
    for (const auto& r : rooms) {
        SunburstSlice s;
        s.startAngle = r.start;
        s.endAngle = r.end;
        s.innerFraction = r.inner;
        s.outerFraction = r.outer;
        EXPECT_NEAR(labelRoom(s, 100), r.room, 1e-9) << r.start;
    }
}

TEST(AnalyzeModel, FileRowsAreLargestFirstAndStable)
{
    SourceCategory c;
    c.id = QStringLiteral("c");
    // "first" and "second" are equal in size, so their order in the result shows that the sort is
    // stable; "zero" has no byte and is left out.
    const auto zero = file("zero", 0), first = file("first", 10), second = file("second", 10), big = file("big", 99, true);
    c.nodes = {zero, first, second, big};
    const auto rows = fileRows(c);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], big); // folders are listed too
    EXPECT_EQ(rows[1], first);
    EXPECT_EQ(rows[2], second);
}

// A category that matched a folder and folders inside it lists the outermost only: each byte
// once. A sibling whose name starts alike is no child, and a file inside a listed folder goes
// too. The nodes have no parent links, as nodes restored from the cache.
TEST(AnalyzeModel, FileRowsListEachByteOnce)
{
    SourceCategory c;
    c.id = QStringLiteral("c");
    const auto npm = file(QStringLiteral(".npm"), 30, true), cacache = file(QStringLiteral(".npm/_cacache"), 30, true),
               index = file(QStringLiteral(".npm/_cacache/index-v5"), 30, true), blob = file(QStringLiteral(".npm/_cacache/content/blob"), 12),
               npmrc = file(QStringLiteral(".npmrc"), 2), other = file(QStringLiteral("other/.npm"), 7, true),
               inOther = file(QStringLiteral("other/.npm/x"), 7);
    // A child stands before its parent here, so looking back at earlier nodes would not be enough
    // to find the outermost folder. ".npm" covers three of the nodes and "other/.npm" one, which
    // leaves 30, 7 and 2 bytes.
    c.nodes = {cacache, blob, npm, npmrc, index, other, inOther};
    EXPECT_EQ(fileRows(c), (std::vector<FSNodePtr>{npm, other, npmrc}));
}

TEST(AnalyzeModel, LongFileListsAreLargestFirstAndStableToo)
{
    // Long lists are sorted another way than short ones; the order must not differ.
    SourceCategory c;
    c.id = QStringLiteral("c");
    // Ties, 0, a negative size and values up to the type's maximum are mixed, where a comparison
    // by subtraction could overflow.
    const qint64 sizes[] = {1, 4096, 4096, 0, 1LL << 62, 123456789, 7, std::numeric_limits<qint64>::max(), -5, 4096};
    // Files whose index is a multiple of 7 get that index added, which breaks some ties: file 21
    // has 4096 + 21 = 4117. The bound of 1 << 40 keeps the addition away from the largest values,
    // so file 7 stays at the maximum instead of overflowing.
    for (int i = 0; i < 6000; ++i)
        c.nodes.push_back(file(QStringLiteral("f%1").arg(i), sizes[i % 10] + (i % 7 == 0 && sizes[i % 10] < (1LL << 40) ? i : 0)));
    // The expected order comes from a plain filter and a stable sort, so it does not depend on how
    // fileRows treats long lists.
    std::vector<FSNodePtr> expected;
    for (const auto& n : c.nodes)
        if (n->size() >= 1)
            expected.push_back(n);
    std::stable_sort(expected.begin(), expected.end(), [](const FSNodePtr& a, const FSNodePtr& b) { return a->size() > b->size(); });
    EXPECT_EQ(fileRows(c), expected);
}
