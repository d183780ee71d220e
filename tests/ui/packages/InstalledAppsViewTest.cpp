/*
 * Drives the installed-apps widgets against an application state built by a fixture. Slow parts
 * are steered from the test: a function answers the save panel, and a gate holds the library
 * search until the test opens it. Work that finishes later is awaited with a condition before its
 * result is checked. The tests follow choices through the navigation entry and exports through the
 * panel, count the reads and searches that lists start, and destroy a list while its answers are
 * still due. The last one opens an uninstall sheet on a symbolic link.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/apps/AppDeinstallSheet.h"
#include "ui/apps/InstalledAppList.h"
#include "ui/apps/InstalledAppsView.h"
#include "ui/design/ExportSavePanel.h"
#include "ui/design/UiText.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// A failed open leaves only this helper, so the test itself goes on. The file is closed when the
// helper returns, so a reader started afterwards sees all the bytes.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Takes the path apart from the name, so that an app can point at a bundle in a temporary folder.
// No last-used date is set, which the usage filter treats as unknown.
AppUsageInfo app(const QString& path, const QString& name, AppOrigin origin, qint64 size = 1000)
{
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(path);
    init.name = name;
    init.bundleID = QStringLiteral("org.example.") + name;
    init.origin = origin;
    init.size = size;
    return AppUsageInfo(init);
}

// Clears the hooks on every way out of a test, including an early return from an ASSERT. The panel
// answer may capture local variables of the test, so it must not stay installed for the next one.
struct PanelReset {
    ~PanelReset()
    {
        setExportSavePanelAnswer({});
        AppDeinstallSheet::setRunningBundles({});
    }
};

} // namespace

TEST(InstalledAppsView, ListExportTakesTheFormatOfThePressAndAllowsOneAtATime)
{
    LanguageScope en("en");
    PanelReset reset;
    QTemporaryDir dir;
    StateFixture f;
    AppState& s = f.make();
    s.setLastScanDate(Date::now());
    s.setInstalledApps({app(QStringLiteral("/Applications/A.app"), QStringLiteral("Alpha"), AppOrigin::appStore),
                        app(QStringLiteral("/Applications/B.app"), QStringLiteral("Beta"), AppOrigin::direct)});
    InstalledAppsView view(s);
    // Filters hide Beta; the export covers every application all the same.
    view.setChoices({InstalledAppsModel::UsageFilter::all, InstalledAppsModel::SortOrder::lastUsed, InstalledAppsModel::OriginFilter::appStore});
    view.setExportFormat(ExportFormat::csv);

    int panels = 0;
    QString suggested;
    // Runs in the middle of an export, which is how the test can change the format and ask for a
    // second export before the first one has its path.
    setExportSavePanelAnswer([&](const QString& name) -> std::optional<QString> {
        ++panels;
        suggested = name;
        // The user changes the format while the panel is open; the running export keeps CSV.
        view.setExportFormat(ExportFormat::json);
        view.exportList(); // a second export meanwhile is refused
        return dir.filePath(name);
    });
    view.listExportButton()->click();
    // The outcome is read only after the export has ended, since the click alone doesn't promise a
    // finished file.
    ASSERT_TRUE(waitUntil([&] { return !view.isExporting(); }));
    // A count of two would mean the export started inside the panel had opened one of its own.
    EXPECT_EQ(panels, 1);
    // The format was switched to JSON before the panel returned, so the ending shows that it was
    // fixed when the button was pressed.
    EXPECT_TRUE(suggested.endsWith(QStringLiteral(".csv"))) << suggested.toStdString();
    QFile written(dir.filePath(suggested));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray csv = written.readAll();
    EXPECT_TRUE(csv.contains("Name,BundleID,Version")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("Beta"));
    // The status names the file alone, without its folder.
    EXPECT_EQ(view.statusText(), suggested);

    // A cancelled panel leaves the last outcome standing.
    setExportSavePanelAnswer([](const QString&) -> std::optional<QString> { return std::nullopt; });
    // This is the other export button, yet it reports to the same status text, so a cancel here
    // could wipe the earlier result.
    view.scriptButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !view.isExporting(); }));
    EXPECT_EQ(view.statusText(), suggested);
}

TEST(InstalledAppsView, ChoicesLiveInTheNavigationEntryAndComeBackWithIt)
{
    LanguageScope de("de");
    StateFixture f;
    AppState& s = f.make();
    s.setLastScanDate(Date::now());
    s.setInstalledApps({app(QStringLiteral("/Applications/A.app"), QStringLiteral("Alpha"), AppOrigin::appStore)});
    NavigationContext context;
    // One valid and one unknown value: the first is taken over, and the second falls back to all
    // without spoiling it.
    context.filters.insert(QStringLiteral("usage"), QStringLiteral("Nutzung unbekannt"));
    context.filters.insert(QStringLiteral("origin"), QStringLiteral("bogus"));
    // The context must be in place before the view is built, because the view's choices are
    // checked straight after its construction.
    s.navigate(NavigationTarget::fromSection(AppSection::installedApps), NavigationSource::sidebar, context);
    {
        // The inner scope destroys this view before the next one is made, so the second can have
        // the choices only from the state.
        InstalledAppsView view(s);
        EXPECT_EQ(view.choices().usage, InstalledAppsModel::UsageFilter::unknown);
        EXPECT_EQ(view.choices().origin, InstalledAppsModel::OriginFilter::all);
        EXPECT_EQ(view.body(), InstalledAppsModel::Body::list); // Alpha has no last-use date
        view.setChoices({InstalledAppsModel::UsageFilter::unused, InstalledAppsModel::SortOrder::size, InstalledAppsModel::OriginFilter::direct});
        // Alpha has no last-used date and comes from the store, so it fails both the unused and
        // the direct filter. The app list itself isn't empty, hence filteredEmpty and not empty.
        EXPECT_EQ(view.body(), InstalledAppsModel::Body::filteredEmpty);
    }
    InstalledAppsView again(s);
    EXPECT_EQ(again.choices(), (InstalledAppsModel::Choices{InstalledAppsModel::UsageFilter::unused, InstalledAppsModel::SortOrder::size, InstalledAppsModel::OriginFilter::direct}));
}

// Pickers and origin chips stand only over applications to choose among: never above "not
// available on this system", "no scan" or "none found"; a filter that leaves none keeps them,
// since they are the way back.
TEST(InstalledAppsView, ChoicesShowOnlyOverApplications)
{
    LanguageScope en("en");
    struct Case {
        const char* name;
        bool scanned;
        std::optional<SourceStatus> status;
        bool withApps;
        InstalledAppsModel::OriginFilter origin;
        InstalledAppsModel::Body body;
        bool choices;
    };
    using O = InstalledAppsModel::OriginFilter;
    using B = InstalledAppsModel::Body;
    // The last two rows hold the same single app and differ only in the filter: Beta is direct, so
    // appStore hides it, and the pickers must stay all the same.
    const Case cases[] = {
        {"not on this system", true, SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"), QStringLiteral("/Applications")), false, O::all, B::notAvailable, false},
        {"no scan", false, std::nullopt, false, O::all, B::noScan, false},
        {"none found", true, SourceStatus::available(), false, O::all, B::empty, false},
        {"a list", true, SourceStatus::available(), true, O::all, B::list, true},
        {"filtered to none", true, SourceStatus::available(), true, O::appStore, B::filteredEmpty, true},
    };
    // Each case gets a fresh state, so no scan date, status or stored choice carries over from the
    // case before.
    for (const Case& c : cases) {
        StateFixture f;
        AppState& s = f.make();
        if (c.scanned)
            s.setLastScanDate(Date::now());
        s.setInstalledAppsStatus(c.status);
        if (c.withApps)
            s.setInstalledApps({app(QStringLiteral("/Applications/B.app"), QStringLiteral("Beta"), AppOrigin::direct)});
        InstalledAppsView view(s);
        view.setChoices({InstalledAppsModel::UsageFilter::all, InstalledAppsModel::SortOrder::name, c.origin});
        EXPECT_EQ(view.body(), c.body) << c.name;
        EXPECT_EQ(view.showsChoices(), c.choices) << c.name;
    }
}

TEST(InstalledAppsView, ArchitectureIsReadOncePerBundleNotOnEveryPaint)
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("Arm.app"));
    // The executable lies where a bundle keeps it and bears the bundle's name; no Info.plist is
    // written. The header bytes are what the test expects to be read as arm64, and the zeros only
    // give the file some length.
    writeFile(bundle + QStringLiteral("/Contents/MacOS/Arm"), QByteArray::fromHex("cffaedfe0c000001") + QByteArray(64, '\0'));
    StateFixture f;
    AppState& s = f.make();
    InstalledAppListView list(s);
    list.resize(700, 400);
    // The counter is shared by all lists in the process, so only the difference from here on says
    // anything about this test.
    const int before = InstalledAppListModel::architectureReads();
    list.listModel()->setApps({app(bundle, QStringLiteral("Arm"), AppOrigin::direct)});
    // The read finishes later than the call that asks for it, so the test waits for the cache to
    // hold an answer.
    ASSERT_TRUE(waitUntil([&] { return InstalledAppListModel::cachedArchitecture(bundle).has_value(); }));
    EXPECT_EQ(*InstalledAppListModel::cachedArchitecture(bundle), AppArchitecture::arm64);
    // Setting the apps again and grabbing the widget, which renders it, are the two moments when a
    // second read could start.
    for (int i = 0; i < 3; ++i) {
        list.listModel()->setApps({app(bundle, QStringLiteral("Arm"), AppOrigin::direct)});
        list.grab();
    }
    // Lets pending work finish before counting, so that a late extra read would show up in the
    // difference.
    settle();
    EXPECT_EQ(InstalledAppListModel::architectureReads() - before, 1);
    EXPECT_EQ(list.listModel()->architecture(0), AppArchitecture::arm64);
}

TEST(InstalledAppsView, ListsGoneBeforeTheirAnswersLeaveNothingPendingOrDangling)
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("Gone.app"));
    writeFile(bundle + QStringLiteral("/Contents/MacOS/Gone"), QByteArray::fromHex("cffaedfe0c000001") + QByteArray(64, '\0'));
    StateFixture f;
    // The service holds its own copy of the gate pointer, so the gate lives on for as long as a
    // search may still wait at it.
    auto gate = f.gate();
    f.services.appDataFootprint = [gate](const AppUsageInfo&, const std::stop_token&) {
        gate->pass();
        return std::pair<std::vector<AppDataLocation>, SourceStatus>{{}, SourceStatus::available()};
    };
    AppState& s = f.make();
    {
        // The screen is left while the bundle is read and the row's library search runs.
        InstalledAppListView first(s);
        first.listModel()->setApps({app(bundle, QStringLiteral("Gone"), AppOrigin::direct)});
        first.toggle(0);
    }
    // Opened only after the list is destroyed; opened earlier, the search could finish while its
    // list still existed and the test would prove nothing.
    gate->open();
    settle();
    // Reached again, the list shows what the earlier one had asked for.
    InstalledAppListView again(s);
    // The same bundle is asked for again. Had the first list left its request marked as pending,
    // this one would wait for an answer that doesn't come.
    again.listModel()->setApps({app(bundle, QStringLiteral("Gone"), AppOrigin::direct)});
    ASSERT_TRUE(waitUntil([&] { return again.listModel()->architecture(0) == AppArchitecture::arm64; }));
}

TEST(InstalledAppsView, RowSearchesTheLibraryOnceAndStoreBuildNever)
{
    // Shared and atomic, because the search may run on another thread and the second fixture below
    // gets a copy of the same function.
    auto searches = std::make_shared<std::atomic<int>>(0);
    StateFixture f;
    auto gate = f.gate();
    f.services.appDataFootprint = [searches, gate](const AppUsageInfo&, const std::stop_token&) {
        // Counted before the gate, so a search that is still waiting is already included.
        ++*searches;
        gate->pass();
        return std::pair<std::vector<AppDataLocation>, SourceStatus>{{}, SourceStatus::available()};
    };
    AppState& s = f.make();
    InstalledAppListView list(s);
    list.listModel()->setApps({app(QStringLiteral("/Applications/A.app"), QStringLiteral("Alpha"), AppOrigin::direct)});
    list.toggle(0);
    list.toggle(0);
    list.toggle(0); // open, close, open while the first search runs
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return list.listModel()->footprint(0).has_value(); }));
    // Closing and opening once more with the answer present must use the stored result instead of
    // searching again.
    list.toggle(0);
    list.toggle(0);
    settle();
    EXPECT_EQ(searches->load(), 1);

    StateFixture store;
    store.services.isDirectBuild = false;
    // The same function and thus the same counter: a search from this build would raise the count
    // to 2.
    store.services.appDataFootprint = f.services.appDataFootprint;
    AppState& st = store.make();
    InstalledAppListView storeList(st);
    storeList.listModel()->setApps({app(QStringLiteral("/Applications/A.app"), QStringLiteral("Alpha"), AppOrigin::direct)});
    storeList.toggle(0);
    // Checked without waiting: the empty footprint is there as soon as the row opens, since no
    // search has to finish first.
    ASSERT_TRUE(storeList.listModel()->footprint(0).has_value());
    EXPECT_TRUE(storeList.listModel()->footprint(0)->locations.empty());
    EXPECT_EQ(searches->load(), 1);
    int asked = 0;
    QObject::connect(&storeList, &InstalledAppListView::uninstallRequested, [&] { ++asked; });
    // The request is made directly on the list, so it is the list that holds it back in this build
    // and not merely a hidden button.
    storeList.requestUninstall(0);
    EXPECT_EQ(asked, 0);
}

TEST(AppDeinstallSheetView, RefusedBundleShowsWhyAndOffersNoMove)
{
    LanguageScope en("en");
    PanelReset reset;
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("Real.app"));
    writeFile(real + QStringLiteral("/Contents/Info.plist"), "x");
    // The link points to an existing bundle, so the refusal comes from its being a link and not
    // from a missing target.
    const QString link = dir.filePath(QStringLiteral("Link.app"));
    ASSERT_TRUE(QFile::link(real, link));
    StateFixture f;
    AppState& s = f.make();
    AppDeinstallSheet sheet(s, app(link, QStringLiteral("Link"), AppOrigin::direct), std::vector<AppDataLocation>{});
    // The button isn't created at all, rather than shown disabled, so code that uses it must allow
    // for null.
    EXPECT_EQ(sheet.moveButton(), nullptr);
    EXPECT_EQ(sheet.blockedText(), UiText::t("apps.uninstall.blocked.symlink"));
    EXPECT_TRUE(sheet.totalText().isEmpty());
    // The model behind the sheet must agree with what it shows: with the bundle refused, there is
    // nothing to hand over.
    EXPECT_TRUE(AppDeinstallModel::selectedItems(sheet.sheet()).empty());
}
