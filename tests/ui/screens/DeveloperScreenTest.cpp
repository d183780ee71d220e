/*
 * Covers the developer screen in three layers: DeveloperScreenModel's static functions on
 * hand-built sources, DeveloperSelection's ticks with the removal batch worked out from them, and
 * DeveloperView driven by clicks over a prepared AppState. The model and selection tests need no
 * widgets; their helpers put all paths under /home/u/, so expectations can be short relative
 * paths. Ticked categories are named by a key that joins source id and category id with a dot, so
 * category npm.cache of source npm is npm.npm.cache. In the widget tests a click or a change of
 * state is followed by view.rebuild(), and the widgets are then fetched again from the view.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/UiText.h"
#include "ui/developer/DeveloperFileList.h"
#include "ui/developer/DeveloperScreenModel.h"
#include "ui/developer/DeveloperScreens.h"
#include "ui/developer/DeveloperView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// A decimal megabyte, 1,000,000 bytes. The LL makes the product 64 bits wide before it is stored.
constexpr qint64 MB = 1000LL * 1000;

// Turns a relative test path into a file URL below /home/u/. A trailing slash is kept, so at("c/")
// and at("c") are different URLs; several tests rely on that difference.
QUrl at(const QString& path)
{
    return QUrl::fromLocalFile(QStringLiteral("/home/u/") + path);
}

// The node's name is the last path component, so the path must not end in a slash:
// QUrl::fileName() would then be empty.
FSNodePtr node(const QString& path, qint64 size, bool folder = false)
{
    return FSNode::create(at(path), at(path).fileName(), folder, size, std::nullopt, std::nullopt);
}

// The id serves as the name too. Passing a root makes the category one whole folder, for which
// categoryItems() gives that folder instead of the single files.
SourceCategory category(const QString& id, RiskLevel risk, std::vector<FSNodePtr> nodes, std::optional<QUrl> root = std::nullopt)
{
    return SourceCategory(id, id, risk, TrustLevel::verified, BenefitLevel::high, std::move(nodes), std::move(root));
}

// The id matters here: developerSources() keeps "npm" and drops "downloads", though both are built
// the same way.
StorageSource source(const QString& id, std::vector<SourceCategory> categories)
{
    StorageSource s;
    s.id = id;
    s.displayName = id;
    s.categories = std::move(categories);
    return s;
}

// The target lies inside the project. For project "three/" and target "b" the project URL keeps
// its slash and the target path becomes /home/u/three//b, which the grouping test uses to get two
// spellings of one project.
ProjectFind find(const QString& project, const QString& target, qint64 size)
{
    ProjectFind f;
    f.projectURL = at(project);
    f.targetURL = at(project + QLatin1Char('/') + target);
    f.size = size;
    return f;
}

// Keeps the order of the items, so comparing its result checks the order of the batch as well as
// its contents.
QStringList paths(const std::vector<CleanupItem>& items)
{
    QStringList out;
    // Cuts the eight characters of "/home/u/": "/home/u/.g/e" becomes ".g/e".
    for (const auto& i : items)
        out << i.url.toLocalFile().mid(8);
    return out;
}

// Clicks a file's tick box in the open category's list, as the pointer would.
void clickTick(DeveloperView& view, const QString& key, const QUrl& url)
{
    DeveloperFileList* list = view.fileList(key);
    // A failed ASSERT leaves just this helper, not the test that called it, so the caller's next
    // expectations still run and may fail as well.
    ASSERT_NE(list, nullptr);
    // rowOf() gives -1 for a file that is not listed, for example one beyond the fifty rows shown
    // at first. Such a file needs the load-more button before it can be clicked.
    const int row = list->rowOf(url);
    ASSERT_GE(row, 0);
    // The click is sent to the viewport with a position in its coordinates, and lands in the
    // middle of the tick's rectangle. In a list that is not removable that rectangle is empty, so
    // there is nothing to hit.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->partRect(row, DeveloperFileList::Part::tick).center());
    view.rebuild();
}

} // namespace

TEST(DeveloperScreenModel, ContentFollowsBuildResultsAndScanDate)
{
    // The npm source counts as a developer source although its category holds no files.
    const std::vector<StorageSource> all{source(QStringLiteral("npm"), {category(QStringLiteral("npm.cache"), RiskLevel::low, {})}),
                                         source(QStringLiteral("downloads"), {})};
    const auto dev = DeveloperScreenModel::developerSources(all);
    ASSERT_EQ(dev.size(), 1u);
    EXPECT_EQ(dev[0]->id, QStringLiteral("npm"));
    const std::vector<const StorageSource*> none;
    const Date date = Date::now();
    // The build is looked at first: without direct access the notice wins over sources and a scan
    // date that would otherwise bring up the screen.
    EXPECT_EQ(DeveloperScreenModel::content(false, dev, {}, date), DeveloperScreenModel::Content::sandbox);
    // With neither sources nor project finds, the scan date alone decides: no date means nothing
    // was scanned yet, a date means a scan came back without results.
    EXPECT_EQ(DeveloperScreenModel::content(true, none, {}, std::nullopt), DeveloperScreenModel::Content::empty);
    EXPECT_EQ(DeveloperScreenModel::content(true, none, {}, date), DeveloperScreenModel::Content::noResults);
    // Either a project find or a developer source is enough for the full screen, even when there
    // is no scan date.
    EXPECT_EQ(DeveloperScreenModel::content(true, none, {find(QStringLiteral("p"), QStringLiteral("target"), 1)}, std::nullopt), DeveloperScreenModel::Content::screen);
    EXPECT_EQ(DeveloperScreenModel::content(true, dev, {}, std::nullopt), DeveloperScreenModel::Content::screen);
}

TEST(DeveloperScreenModel, RemovalOnlyForLowRiskWithDataAndRootFolderIsOneItem)
{
    // The folder node itself carries 0 bytes and the file in it 5. With a root given, the two
    // become one item, the root URL with its slash, sized 5.
    const auto root = category(QStringLiteral("a"), RiskLevel::low, {node(QStringLiteral("c"), 0, true), node(QStringLiteral("c/x"), 5)},
                               at(QStringLiteral("c/")));
    const auto items = DeveloperScreenModel::categoryItems(root);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].url, at(QStringLiteral("c/")));
    EXPECT_EQ(items[0].size, 5);
    // The same shape without a root: the folder node of 9 bytes is left out and its files of 4 and
    // 5 bytes remain. Keeping all three would count the folder's contents twice and give 18.
    const auto files = category(QStringLiteral("b"), RiskLevel::low, {node(QStringLiteral("d"), 9, true), node(QStringLiteral("d/y"), 4),
                                                                    node(QStringLiteral("d/z"), 5)});
    EXPECT_EQ(paths(DeveloperScreenModel::categoryItems(files)), (QStringList{QStringLiteral("d/y"), QStringLiteral("d/z")}));

    // Removal needs both low risk and something to remove: medium and high fail on risk despite
    // their 5 bytes, and the low-risk category "e" fails because it is empty.
    EXPECT_TRUE(DeveloperScreenModel::offersRemoval(files));
    EXPECT_FALSE(DeveloperScreenModel::offersRemoval(category(QStringLiteral("m"), RiskLevel::medium, {node(QStringLiteral("m"), 5)})));
    EXPECT_FALSE(DeveloperScreenModel::offersRemoval(category(QStringLiteral("h"), RiskLevel::high, {node(QStringLiteral("h"), 5)})));
    EXPECT_FALSE(DeveloperScreenModel::offersRemoval(category(QStringLiteral("e"), RiskLevel::low, {})));

    const std::vector<StorageSource> all{source(QStringLiteral("npm"), {files, category(QStringLiteral("m"), RiskLevel::medium,
                                                                                        {node(QStringLiteral("m"), 50)})})};
    // 4 + 5 bytes from the low-risk category; the 50 bytes of the medium-risk one add nothing.
    EXPECT_EQ(DeveloperScreenModel::safelyCleanableBytes(DeveloperScreenModel::developerSources(all)), 9);
}

TEST(DeveloperScreenModel, FilesArePagedInFifties)
{
    // Here visible is the number of rows asked for so far, and nullopt stands for the first page.
    // 120 files show 50 and leave 70; asking for 100 leaves 20; asking for 150 is capped at the
    // 120 there are, so remaining never drops below zero in these cases. Lists shorter than a
    // page, the empty one included, show in full.
    struct Case {
        int nodes;
        std::optional<int> visible;
        int limit, remaining;
    } cases[] = {{120, std::nullopt, 50, 70}, {120, 100, 100, 20}, {120, 150, 120, 0}, {30, std::nullopt, 30, 0}, {0, std::nullopt, 0, 0}};
    for (const auto& c : cases) {
        const auto page = DeveloperScreenModel::nodePage(c.nodes, c.visible);
        EXPECT_EQ(page.limit, c.limit) << c.nodes;
        EXPECT_EQ(page.remaining, c.remaining) << c.nodes;
    }
}

TEST(DeveloperScreenModel, ProjectGroupsBySizeThenPath)
{
    // The numbers separate sorting by sum from sorting by largest find: "three" adds up to 100 +
    // 300 + 200 = 600 MB and goes ahead of "big" with 550 MB, although none of its finds is larger
    // than 300 MB. "zeta" and "alpha" tie at 7 bytes and are passed in reverse, so only the path
    // can put alpha first.
    const auto groups = DeveloperScreenModel::projectGroups({find(QStringLiteral("big"), QStringLiteral("out"), 550 * MB),
                                          find(QStringLiteral("three"), QStringLiteral("a"), 100 * MB),
                                          find(QStringLiteral("three/"), QStringLiteral("b"), 300 * MB),
                                          find(QStringLiteral("three"), QStringLiteral("c"), 200 * MB),
                                          find(QStringLiteral("zeta"), QStringLiteral("t"), 7),
                                          find(QStringLiteral("alpha"), QStringLiteral("t"), 7)});
    ASSERT_EQ(groups.size(), 4u);
    // A trailing slash names the same project; its finds largest first.
    EXPECT_EQ(groups[0].total, 600 * MB);
    ASSERT_EQ(groups[0].finds.size(), 3u);
    EXPECT_EQ(groups[0].finds[0].size, 300 * MB);
    EXPECT_EQ(groups[0].finds[1].size, 200 * MB);
    EXPECT_EQ(groups[0].finds[2].size, 100 * MB);
    EXPECT_EQ(groups[1].total, 550 * MB);
    EXPECT_EQ(groups[2].projectURL, at(QStringLiteral("alpha")));
    EXPECT_EQ(groups[3].projectURL, at(QStringLiteral("zeta")));
}

TEST(DeveloperSelection, UntickingACategoryUnticksItsFiles)
{
    // Files x and y belong to the category while "other" does not, which shows how far the
    // unticking reaches.
    const auto cat = category(QStringLiteral("c"), RiskLevel::low, {node(QStringLiteral("x"), 1), node(QStringLiteral("y"), 1)});
    DeveloperSelection s;
    s.toggleNode(at(QStringLiteral("x")));
    s.toggleNode(at(QStringLiteral("y")));
    s.toggleNode(at(QStringLiteral("other")));
    s.toggleCategory(QStringLiteral("k"), cat);
    // Ticking the category leaves the files' own ticks as they were: still x, y and other, three
    // in all.
    EXPECT_EQ(s.nodes().size(), 3);
    s.toggleCategory(QStringLiteral("k"), cat);
    EXPECT_FALSE(s.isCategorySelected(QStringLiteral("k")));
    // Unticking it takes x and y along, since a file tick left behind would still put that file in
    // the batch. The tick on "other" stays because the category does not hold it.
    EXPECT_EQ(s.nodes(), QSet<QUrl>{at(QStringLiteral("other"))});
    s.clear();
    EXPECT_FALSE(s.hasSelection());
}

// What a batch holds: each path once, nothing inside a folder that is removed as well, only
// low-risk categories. The summary counts the ticks themselves, also those that add nothing.
TEST(DeveloperSelection, BatchHoldsEachThingOnceAndOnlyWhatRowsMayRemove)
{
    // Each source stands for one rule: npm.cache has a root folder, gradle.cache has loose files
    // plus the folder node .g/d whose 70 bytes are the sum of f1 and f2, and the archives and
    // images carry a risk that keeps them out of batches.
    const std::vector<StorageSource> all{
        source(QStringLiteral("npm"),
               {category(QStringLiteral("npm.cache"), RiskLevel::low,
                         {node(QStringLiteral(".npm/c"), 0, true), node(QStringLiteral(".npm/c/a"), 10), node(QStringLiteral(".npm/c/b"), 20)},
                         at(QStringLiteral(".npm/c/"))),
                category(QStringLiteral("npm.empty"), RiskLevel::low, {})}),
        source(QStringLiteral("gradle"),
               {category(QStringLiteral("gradle.cache"), RiskLevel::low,
                         {node(QStringLiteral(".g/d"), 70, true), node(QStringLiteral(".g/d/f1"), 30), node(QStringLiteral(".g/d/f2"), 40),
                          node(QStringLiteral(".g/e"), 5)})}),
        source(QStringLiteral("xcode"), {category(QStringLiteral("xcode.archives"), RiskLevel::high, {node(QStringLiteral("arch"), 900)})}),
        source(QStringLiteral("docker"), {category(QStringLiteral("docker.images"), RiskLevel::medium, {node(QStringLiteral("raw"), 800)})})};
    const auto dev = DeveloperScreenModel::developerSources(all);
    const auto index = DeveloperScreenModel::nodeIndex(dev);
    // 3 npm nodes, 4 gradle nodes, one archive and one image. The index holds folder nodes and
    // risky files too, so the risk rule has to be applied when the batch is made.
    EXPECT_EQ(index.size(), 9u);

    // Items are expected in order, those from categories ahead of the files ticked singly. In the
    // second case the category gives f1, f2 and e; the ticked folder .g/d covers f1 and f2, which
    // leaves .g/e with 5 bytes and .g/d with 70, 75 in total. When categories are ticked, the
    // expected summary counts those and not the files beside them; with files alone it counts the
    // files.
    struct Case {
        const char* name;
        QStringList categories;
        QStringList nodes;
        QStringList items;
        qint64 total;
        const char* summary;
    } cases[] = {
        {"a root folder and a file inside it: the folder alone", {QStringLiteral("npm.npm.cache")}, {QStringLiteral(".npm/c/a")},
         {QStringLiteral(".npm/c/")}, 30, "1 selected · 30 bytes"},
        {"a category's files and their ticked folder: the folder alone", {QStringLiteral("gradle.gradle.cache")}, {QStringLiteral(".g/d")},
         {QStringLiteral(".g/e"), QStringLiteral(".g/d")}, 75, "1 selected · 75 bytes"},
        {"a file also ticked in its category: once", {QStringLiteral("gradle.gradle.cache")}, {QStringLiteral(".g/e")},
         {QStringLiteral(".g/d/f1"), QStringLiteral(".g/d/f2"), QStringLiteral(".g/e")}, 75, "1 selected · 75 bytes"},
        {"high and medium risk never in a batch",
         {QStringLiteral("xcode.xcode.archives"), QStringLiteral("docker.docker.images")},
         {QStringLiteral("arch"), QStringLiteral("raw")}, {}, 0, "2 selected · 0 KB"},
        {"gone and emptied categories still count", {QStringLiteral("npm.gone"), QStringLiteral("npm.npm.empty")},
         {QStringLiteral(".g/e"), QStringLiteral("vanished")}, {QStringLiteral(".g/e")}, 5, "2 selected · 5 bytes"},
        {"files alone: every ticked one counts", {}, {QStringLiteral(".g/e"), QStringLiteral("vanished"), QStringLiteral("raw")},
         {QStringLiteral(".g/e")}, 5, "3 files and folders selected · 5 bytes"},
    };
    // The expected summaries are English, so the language has to be fixed before summary() builds
    // its text.
    LanguageScope en("en");
    for (const auto& c : cases) {
        DeveloperSelection s;
        for (const auto& key : c.categories) {
            // An empty category will do, because ticking goes by the key. That also makes it
            // possible to tick a key such as npm.gone that no source has.
            s.toggleCategory(key, SourceCategory());
        }
        for (const auto& p : c.nodes)
            s.toggleNode(at(p));
        // The ticks are matched against the sources and the index at this point. A key or path
        // found in neither stays ticked but brings no item and no bytes.
        const auto batch = s.batch(dev, index);
        EXPECT_EQ(paths(batch.items), c.items) << c.name;
        EXPECT_EQ(batch.total, c.total) << c.name;
        EXPECT_EQ(s.summary(batch), QString::fromUtf8(c.summary)) << c.name;
    }
}

// The screen in the window's widgets: ticking and unticking, the bar, paging and the risk rule.
TEST(DeveloperView, TicksBarPagingAndRiskInTheWidget)
{
    LanguageScope de("de");
    StateFixture f;
    // Written before make(), so the setting is in place when the state is created.
    f.defaults->setString(QStringLiteral("drovenkel.language"), QStringLiteral("de"));
    AppState& s = f.make();
    // Fills the state with a finished scan. It comes before the view is built so that the first
    // content is already the full screen.
    DeveloperScreens::scannedDeveloperHome(s);
    DeveloperView view(s);
    ASSERT_EQ(view.content(), DeveloperScreenModel::Content::screen);
    // With nothing ticked there is no bar at all, so callers must expect a null pointer here.
    EXPECT_EQ(view.selectionBar(), nullptr);

    // A medium-risk category cannot be ticked and has no removal button.
    ASSERT_NE(view.categoryTick(QStringLiteral("docker.docker.images")), nullptr);
    EXPECT_FALSE(view.categoryTick(QStringLiteral("docker.docker.images"))->isEnabled());
    EXPECT_EQ(view.categoryRemoveButton(QStringLiteral("docker.docker.images")), nullptr);
    EXPECT_NE(view.categoryRemoveButton(QStringLiteral("npm.npm.cache")), nullptr);

    // 64 files: 50 listed, then the rest.
    view.expandButton(QStringLiteral("npm.npm.cache"))->click();
    view.rebuild();
    ASSERT_NE(view.loadMoreButton(QStringLiteral("npm.npm.cache")), nullptr);
    // The file names count in hexadecimal from zero: 31 is 49, the fiftieth row, and 3f is 63, the
    // last of the 64.
    const QUrl fiftieth = QUrl::fromLocalFile(QStringLiteral("/home/anna/.npm/_cacache/content-v2/sha512/31.blob"));
    const QUrl last = QUrl::fromLocalFile(QStringLiteral("/home/anna/.npm/_cacache/content-v2/sha512/3f.blob"));
    const QString npm = QStringLiteral("npm.npm.cache");
    EXPECT_EQ(view.fileList(npm)->rowCount(), 50);
    EXPECT_EQ(view.fileList(npm)->rowOf(fiftieth), 49);
    EXPECT_EQ(view.fileList(npm)->rowOf(last), -1);
    view.loadMoreButton(npm)->click();
    view.rebuild();
    // The remaining 14 files fit in one further page, so a single click lists them all and the
    // button goes away.
    EXPECT_EQ(view.fileList(npm)->rowOf(last), 63);
    EXPECT_EQ(view.loadMoreButton(npm), nullptr);
    // The medium-risk category's files offer neither tick nor removal.
    view.expandButton(QStringLiteral("docker.docker.images"))->click();
    view.rebuild();
    EXPECT_FALSE(view.fileList(QStringLiteral("docker.docker.images"))->isRemovable());
    EXPECT_TRUE(view.fileList(QStringLiteral("docker.docker.images"))->partRect(0, DeveloperFileList::Part::tick).isEmpty());

    // A file and its category: one item, the folder; unticking the category unticks the file.
    clickTick(view, npm, last);
    // Row 63 exists because the second page was loaded above and stays loaded across rebuilds.
    EXPECT_TRUE(view.fileList(npm)->isTicked(63));
    ASSERT_NE(view.batchButton(), nullptr);
    EXPECT_EQ(view.batchButton()->items().size(), 1u);
    view.categoryTick(QStringLiteral("npm.npm.cache"))->click();
    view.rebuild();
    // The file's tick is still there, but its category now brings the whole folder. The batch
    // holds the folder alone, just as in the model test's first batch case.
    ASSERT_EQ(view.batchButton()->items().size(), 1u);
    EXPECT_EQ(view.batchButton()->items()[0].url, QUrl::fromLocalFile(QStringLiteral("/home/anna/.npm/_cacache/")));
    EXPECT_TRUE(view.selectionSummary()->text().startsWith(QStringLiteral("1 ausgewählt"))) << view.selectionSummary()->text().toStdString();
    view.categoryTick(QStringLiteral("npm.npm.cache"))->click();
    view.rebuild();
    // The click on the category took the file's tick away too, so the bar disappears instead of
    // showing one leftover file.
    EXPECT_FALSE(view.selection().hasSelection());
    EXPECT_EQ(view.selectionBar(), nullptr);

    // A new scan that no longer finds a ticked file keeps the tick: counted, adding nothing,
    // until it is taken away.
    clickTick(view, npm, last);
    // Ticked again by itself, so the summary further down speaks of one file or folder, not of a
    // category.
    AppState::SourceList withoutNpm;
    for (const auto& source : s.storageSources())
        if (source.id != QLatin1String("npm"))
            withoutNpm.push_back(source);
    // The state now has the same sources without npm. The view is the same object as before, and
    // its selection outlives both this change and the rebuild.
    s.setStorageSources(withoutNpm);
    view.rebuild();
    ASSERT_NE(view.selectionBar(), nullptr);
    // The bar depends on the ticks and not on the items, so it is present with an empty batch and
    // still offers the button that clears the tick.
    EXPECT_TRUE(view.batchButton()->items().empty());
    EXPECT_TRUE(view.selectionSummary()->text().startsWith(QStringLiteral("1 Datei oder Ordner ausgewählt")))
        << view.selectionSummary()->text().toStdString();
    view.clearSelectionButton()->click();
    view.rebuild();
    EXPECT_EQ(view.selectionBar(), nullptr);

    // The store build shows only its notice, under the developer screen's own title.
    StateFixture store;
    // Set before make(), like the language above, so that the state starts out as the store build.
    store.services.isDirectBuild = false;
    AppState& st = store.make();
    // The scan results are there on purpose: the notice has to win over data that would otherwise
    // bring up the screen.
    DeveloperScreens::scannedDeveloperHome(st);
    DeveloperView notice(st);
    EXPECT_EQ(notice.content(), DeveloperScreenModel::Content::sandbox);
    QStringList texts;
    // Gathers the text of all labels at any depth, so the last check would also catch a junk title
    // nested somewhere inside the notice.
    for (const QLabel* label : notice.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(UiText::t("dev.sandbox.title"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(UiText::t("dev.sandbox.detail")));
    EXPECT_FALSE(texts.contains(UiText::t("junk.sandbox.title")));
}

// The scan's categories carry the mapping table's German names; the screen shows the names
// of the window's language, and "Archives" of the table becomes "Archive" in German.
TEST(DeveloperView, CategoryNamesReadInTheWindowsLanguage)
{
    const struct {
        const char* language;
        QStringList shown;
    } cases[] = {{"en", {QStringLiteral("Docker images & volumes"), QStringLiteral("npm cache"), QStringLiteral("Gradle cache")}},
                 {"de", {QStringLiteral("Docker-Images & Volumes"), QStringLiteral("npm-Cache"), QStringLiteral("Archive")}}};
    for (const auto& c : cases) {
        // The loop runs the same checks for both languages; the trace names the one that failed.
        SCOPED_TRACE(c.language);
        // Scope, fixture and view are created anew for each language, so no text made for one can
        // show up in the other.
        LanguageScope language(c.language);
        StateFixture f;
        f.defaults->setString(QStringLiteral("drovenkel.language"), QString::fromLatin1(c.language));
        AppState& s = f.make();
        DeveloperScreens::scannedDeveloperHome(s);
        DeveloperView view(s);
        QStringList texts;
        for (const auto* label : view.findChildren<QLabel*>())
            texts << label->text();
        for (const QString& name : c.shown)
            EXPECT_TRUE(texts.contains(name)) << name.toStdString();
        // The comparison takes the whole label and minds upper and lower case, so the table's "npm
        // Cache" is told apart from both "npm cache" and "npm-Cache". The table's spelling must
        // not appear in either language.
        for (const char* table : {"Images & Volumes", "npm Cache", "Gradle Cache"})
            EXPECT_FALSE(texts.contains(QString::fromUtf8(table))) << table;
    }
}
