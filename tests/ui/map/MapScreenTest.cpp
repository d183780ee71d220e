/*
 * Runs the treemap, the sunburst, the legend and the file rows as widgets over an AppState and
 * reads what they show from scenes, entries and geometry, in one case from pixels. A typical test
 * sets sources on the state, builds a TreemapView and drills by taps, crumbs or direct calls;
 * later changes of the state reach the view by themselves. The treemap and the sunburst inside the
 * view each have their own drill. Canvas, chart and legend are asked for again after a change of
 * level or mode, since the view may show another widget then. Confirmer and lookup hooks are
 * static, so a test that sets one clears it again.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/Design.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shared/MapExplanation.h"
#include "ui/map/MapScreens.h"
#include "ui/map/MapStyle.h"
#include "ui/map/MapWidgets.h"
#include "ui/map/SunburstChart.h"
#include "ui/map/SunburstView.h"
#include "ui/map/TreemapCanvas.h"
#include "ui/map/TreemapView.h"
#include "ui/shell/DetailView.h"
#include "ui/registry/ScreenRegistry.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using AnalyzeModel::Level;

namespace {

// The name is the last part of the path: "/t/big.iso" gives "big.iso".
FSNodePtr mapFile(const QString& path, qint64 size)
{
    return FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), false, size, std::nullopt, std::nullopt);
}

// Id and display name are the same here, so a legend label can be compared with an id directly.
StorageSource source(const QString& id, std::vector<SourceCategory> categories)
{
    StorageSource s;
    s.id = id;
    s.displayName = id;
    s.categories = std::move(categories);
    return s;
}

// Takes files instead of a stored size, so the bytes of the category come from its nodes.
SourceCategory category(const QString& id, std::vector<FSNodePtr> nodes)
{
    return SourceCategory(id, id, RiskLevel::low, TrustLevel::verified, BenefitLevel::high, std::move(nodes), std::nullopt);
}

// Two sources: "a" with two categories of files, "b" with one.
std::vector<StorageSource> twoSources()
{
    // "a.one" holds 0 + 10 + 30 + 10 = 50 bytes and "a.two" holds 5, so "a" has 55 and "b" has 20.
    // Later tests count on these sums.
    return {source(QStringLiteral("a"), {category(QStringLiteral("a.one"), {mapFile(QStringLiteral("/t/a1"), 0), mapFile(QStringLiteral("/t/a2"), 10),
                                                                            mapFile(QStringLiteral("/t/a3"), 30), mapFile(QStringLiteral("/t/a4"), 10)}),
                                         category(QStringLiteral("a.two"), {mapFile(QStringLiteral("/t/a5"), 5)})}),
            source(QStringLiteral("b"), {category(QStringLiteral("b.one"), {mapFile(QStringLiteral("/t/b1"), 20)})})};
}

// Lists the paths in the model's order, so one comparison covers selection and sorting.
std::vector<QString> paths(const FileNodeListModel& model)
{
    std::vector<QString> out;
    for (const auto& n : model.nodes())
        out.push_back(n->path());
    return out;
}

} // namespace

TEST(TreemapView, DrillsByTapsAndCrumbsAndListsTheCategorysFilesLargestFirst)
{
    StateFixture f;
    AppState& s = f.make();
    s.setStorageSources(twoSources());
    TreemapView view(s);
    EXPECT_EQ(view.viewMode(), AnalyzeViewMode::treemap);
    ASSERT_NE(view.canvas(), nullptr);
    EXPECT_EQ(view.canvas()->scene().items.size(), 2u);
    EXPECT_EQ(view.legend()->entries().size(), 2u);

    // An id that belongs to no tile leaves the level as it is.
    view.handleTileTap(QStringLiteral("nothing"));
    EXPECT_EQ(view.shownLevel(), Level::top);
    view.handleTileTap(QStringLiteral("a"));
    EXPECT_EQ(view.shownLevel(), Level::source);
    EXPECT_EQ(view.header()->picker(), nullptr); // the picker only at the top
    // A tile of another source is no category of this one.
    view.handleTileTap(QStringLiteral("b.one"));
    EXPECT_EQ(view.shownLevel(), Level::source);
    view.handleTileTap(QStringLiteral("a.one"));
    ASSERT_EQ(view.shownLevel(), Level::category);
    ASSERT_NE(view.fileList(), nullptr);
    // 0 bytes left out, equal sizes in list order.
    EXPECT_EQ(paths(*view.fileList()->model()), (std::vector<QString>{"/t/a3", "/t/a2", "/t/a4"}));
    // The rows carry the drilled source and category, so an action on a row knows where its file
    // was found.
    EXPECT_EQ(view.fileList()->model()->index(0).data(FileNodeRow::SourceIDRole).toString(), QStringLiteral("a"));
    EXPECT_EQ(view.fileList()->model()->index(0).data(FileNodeRow::CategoryIDRole).toString(), QStringLiteral("a.one"));
    // 0 means that there is no largest size to compare with, and such rows are laid out without a
    // bar.
    EXPECT_EQ(view.fileList()->model()->index(0).data(FileNodeRow::MaxSizeRole).toLongLong(), 0);

    view.header()->sourceCrumb()->click();
    EXPECT_EQ(view.shownLevel(), Level::source);
    view.header()->allSourcesCrumb()->click();
    EXPECT_EQ(view.shownLevel(), Level::top);
}


// Names in the legend read whole wherever the width allows: a row shorter than the grid gives
// its columns the room of the empty ones, and a name too long for a full grid's columns moves
// the entries onto more lines. Only a name longer than the whole legend is shortened.
TEST(MapLegend, NamesReadWholeWhereTheWidthAllows)
{
    LanguageScope en("en");
    MapLegend legend;
    const QString longName = QStringLiteral("Docker images & volumes");
    legend.setEntries({{longName, Qt::blue, 10'200'000'000}, {QStringLiteral("Volumes"), Qt::red, 7'700'000'000},
                       {QStringLiteral("Build cache"), Qt::green, 3'600'000'000}});
    // The widget is in no layout, so the test gives it the height it asks for at that width before
    // reading the labels.
    legend.resize(912, legend.heightForWidth(912));
    // Three entries in more than three columns leave some empty, and that is the room the long
    // name takes.
    ASSERT_GT(legend.columnCount(912), 3);
    EXPECT_EQ(legend.shownLabels(), (QStringList{longName, QStringLiteral("Volumes"), QStringLiteral("Build cache")}));

    std::vector<MapLegend::Entry> eight;
    QStringList names;
    for (int i = 0; i < 8; ++i) {
        names << (i == 0 ? longName : QStringLiteral("Source %1").arg(i));
        eight.push_back({names.back(), Qt::blue, 1'000'000});
    }
    // The same eight entries with a short first name serve as the measure: they need just the
    // lines of the normal grid, so the height below can be compared with theirs.
    MapLegend shortNames;
    std::vector<MapLegend::Entry> grid = eight;
    grid.front().label = QStringLiteral("Docker");
    shortNames.setEntries(grid);
    legend.setEntries(eight);
    legend.resize(500, legend.heightForWidth(500));
    EXPECT_EQ(legend.shownLabels(), names);
    EXPECT_GT(legend.heightForWidth(500), shortNames.heightForWidth(500)) << "more lines than the grid's";

    // Six times the name is 138 characters, meant to be wider than a whole line of 500. Just this
    // entry may lose its end, and the next one must still read whole.
    eight.front().label = longName.repeated(6);
    legend.setEntries(eight);
    legend.resize(500, legend.heightForWidth(500));
    const QStringList shown = legend.shownLabels();
    ASSERT_EQ(shown.size(), 8);
    // U+2026 is the ellipsis that marks a shortened name.
    EXPECT_TRUE(shown[0].endsWith(QChar(0x2026))) << shown[0].toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("Source 1"));
}

// With twelve categories the legend lists the first eight in the source's order, even where a
// later category is the largest; every category still has its tile.
TEST(TreemapView, TheLegendListsTheFirstEightItemsInTheirOrder)
{
    StateFixture f;
    AppState& s = f.make();
    std::vector<SourceCategory> categories;
    // Sizes fall from 990 for "a.c01" to 880 for "a.c12", but "a.c11" gets 100,000. A legend
    // sorted by size would put it first; in the source's order it is past the eighth place and not
    // listed.
    for (int i = 1; i <= 12; ++i) {
        const QString id = QStringLiteral("a.c%1").arg(i, 2, 10, QLatin1Char('0'));
        categories.push_back(category(id, {mapFile(QStringLiteral("/t/") + id, i == 11 ? 100'000 : 1000 - 10 * i)}));
    }
    s.setStorageSources({source(QStringLiteral("a"), std::move(categories))});
    TreemapView view(s);
    ASSERT_NE(view.legend(), nullptr);
    // At the top there is one source and so one entry. The twelve categories count after the
    // drill.
    EXPECT_EQ(view.legend()->entries().size(), 1u);
    view.drillIntoSource(QStringLiteral("a"));
    ASSERT_EQ(view.shownLevel(), Level::source);
    ASSERT_NE(view.canvas(), nullptr);
    EXPECT_EQ(view.canvas()->scene().items.size(), 12u);
    const auto& entries = view.legend()->entries();
    ASSERT_EQ(entries.size(), 8u);
    for (size_t i = 0; i < entries.size(); ++i) {
        // The index starts at 0 and the ids at 01, hence the + 1: entry 0 is "a.c01" with 990
        // bytes, entry 7 is "a.c08" with 920.
        EXPECT_EQ(entries[i].label, QStringLiteral("a.c%1").arg(int(i) + 1, 2, 10, QLatin1Char('0'))) << i;
        EXPECT_EQ(entries[i].bytes, 1000 - 10 * (qint64(i) + 1)) << i;
    }
}
TEST(TreemapView, TheWindowShowsTheMapForItsSection)
{
    // The screens are registered before the window is built, so that the section has a screen to
    // show when the navigation below asks for it.
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    AppState& s = f.make();
    MapScreens::fixture(s);
    DetailView window(s);
    s.navigate(NavigationTarget::fromSection(AppSection::analyze), NavigationSource::sidebar);
    ASSERT_EQ(window.decision().body, DetailRouter::Body::section);
    ASSERT_NE(window.body(), nullptr);
    // The section's body may be the map itself or a widget that holds it, so both are tried.
    auto* map = qobject_cast<TreemapView*>(window.body());
    if (!map)
        map = window.body()->findChild<TreemapView*>();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->canvas(), nullptr);
    EXPECT_EQ(map->canvas()->scene().items.size(), s.storageSources().size());
}

TEST(TreemapView, RescansResetTheDrillWhenWhatWasDrilledIsGone)
{
    StateFixture f;
    AppState& s = f.make();
    s.setStorageSources(twoSources());
    TreemapView view(s);
    view.drillIntoSource(QStringLiteral("a"));
    view.drillIntoCategory(QStringLiteral("a.one"));
    // The category is gone: back to its source, and its tiles drill again.
    auto changed = twoSources();
    // Removes "a.one", the drilled category, and leaves "a" with "a.two".
    changed[0].categories.erase(changed[0].categories.begin());
    s.setStorageSources(changed);
    EXPECT_EQ(view.shownLevel(), Level::source);
    EXPECT_FALSE(view.drill().categoryID.has_value());
    // The tap works just when the drill state was cleared too. With the stale category id still
    // set, the view would show the source level but ignore its tiles.
    view.handleTileTap(QStringLiteral("a.two"));
    EXPECT_EQ(view.shownLevel(), Level::category);
    // The source is gone: back to the top.
    s.setStorageSources({twoSources()[1]});
    EXPECT_EQ(view.shownLevel(), Level::top);
    // The shown level alone would not tell, as an id that does not resolve also shows the level
    // above; the stored id itself has to be gone.
    EXPECT_FALSE(view.drill().sourceID.has_value());
}

TEST(TreemapView, EmptyStatesOfTheMapAndOfTheFileList)
{
    StateFixture f;
    AppState& s = f.make();
    {
        // Without sources, root nodes or file categories there is nothing to draw, so the view has
        // an empty state and no canvas.
        TreemapView view(s);
        ASSERT_NE(view.emptyState(), nullptr);
        EXPECT_EQ(view.canvas(), nullptr);
    }
    auto sources = twoSources();
    // The category has 99 bytes but no nodes. Its size lets it be drilled into, while its file
    // list has nothing to show.
    sources[0].categories.push_back(SourceCategory::restored(QStringLiteral("a.cached"), QStringLiteral("a.cached"), 99, std::nullopt,
                                                             RiskLevel::low, TrustLevel::verified, BenefitLevel::high));
    s.setStorageSources(sources);
    TreemapView view(s);
    view.drillIntoSource(QStringLiteral("a"));
    view.drillIntoCategory(QStringLiteral("a.cached"));
    ASSERT_NE(view.fileList(), nullptr);
    ASSERT_TRUE(view.fileList()->isShowingEmptyState());
    EXPECT_EQ(static_cast<EmptyStateView*>(view.fileList()->emptyState())->titleText(), UiText::t("treemap.filelist.empty.title"));
    // The cache date changes the reason given for the empty list. The view is not built again, so
    // the open list has to take over the new text.
    s.setCacheDate(Date::now());
    ASSERT_TRUE(view.fileList()->isShowingEmptyState());
    EXPECT_EQ(static_cast<EmptyStateView*>(view.fileList()->emptyState())->titleText(), UiText::t("treemap.filelist.cache.title"));
}

TEST(TreemapView, TheModeIsPersistedAndEachRenderingKeepsItsOwnDrill)
{
    StateFixture f;
    // "pie" is no known mode. It is stored before the view is built, which then has to start with
    // the treemap.
    f.defaults->setString(QStringLiteral("drovenkel.analyzeMode"), QStringLiteral("pie"));
    AppState& s = f.make();
    s.setStorageSources(twoSources());
    TreemapView view(s);
    EXPECT_EQ(view.viewMode(), AnalyzeViewMode::treemap);
    view.drillIntoSource(QStringLiteral("a"));
    // The picker exists at the top level alone, so the view has to be back there before its
    // buttons can be pressed.
    view.showAllSources();
    // Pressing the selected mode changes nothing.
    view.header()->picker()->button(AnalyzeViewMode::treemap)->click();
    EXPECT_EQ(view.sunburst(), nullptr);
    view.header()->picker()->button(AnalyzeViewMode::sunburst)->click();
    ASSERT_NE(view.sunburst(), nullptr);
    // Choosing a mode writes it to the settings at once, in place of the unknown value.
    EXPECT_EQ(f.defaults->stringValue(QStringLiteral("drovenkel.analyzeMode")), QStringLiteral("sunburst"));

    SunburstView* sun = view.sunburst();
    EXPECT_EQ(sun->header()->titleText(), UiText::t("analyze.mode.sunburst"));
    EXPECT_TRUE(sun->header()->hintText().isEmpty());
    // The hub does nothing at the top; a tap on a source's arc drills; the hub goes up again.
    sun->goUpOneLevel();
    EXPECT_EQ(sun->shownLevel(), Level::top);
    // Slice 0 is the arc of "a", the first source of the inner ring.
    sun->handleSliceTap(0);
    EXPECT_EQ(sun->shownLevel(), Level::source);
    EXPECT_EQ(sun->drill().sourceID, QStringLiteral("a"));
    EXPECT_TRUE(sun->chart()->scene().hubGoesUp);
    // An inner-ring tap at the source level changes nothing, an outer one drills to the files.
    sun->handleSliceTap(1);
    EXPECT_EQ(sun->shownLevel(), Level::source);
    const auto& slices = sun->chart()->scene().slices;
    // Looked up by id, because the place of the outer slices depends on how many sources come
    // before them.
    const auto outer = std::find_if(slices.begin(), slices.end(), [](const SunburstSlice& x) { return x.id == QStringLiteral("a.one"); });
    ASSERT_NE(outer, slices.end());
    // The index is worked out before the tap runs, so the iterator is not used after the scene may
    // have changed.
    sun->handleSliceTap(static_cast<int>(outer - slices.begin()));
    ASSERT_EQ(sun->shownLevel(), Level::category);
    // A change elsewhere in the state keeps the sunburst where it is.
    s.setCacheDate(Date::now());
    // The same pointer shows that the sunburst was kept and not built anew, which would have lost
    // its drill.
    ASSERT_EQ(view.sunburst(), sun);
    ASSERT_EQ(sun->shownLevel(), Level::category);
    // "a.one" has four files, and the one of 0 bytes is left out.
    EXPECT_EQ(sun->fileList()->model()->rowCount(), 3);
    // The legend names the ring of the level shown: the drilled source's categories, then the
    // sources again; back to the treemap finds its own top level.
    sun->backToSource();
    ASSERT_NE(sun->legend(), nullptr);
    ASSERT_EQ(sun->legend()->entries().size(), 2u);
    EXPECT_EQ(sun->legend()->entries()[0].label, QStringLiteral("a.one"));
    // The ring's entry shows the category's sum, 0 + 10 + 30 + 10.
    EXPECT_EQ(sun->legend()->entries()[0].bytes, 50);
    EXPECT_EQ(sun->legend()->entries()[1].label, QStringLiteral("a.two"));
    sun->goUpOneLevel(); // the hub: up to all sources
    ASSERT_EQ(sun->shownLevel(), Level::top);
    ASSERT_EQ(sun->legend()->entries().size(), 2u);
    EXPECT_EQ(sun->legend()->entries()[0].label, QStringLiteral("a"));
    EXPECT_EQ(sun->legend()->entries()[1].label, QStringLiteral("b"));
    sun->header()->picker()->button(AnalyzeViewMode::treemap)->click();
    // Once the mode changes the view no longer has this sunburst, so `sun` is not used from here
    // on.
    EXPECT_EQ(view.sunburst(), nullptr);
    // The treemap was left at its top level before the switch, and what was drilled in the
    // sunburst has not moved it.
    EXPECT_EQ(view.shownLevel(), Level::top);
    // Back to the sunburst: a new view at the top.
    view.setViewMode(AnalyzeViewMode::sunburst);
    EXPECT_EQ(view.sunburst()->shownLevel(), Level::top);
}

TEST(TreemapView, SunburstWithoutSizedSourcesShowsTheEmptyStateNotTheRootNodes)
{
    StateFixture f;
    f.defaults->setString(QStringLiteral("drovenkel.analyzeMode"), QStringLiteral("sunburst"));
    AppState& s = f.make();
    // The source exists but measures 0 bytes, so it cannot give a ring an arc.
    s.setStorageSources({source(QStringLiteral("zero"), {category(QStringLiteral("z"), {mapFile(QStringLiteral("/t/z"), 0)})})});
    s.setStorageMapRootNodes({mapFile(QStringLiteral("/t/root"), 100)});
    TreemapView view(s);
    ASSERT_NE(view.sunburst(), nullptr);
    EXPECT_NE(view.sunburst()->emptyState(), nullptr);
    EXPECT_EQ(view.sunburst()->chart(), nullptr);
    // The treemap falls back to the root nodes instead, whose tiles do nothing.
    view.setViewMode(AnalyzeViewMode::treemap);
    ASSERT_NE(view.canvas(), nullptr);
    EXPECT_EQ(view.canvas()->scene().items.size(), 1u);
    // Names of files are shown as they are on the disk, so the canvas is told not to translate
    // them.
    EXPECT_FALSE(view.canvas()->scene().translateLabels);
    // The tap uses the id the tile itself carries, so nothing happening is due to the kind of tile
    // and not to an unknown id.
    view.handleTileTap(view.canvas()->scene().items.front().sourceID);
    EXPECT_EQ(view.shownLevel(), Level::top);
}

TEST(TreemapView, SizesAreMeasuredOncePerListOfSourcesNotPerDrawing)
{
    StateFixture f;
    AppState& s = f.make();
    // The node is held by a shared pointer, so copies of the source list point to this same node
    // and see its size change.
    const FSNodePtr growing = mapFile(QStringLiteral("/t/grows"), 40);
    auto sources = twoSources();
    sources[1].categories.front().nodes.push_back(growing);
    s.setStorageSources(sources);
    TreemapView view(s);
    // Returns -1 for an id without a tile, a value no real tile has, so a missing tile fails the
    // comparison instead of passing as 0.
    const auto valueOf = [](const std::vector<TreemapItem>& items, const char* id) {
        for (const auto& i : items)
            if (i.id == QLatin1String(id))
                return i.value;
        return -1.0;
    };
    // 20 from "b1" and 40 from the added node.
    ASSERT_EQ(valueOf(view.canvas()->scene().items, "b"), 60);
    // The node changes behind the list's back: what is drawn keeps the sizes measured when the
    // list came, through drills, other changes of the state and the other rendering.
    growing->setSize(4000);
    view.drillIntoSource(QStringLiteral("b"));
    EXPECT_EQ(valueOf(view.canvas()->scene().items, "b.one"), 60);
    view.showAllSources();
    // Stands for a change of the state that does not concern the sources and must not lead to a
    // new measurement.
    s.setCurrentInsights({});
    EXPECT_EQ(valueOf(view.canvas()->scene().items, "b"), 60);
    EXPECT_EQ(view.legend()->entries().back().bytes, 60);
    view.setViewMode(AnalyzeViewMode::sunburst);
    const auto& slices = view.sunburst()->chart()->scene().slices;
    const auto b = std::find_if(slices.begin(), slices.end(), [](const SunburstSlice& x) { return x.id == QStringLiteral("b"); });
    ASSERT_NE(b, slices.end());
    EXPECT_EQ(b->value, 60);
    // 55 for "a" and the 60 measured at first for "b".
    EXPECT_EQ(view.sunburst()->chart()->scene().hubTotal, 115);
    // A new list is measured again.
    view.setViewMode(AnalyzeViewMode::treemap);
    // The vector is the same as before, but setting it counts as a new list. Now the changed node
    // is read: 20 + 4000 = 4020.
    s.setStorageSources(sources);
    EXPECT_EQ(valueOf(view.canvas()->scene().items, "b"), 4020);
}

TEST(MapStyle, LabelsFitTheirRoomAndNamesTheScanStoredAreShownInTheWindowsLanguage)
{
    {
        LanguageScope en("en");
        EXPECT_EQ(MapStyle::dataLabel(QStringLiteral("Dokumente")), QStringLiteral("Documents"));
        EXPECT_EQ(MapStyle::dataLabel(QStringLiteral("Musik & Audio")), QStringLiteral("Music & Audio"));
        EXPECT_EQ(MapStyle::dataLabel(QStringLiteral("Alle Quellen")), QStringLiteral("All sources"));
        // A name that has no translation passes through unchanged, so folder names are not
        // altered.
        EXPECT_EQ(MapStyle::dataLabel(QStringLiteral("node_modules")), QStringLiteral("node_modules"));
    }
    {
        LanguageScope de("de");
        EXPECT_EQ(MapStyle::dataLabel(QStringLiteral("Dokumente")), QStringLiteral("Dokumente"));
    }
    const QFont font = Typography::systemFont(11, QFont::DemiBold);
    const QFontMetricsF fm(font);
    const QString name = QStringLiteral("Application Support Caches of a rather verbose program");
    const QString word = QStringLiteral("com.example.averyveryverylongbundleidentifier");
    // The texts are longer than the room in each case. The single long word has no spaces to break
    // at, and a width of 4 may hold no character at all.
    const struct {
        QString text;
        double width;
        int maxLines;
    } cases[] = {{name, 80, 1}, {name, 80, 2}, {name, 30, 2}, {word, 90, 2}, {word, 4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text.toStdString() << " in " << c.width << "/" << c.maxLines);
        const QStringList lines = MapStyle::wrapped(c.text, font, c.width, c.maxLines);
        EXPECT_LE(lines.size(), c.maxLines);
        // Half a pixel is allowed for rounding in the text width.
        for (const QString& line : lines)
            EXPECT_LE(fm.horizontalAdvance(line), c.width + 0.5) << line.toStdString();
        // No lines at all is an accepted answer where the room is too small for a shortened text.
        if (!lines.isEmpty()) { // the text goes on: the last line says so
            EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
        }
    }
    // A text that fits stays on one line and gets no ellipsis.
    EXPECT_EQ(MapStyle::wrapped(QStringLiteral("npm"), font, 200, 2), QStringList{QStringLiteral("npm")});
    EXPECT_TRUE(MapStyle::wrapped(name, font, 0, 2).isEmpty());
}

TEST(TreemapView, FileCategoryTilesAndLegendReadInTheWindowsLanguage)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    // There are no sources and no root nodes, so the map falls back to the file categories.
    FileCategoryResult documents;
    documents.id = FileCategory::document;
    documents.totalSize = 5000;
    s.setCategoryResults({documents});
    TreemapView view(s);
    ASSERT_NE(view.canvas(), nullptr);
    // Here the labels come from the program's own category names, so they are translated, unlike
    // the names of root nodes.
    EXPECT_TRUE(view.canvas()->scene().translateLabels);
    ASSERT_EQ(view.legend()->entries().size(), 1u);
    EXPECT_EQ(view.legend()->entries().front().label, QStringLiteral("Documents"));
}

TEST(TreemapView, TheNewestExplanationRequestWins)
{
    // Keeps the replies instead of answering, so the test decides when and in which order the
    // answers arrive.
    std::vector<std::pair<QString, ExplanationLookup::Reply>> pending;
    // The hook refers to the local `pending`, so it has to be cleared at the end of the test.
    ExplanationLookup::setLookup([&](const QString& id, ExplanationLookup::Reply reply) { pending.emplace_back(id, std::move(reply)); });
    ExplanationLookup lookup;
    std::vector<QString> answered;
    QObject::connect(&lookup, &ExplanationLookup::answered, [&](std::optional<KnowledgeObject> o) {
        answered.push_back(o ? o->id : QStringLiteral("none"));
    });
    lookup.request(QStringLiteral("first"));
    lookup.request(QStringLiteral("second"));
    KnowledgeObject second;
    second.id = QStringLiteral("second");
    KnowledgeObject first;
    first.id = QStringLiteral("first");
    // The newer request is answered first. The answer to "first" then comes too late and must not
    // be passed on, or it would replace the newer explanation.
    pending[1].second(second);
    pending[0].second(first); // late answer of an older request
    EXPECT_EQ(answered, std::vector<QString>{"second"});
    lookup.request(QStringLiteral("unknown"));
    // An empty answer to the newest request is still an answer: the signal is sent and carries no
    // object.
    pending[2].second(std::nullopt);
    EXPECT_EQ(answered, (std::vector<QString>{"second", "none"}));
    ExplanationLookup::setLookup({});
}

TEST(TreemapCanvas, HoverRepaintsOverTheCachedTilesAndBadgesShowOnlyAtTheSourceLevel)
{
    StateFixture f;
    AppState& s = f.make();
    MapScreens::fixture(s);
    TreemapView view(s);
    view.resize(900, 700);
    TreemapCanvas* canvas = view.canvas();
    ASSERT_NE(canvas, nullptr);
    // The view is not shown, so the test sets the canvas size itself to get defined tile places.
    canvas->resize(900, TreemapCanvas::kHeight);
    EXPECT_TRUE(canvas->scene().badges.isEmpty()); // never at the top level
    // The first drawing fills the tile cache; the count taken after it is the base for the
    // comparison below.
    canvas->grab();
    const int renders = canvas->cacheRenderCount();
    const auto& first = canvas->placements().front();
    // The middle of a tile, so rounding at its edges cannot lead to a neighbour.
    const QPointF inside(first.x + first.width / 2, first.y + first.height / 2);
    const TreemapItem* item = canvas->itemAt(inside);
    ASSERT_NE(item, nullptr);
    QMouseEvent move(QEvent::MouseMove, inside, canvas->mapToGlobal(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the hover can be read right after it.
    QCoreApplication::sendEvent(canvas, &move);
    EXPECT_EQ(canvas->hoveredID(), item->id);
    // The canvas passes the hover on to the view, which keeps it in its drill.
    EXPECT_EQ(view.drill().hoveredID, item->id);
    canvas->grab();
    // The picture was drawn again, but the tiles came from the cache. Drawing them anew for each
    // mouse move would be slow on maps with many tiles.
    EXPECT_EQ(canvas->cacheRenderCount(), renders);

    view.drillIntoSource(QStringLiteral("docker"));
    // The canvas is asked for again instead of using the pointer from before the drill.
    ASSERT_NE(view.canvas(), nullptr);
    EXPECT_TRUE(view.canvas()->scene().badges.contains(QStringLiteral("docker.volumes")));
    EXPECT_FALSE(view.drill().hoveredID.has_value());
}

TEST(TreemapCanvas, TilesOfAPixelOrLessAreDrawnByTheShareTheyCover)
{
    // 20,000 equal tiles of one source in 200 × 420: each far below a pixel's width.
    TreemapCanvas canvas;
    canvas.resize(200, TreemapCanvas::kHeight);
    TreemapCanvas::Scene scene;
    // The items carry the same "one", whose palette index gives the single colour expected below.
    for (int i = 0; i < 20000; ++i)
        scene.items.push_back({QString::number(i), 1, QStringLiteral("one"), QString()});
    canvas.setScene(std::move(scene));
    const QImage image = canvas.grab().toImage();
    const QColor tile = MapStyle::palette()[static_cast<size_t>(AnalyzeModel::paletteIndex(QStringLiteral("one")))];
    const QColor pane = Design::color(DKColorRole::content);
    // The area is the tile colour over the pane, but for the gaps where tile edges line up.
    int bare = 0;
    double red = 0, blue = 0;
    // A border of 20 pixels on each side is left out, so the edge of the canvas does not count in
    // the average.
    const int inner = (image.width() - 40) * (image.height() - 40);
    for (int y = 20; y < image.height() - 20; ++y) {
        for (int x = 20; x < image.width() - 20; ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison adds 1 for a pixel that shows the bare pane. If tiles this small were
            // skipped, nearly the whole area would count.
            bare += c.rgb() == pane.rgb();
            red += c.red();
            blue += c.blue();
        }
    }
    // Fewer than one pixel in 20 may stay bare.
    EXPECT_LT(bare, inner / 20);
    // The mean colour is expected near 88 parts tile and 12 parts pane. The tolerance of 25 out of
    // 255 leaves room for the gaps.
    EXPECT_NEAR(red / inner, tile.red() * 0.88 + pane.red() * 0.12, 25);
    EXPECT_NEAR(blue / inner, tile.blue() * 0.88 + pane.blue() * 0.12, 25);
}

TEST(FileNodeRow, BarWidthAndTheTrashButtonPassTheRowsIds)
{
    EXPECT_EQ(FileNodeRow::barWidth(200, 0, 100), 4);     // a sliver stays visible
    EXPECT_EQ(FileNodeRow::barWidth(200, 100, 100), 200); // the largest fills the column

    StateFixture f;
    struct Call {
        std::vector<CleanupItem> items;
        QString source, category, name;
    };
    // Shared, so the copy of the lambda held by the services writes to the same list the test
    // reads.
    auto calls = std::make_shared<std::vector<Call>>();
    f.services.cleanup = [calls](const std::vector<CleanupItem>& list, const QString& source, const QString& category,
                                 const QString& name) {
        calls->push_back({list, source, category, name});
        CleanupOutcome out;
        // Reports the first item as trashed with its own size, so the move counts as done.
        out.trashed.push_back(list.front().url);
        out.bytesFreed = list.front().size;
        return out;
    };
    AppState& s = f.make();
    FileNodeListModel model;
    // The ids differ from those of a drilled map, which shows that the row passes on what the
    // model was given. The last 0 is the missing bar reference.
    model.setRows({mapFile(QStringLiteral("/t/big.iso"), 4000)}, QStringLiteral("large"), QStringLiteral("forgotten"), 0);
    FileNodeRow row(s);
    int asked = 0;
    // The comma counts the question first and then gives false as the answer.
    CleanupActionButton::setConfirmer([&](const QString&, const QString&, QWidget*) { return ++asked, false; });
    row.moveToTrash(model.index(0), nullptr);
    EXPECT_TRUE(calls->empty());
    CleanupActionButton::setConfirmer([&](const QString&, const QString&, QWidget*) { return ++asked, true; });
    row.moveToTrash(model.index(0), nullptr);
    // Waits for the end of the cleanup as well as for the call, as the state still marks the item
    // as in progress when the service has just been called.
    ASSERT_TRUE(waitUntil([&] { return !calls->empty() && !s.isCleanupInProgress({FileNodeRow::cleanupItem(*model.nodes()[0])}); }));
    // The confirmer refers to the local counter, so it is cleared before that goes away.
    CleanupActionButton::setConfirmer({});
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(calls->size(), 1u);
    EXPECT_EQ(calls->front().items.size(), 1u);
    EXPECT_EQ(calls->front().items.front().url, QUrl::fromLocalFile(QStringLiteral("/t/big.iso")));
    EXPECT_EQ(calls->front().source, QStringLiteral("large"));
    EXPECT_EQ(calls->front().category, QStringLiteral("forgotten"));
    // For a single file the service gets the file's name as the name of the cleanup.
    EXPECT_EQ(calls->front().name, QStringLiteral("big.iso"));
    // Without a bar reference the row draws no bar.
    const FileNodeRow::Geometry g = row.geometry(QRect(0, 0, 700, 60), model.index(0));
    EXPECT_TRUE(g.bar.isEmpty());
}

// A move that came back refused says why on lines of its own under the row, whole and wrapped in
// a narrow list at the largest text: the name keeps its line, and the rows below move down.
TEST(FileNodeRow, ARefusedMoveSaysWhyOnWholeLinesOfItsOwn)
{
    LanguageScope de("de");
    const QString reason = QStringLiteral("\"cache-2025-12-11.bin\" hat sich seit der Analyse geändert.");
    StateFixture f;
    f.services.cleanup = [reason](const std::vector<CleanupItem>& list, const QString&, const QString&, const QString&) {
        CleanupOutcome out;
        // Names the refused file and the reason, and reports nothing as trashed.
        out.failed.push_back({list.front().url, reason});
        return out;
    };
    AppState& s = f.make();
    s.setTextSize(DKTextSize::extraLarge);
    FileNodeListModel model;
    // The middle file is the one refused, so there is a row above for comparison and a row below
    // that has to move.
    model.setRows({mapFile(QStringLiteral("/t/a.bin"), 4000), mapFile(QStringLiteral("/t/cache-2025-12-11.bin"), 3000),
                   mapFile(QStringLiteral("/t/c.bin"), 2000)},
                  QStringLiteral("s"), QStringLiteral("c"), 0);
    FileNodeListView list(s, 2000);
    list.setModel(&model);
    list.resize(380, 400);
    list.show();
    QCoreApplication::processEvents();
    // Taken before the move, as the base for the growth checked later.
    const int plainHeight = list.sizeHint().height();
    const int rowHeight = list.visualRect(model.index(0)).height();

    CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    list.rowDelegate()->moveToTrash(model.index(1), &list);
    // The confirmer is reset before the wait, so the test relies on the question being put while
    // moveToTrash runs.
    CleanupActionButton::setConfirmer({});
    // The outcome is kept by the node's id and not by its row.
    ASSERT_TRUE(waitUntil([&] { return list.rowDelegate()->outcomeText(model.nodes()[1]->id()).has_value(); }));
    // Lets the list lay out its rows again, since the geometry read next depends on the new
    // heights.
    QCoreApplication::processEvents();

    const FileNodeRow::Geometry g = list.rowDelegate()->geometry(list.visualRect(model.index(1)), model.index(1));
    const FileNodeRow::Geometry plain = list.rowDelegate()->geometry(list.visualRect(model.index(0)), model.index(0));
    EXPECT_EQ(g.outcomeText, reason);
    EXPECT_GE(g.outcome.top(), g.path.bottom());
    // Compared with the untouched first row: the reason must not take width from the name.
    EXPECT_EQ(g.name.width(), plain.name.width());
    EXPECT_TRUE(g.row.contains(g.outcome)) << "the reason lies inside its row";
    const QFontMetrics fm(Typography::brandBody(11));
    // Makes sure that the case is a real one. If the reason fitted on one line, the checks for two
    // lines would say nothing.
    EXPECT_GT(fm.horizontalAdvance(reason), g.outcome.width()) << "narrow enough to wrap";
    EXPECT_GE(g.outcome.height(), 2 * fm.height());
    EXPECT_GE(list.visualRect(model.index(1)).height(), rowHeight + 2 * fm.height());
    // Without this the rows would overlap, and the reason would be drawn over the next file.
    EXPECT_GE(list.visualRect(model.index(2)).top(), g.outcome.bottom());
    // Just the refused row grows; a common height for the list would fail here.
    EXPECT_EQ(list.visualRect(model.index(2)).height(), rowHeight);
    EXPECT_GT(list.sizeHint().height(), plainHeight);

    // Wider, the reason takes fewer lines and the row shrinks with it.
    const int narrowRow = list.visualRect(model.index(1)).height();
    list.resize(900, 400);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The row's height has to follow the new width. A height kept from the narrow list would leave
    // an empty gap under the reason.
    EXPECT_LT(list.visualRect(model.index(1)).height(), narrowRow);
}

// The scan's sources carry the mapping table's German names; the map names them in the
// window's language, in tiles, legend, header and sunburst alike.
TEST(TreemapView, SourceAndCategoryNamesReadInTheWindowsLanguage)
{
    const struct {
        const char* language;
        const char* source;
        const char* category;
    } cases[] = {{"en", "App caches", "Simulators"}, {"de", "App-Caches", "Simulatoren"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageScope language(c.language);
        // The stored names are German in both runs, so the English run shows that the map
        // translates them and the German run that it leaves them.
        StorageSource caches = source(QStringLiteral("system-caches"),
                                      {SourceCategory(QStringLiteral("system.user-caches"), QStringLiteral("App-Caches"),
                                                      RiskLevel::low, TrustLevel::verified, BenefitLevel::medium,
                                                      {mapFile(QStringLiteral("/t/c"), 50)}, std::nullopt)});
        // Replaces the name set by the helper, which is the id.
        caches.displayName = QStringLiteral("App-Caches");
        caches.knowledgeID = caches.id;
        StorageSource xcode = source(QStringLiteral("xcode"),
                                     {SourceCategory(QStringLiteral("xcode.simulators"), QStringLiteral("Simulatoren"),
                                                     RiskLevel::medium, TrustLevel::verified, BenefitLevel::high,
                                                     {mapFile(QStringLiteral("/t/s"), 20)}, std::nullopt)});
        xcode.displayName = QStringLiteral("Xcode");
        StateFixture f;
        // The state applies a language choice of its own, so the setting is stored before it is
        // made and agrees with the scope above.
        f.defaults->setString(QStringLiteral("drovenkel.language"), QString::fromUtf8(c.language));
        AppState& s = f.make();
        s.setStorageSources({caches, xcode});
        TreemapView view(s);
        ASSERT_NE(view.canvas(), nullptr);
        const QString sourceName = QString::fromUtf8(c.source);
        const QString categoryName = QString::fromUtf8(c.category);
        ASSERT_EQ(view.canvas()->scene().items.size(), 2u);
        EXPECT_EQ(view.canvas()->scene().items.front().label, sourceName);
        ASSERT_EQ(view.legend()->entries().size(), 2u);
        EXPECT_EQ(view.legend()->entries().front().label, sourceName);

        // "xcode" has one category, so a single tile is left and it must bear the category's name.
        view.drillIntoSource(QStringLiteral("xcode"));
        ASSERT_EQ(view.canvas()->scene().items.size(), 1u);
        EXPECT_EQ(view.canvas()->scene().items.front().label, categoryName);
        view.handleTileTap(QStringLiteral("xcode.simulators"));
        ASSERT_EQ(view.shownLevel(), Level::category);
        EXPECT_EQ(view.header()->titleText(), categoryName);

        // Returns the treemap to the top before the sunburst is opened.
        view.showAllSources();
        view.setViewMode(AnalyzeViewMode::sunburst);
        SunburstView* sun = view.sunburst();
        ASSERT_NE(sun, nullptr);
        ASSERT_NE(sun->chart(), nullptr);
        EXPECT_EQ(sun->chart()->scene().slices.front().label, sourceName);
        // The first slice is the caches source. After the tap its name has moved to the hub and
        // the header, where it must read in the same language.
        sun->handleSliceTap(0);
        EXPECT_EQ(sun->chart()->scene().hubTitle, sourceName);
        EXPECT_EQ(sun->header()->titleText(), sourceName);
    }
}
