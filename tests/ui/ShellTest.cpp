/*
 * Tests how the main window decides what to show and how its widgets follow the state. The
 * decisions (DetailRouter, SidebarModel, DestinationModels, WindowPlacement) are functions of
 * plain values, checked against tables of expected results without a window. The widget tests make
 * an AppState through StateFixture, build a DetailView or MainWindow on it, change the state
 * through its setters or the window's actions, and read the widgets back. State and widgets must
 * be made in that order, since the widgets work on the state they are given.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/shell/DestinationModels.h"
#include "ui/shell/DetailRouter.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/Destinations.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SidebarModel.h"
#include "ui/shell/SidebarView.h"
#include "ui/shell/WindowPlacement.h"

#include "l10n/L10n.h"
#include "platform/SettingsStore.h"
#include "platform/StorageNotices.h"

#include <QAction>
#include <QFontMetricsF>
#include <QApplication>
#include <QTest>
#include <set>
#include <thread>
#include <QUuid>
#include <QSplitter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Body = DetailRouter::Body;
using Banner = DetailRouter::Banner;

namespace {

// Sections that show their screen without a scan result. The three sets repeat the router's rules
// by hand, so a change to a section there must be made here too.
const std::set<AppSection> kScanFree{AppSection::junk, AppSection::similarImages, AppSection::appsPrivacy,
                                     AppSection::securityReport, AppSection::privacy, AppSection::cleanupHistory,
                                     AppSection::diagnostics, AppSection::exclusionList, AppSection::exportReport,
                                     AppSection::settings};
// Sections that give way to the unavailable screen when isDirectBuild is false. Junk is in this
// set and in kScanFree, so the order of the two checks shows in its result.
const std::set<AppSection> kDirectOnly{AppSection::developer, AppSection::softwareUpdates, AppSection::apfsSnapshots,
                                       AppSection::junk, AppSection::appRemnants, AppSection::packageManager,
                                       AppSection::browserDashboard, AppSection::browser, AppSection::mailAttachments,
                                       AppSection::iosBackups, AppSection::backups};
// Sections whose screen brings its own scrolling; this counts only while the screen itself is
// shown.
const std::set<AppSection> kScrollsItself{AppSection::junk, AppSection::updates, AppSection::mailAttachments,
                                          AppSection::iosBackups, AppSection::virtualMachines, AppSection::backups,
                                          AppSection::privacy, AppSection::diagnostics, AppSection::settings,
                                          AppSection::downloads};

} // namespace

// The whole table: 34 sections × build × result × scan, against the sets of the sections.
TEST(DetailRouter, BodyForEverySectionBuildAndScanState)
{
    // A std::set drops a repeated entry silently, so the sizes reveal a section that was listed
    // twice in place of another.
    EXPECT_EQ(kScanFree.size(), 10u);
    EXPECT_EQ(kDirectOnly.size(), 11u);
    EXPECT_EQ(kScrollsItself.size(), 10u);
    for (const AppSection s : allCases<AppSection>())
        for (const bool direct : {true, false})
            for (const bool result : {false, true})
                for (const bool scanning : {false, true}) {
                    // With 34 sections and three flags this runs 34 × 8 = 272 times.
                    DetailRouter::Inputs in;
                    in.target = NavigationTarget::fromSection(s);
                    in.isDirectBuild = direct;
                    in.hasScanResult = result;
                    in.isScanning = scanning;
                    const auto d = DetailRouter::decide(in);
                    // Junk without a direct build is unavailable even though it needs no scan.
                    // Updates in a direct build without a result gives scanProgress while scanning
                    // and scanStart otherwise. Once there is a result, a running scan no longer
                    // matters and the section shows.
                    Body expected = Body::section;
                    if (!direct && kDirectOnly.count(s))
                        expected = Body::unavailable; // the variant rule comes first
                    else if (!result && !kScanFree.count(s))
                        expected = scanning ? Body::scanProgress : Body::scanStart;
                    EXPECT_EQ(d.body, expected) << rawValue(s).toStdString() << direct << result << scanning;
                    EXPECT_EQ(d.section, s);
                    EXPECT_TRUE(d.showsHeader);
                    // Updates scrolls itself as a section, but not while scanProgress or scanStart
                    // stands in its place.
                    EXPECT_EQ(d.scrollsItself, expected == Body::section && kScrollsItself.count(s) > 0);
                    if (expected == Body::unavailable) {
                        // The way out leads to the section's hub alone, with no route and no
                        // detail.
                        EXPECT_EQ(d.fallback, (NavigationTarget{sectionHub(s), std::nullopt, std::nullopt}));
                    }
                }
}

TEST(DetailRouter, DetailReplacesThePaneAndBannersFollowTheirPrecedence)
{
    DetailRouter::Inputs in;
    in.target = NavigationTarget::fromSection(AppSection::browser, NavigationDetailTarget::browser(QStringLiteral("x")));
    in.isDirectBuild = false; // a detail shows even where its section is direct build only
    // Would bring the cachedResults banner above a section screen; a detail report must suppress
    // it.
    in.isShowingCachedResults = true;
    const auto detail = DetailRouter::decide(in);
    EXPECT_EQ(detail.body, Body::detailReport);
    EXPECT_FALSE(detail.showsHeader);
    EXPECT_EQ(detail.banner, Banner::none);

    // The order is cached results, then skipped paths unless dismissed, then the trash if its size
    // is above zero. In the third case the dismissed notice makes room for a trash of 1 byte; a
    // size of 0 or -5 brings no banner.
    struct Case { bool cached, skipped, dismissed; qint64 trash; Banner expected; };
    const Case cases[] = {
        {true, true, false, 10, Banner::cachedResults}, {false, true, false, 10, Banner::skippedPaths},
        {false, true, true, 1, Banner::trash},           {false, true, true, 0, Banner::none},
        {false, false, false, 0, Banner::none},          {false, false, false, -5, Banner::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetailRouter::banner(c.cached, c.skipped, c.dismissed, c.trash), c.expected);
    // Banners stand above section screens only.
    DetailRouter::Inputs start;
    // Overview needs a scan result and none is set here, so the body is a start screen and the
    // cached flag has no effect.
    start.target = NavigationTarget::fromSection(AppSection::overview);
    start.isShowingCachedResults = true;
    EXPECT_EQ(DetailRouter::decide(start).banner, Banner::none);
}

TEST(SidebarModel, RowsSelectionAndShortcuts)
{
    const auto rows = SidebarModel::rows(AppSection::duplicates);
    // Seven hub rows and 27 section rows. The sections that are a hub's root have no row of their
    // own: the hub's row stands for them, as the search section shows below.
    ASSERT_EQ(rows.size(), 34u);
    int hubs = 0;
    // The comparison adds 1 for a hub and 0 for a section.
    for (const auto& r : rows)
        hubs += r.kind == SidebarModel::Row::Kind::hub;
    EXPECT_EQ(hubs, 7);
    EXPECT_EQ(rows[0].titleKey, QStringLiteral("hub.overview"));
    EXPECT_EQ(rows[1].titleKey, QStringLiteral("Empfehlungen"));
    EXPECT_EQ(rows.back().titleKey, QStringLiteral("Bericht exportieren"));
    for (const auto& r : rows) {
        // Only the duplicates row is highlighted, not its hub.
        EXPECT_EQ(r.selected, r.kind == SidebarModel::Row::Kind::section && r.section == AppSection::duplicates)
            << r.titleKey.toStdString();
        // A hub's target has no route and its shortcut digit is its place in the enumeration plus
        // one, so files, the third hub, gets 3. Section rows have no digit, which is written as 0.
        if (r.kind == SidebarModel::Row::Kind::hub) {
            EXPECT_FALSE(r.target.route);
            EXPECT_EQ(r.shortcutDigit, static_cast<int>(r.hub) + 1);
        } else {
            EXPECT_EQ(r.target.appSection(), r.section);
            EXPECT_EQ(r.shortcutDigit, 0);
        }
    }
    // Search is the root of the files hub, so the hub's own row is highlighted and no section row
    // is.
    const auto atRoot = SidebarModel::rows(AppSection::search);
    for (const auto& r : atRoot)
        EXPECT_EQ(r.selected, r.kind == SidebarModel::Row::Kind::hub && r.hub == HubID::files);
}

// A title breaks between its words; a single word longer than the row (a German compound at
// the largest text in a narrow sidebar) goes on in the next line instead of being cut at the edge.
TEST(SidebarRowButton, TitlesBreakBetweenWordsAndALongWordIsNotCut)
{
    LanguageScope de("de");
    StateFixture f;
    AppState& s = f.make();
    // Set before the rows are made, so that their fonts and the metrics taken from them are at the
    // largest size.
    s.setTextSize(DKTextSize::extraLarge);
    SidebarModel::Row row;
    row.kind = SidebarModel::Row::Kind::section;
    row.titleKey = QStringLiteral("Lokaler Sicherheitsbericht");
    SidebarRowButton twoWords(row);
    const QFontMetricsF fm(twoWords.font());
    // Wide enough for the longer word with 4 to spare, but not for both words, so the only break
    // that fits is the one at the space.
    EXPECT_EQ(twoWords.titleLines(fm.horizontalAdvance(QStringLiteral("Sicherheitsbericht")) + 4),
              (QStringList{QStringLiteral("Lokaler"), QStringLiteral("Sicherheitsbericht")}));

    // This row is of the same kind and at the same text size, so the metrics taken from the first
    // row serve for it too.
    row.titleKey = QStringLiteral("Datenschutzberichte");
    SidebarRowButton oneWord(row);
    // At 70 % of the word's width one line is too short, while two lines have room for 140 %; so
    // exactly two are expected.
    const double narrow = fm.horizontalAdvance(QStringLiteral("Datenschutzberichte")) * 0.7;
    const QStringList lines = oneWord.titleLines(narrow);
    ASSERT_EQ(lines.size(), 2);
    // Joined without a separator, the pieces must give the word back: no letter may be lost and no
    // hyphen added.
    EXPECT_EQ(lines.join(QString()), QStringLiteral("Datenschutzberichte"));
    for (const QString& line : lines)
        EXPECT_LE(fm.horizontalAdvance(line), narrow) << line.toStdString();
    EXPECT_EQ(oneWord.titleLines(1000), QStringList{QStringLiteral("Datenschutzberichte")});
}

TEST(SidebarModel, ScanButtonFollowsTheScanState)
{
    using K = ScanPhase::Kind;
    using A = SidebarModel::ScanButton::Action;
    struct Case { K phase; bool scanning, result; const char* title; const char* symbol; DKColorRole fill; bool enabled; A action; };
    // The button is disabled only while cancelling, where it also has no action, so a second press
    // cannot cancel again. During a scan it cancels. Otherwise it chooses a folder, and an
    // existing result changes only the title, from "Analysieren" to "Erneut analysieren".
    const Case cases[] = {
        {K::cancelling, true, true, "scan.cancelling", "stop.circle", DKColorRole::danger, false, A::none},
        {K::scanning, true, false, "Abbrechen", "stop.circle", DKColorRole::danger, true, A::cancel},
        {K::complete, false, true, "Erneut analysieren", "magnifyingglass", DKColorRole::signal, true, A::chooseFolder},
        {K::idle, false, false, "Analysieren", "magnifyingglass", DKColorRole::signal, true, A::chooseFolder},
    };
    for (const auto& c : cases) {
        const auto b = SidebarModel::scanButton(c.phase, c.scanning, c.result);
        EXPECT_EQ(b.titleKey, QString::fromUtf8(c.title));
        EXPECT_EQ(b.symbol, QString::fromUtf8(c.symbol));
        EXPECT_EQ(b.fill, c.fill);
        EXPECT_EQ(b.enabled, c.enabled);
        EXPECT_EQ(b.action, c.action);
    }
    EXPECT_EQ(SidebarModel::versionLine(), QStringLiteral("v") + QString::fromLatin1(AppVersion::marketing));
}

TEST(DestinationModels, FallbacksUsedSpaceAndFocus)
{
    using T = NavigationTarget;
    const auto section = [](AppSection s) { return T::fromSection(s); };
    // Store build: browser → the apps hub's root; developer is its hub's root: no button;
    // packageManager → developer. A section the build offers → the overview.
    EXPECT_EQ(DestinationModels::unavailableFallback(section(AppSection::browser), false), (T{HubID::apps, {}, {}}));
    EXPECT_TRUE(DestinationModels::offersFallback(section(AppSection::browser), false));
    // The fallback of developer would be its hub's root, which is developer itself: a button would
    // lead back to the same unavailable screen. Overview, below, offers none because it is its own
    // fallback.
    EXPECT_FALSE(DestinationModels::offersFallback(section(AppSection::developer), false));
    EXPECT_EQ(DestinationModels::unavailableFallback(section(AppSection::packageManager), false), (T{HubID::development, {}, {}}));
    EXPECT_EQ(DestinationModels::unavailableFallback(section(AppSection::largeFiles), true), (T{HubID::overview, {}, {}}));
    EXPECT_FALSE(DestinationModels::offersFallback(section(AppSection::overview), true));

    // Capacity minus free space, held within 0 and the largest qint64. More free space than
    // capacity gives 0 rather than -600, and the two extreme cases would overflow in a plain
    // subtraction.
    EXPECT_EQ(DestinationModels::usedSpace(1000, 400), 600);
    EXPECT_EQ(DestinationModels::usedSpace(400, 1000), 0);
    EXPECT_EQ(DestinationModels::usedSpace(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()), 0);
    EXPECT_EQ(DestinationModels::usedSpace(std::numeric_limits<qint64>::max(), -5), std::numeric_limits<qint64>::max());

    using N = NavigationTransition;
    // The title takes the focus only on a plain navigation with the first argument false and no
    // row named. Going back or forward leaves it alone, and so does a given row such as "row-3".
    EXPECT_TRUE(DestinationModels::shouldFocusTitle(false, N::navigate, std::nullopt));
    EXPECT_FALSE(DestinationModels::shouldFocusTitle(false, N::back, std::nullopt));
    EXPECT_FALSE(DestinationModels::shouldFocusTitle(false, N::forward, std::nullopt));
    EXPECT_FALSE(DestinationModels::shouldFocusTitle(true, N::navigate, std::nullopt));
    EXPECT_FALSE(DestinationModels::shouldFocusTitle(false, N::navigate, QStringLiteral("row-3")));
}

TEST(DestinationModels, PlainReportFactsAndLookups)
{
    // The size is compared as text, so the language is fixed. 2000 bytes read as 2.00 KB, that is,
    // in units of 1000.
    LanguageScope en("en");
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(QStringLiteral("/opt/A"));
    init.name = QStringLiteral("A");
    init.size = 2000;
    const AppUsageInfo bare(init);
    const auto facts = DestinationModels::appFacts(bare);
    ASSERT_EQ(facts.size(), 3u);
    // A fact that is not known is shown as a dash, so the list keeps its three rows.
    EXPECT_EQ(facts[0], std::make_pair(QStringLiteral("detail.version"), QStringLiteral("—")));
    EXPECT_EQ(facts[1].second, QStringLiteral("2.00 KB"));
    EXPECT_EQ(facts[2].second, QStringLiteral("—"));

    BrowserEntry browser;
    browser.bundleID = QStringLiteral("org.example.browser");
    // Adding the 10 bytes of cookies to the largest qint64 would overflow in a plain sum and could
    // show as a negative size.
    browser.storageBreakdown.httpCache = std::numeric_limits<qint64>::max();
    browser.storageBreakdown.cookies = 10;
    const auto b = DestinationModels::browserFacts(browser);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[2].second, QStringLiteral("—")); // unknown engine
    EXPECT_FALSE(b[3].second.startsWith(QLatin1Char('-'))); // the sum saturates

    // Only the name differs, and the assertion below confirms that the name plays no part in the
    // ID. So the lookup meets two matches.
    AppUsageInfo::Init second = init;
    second.name = QStringLiteral("B");
    const std::vector<AppUsageInfo> apps{bare, AppUsageInfo(second)};
    ASSERT_EQ(apps[0].id, apps[1].id);
    EXPECT_EQ(DestinationModels::findApp(apps, apps[0].id.rawValue)->name, QStringLiteral("A")); // the first wins
    EXPECT_EQ(DestinationModels::findApp(apps, QStringLiteral("nope")), nullptr);
    EXPECT_EQ(DestinationModels::findBrowser({browser}, QStringLiteral("other")), nullptr);
}

TEST(DetailView, BuildsTheScreenAnewOnlyWhenTheDecisionChanges)
{
    StateFixture f;
    AppState& s = f.make();
    LanguageScope de("de");
    DetailView view(s);
    // No scan is recorded yet, so overview shows its start screen. Once the date and the root of a
    // last scan are set, below, the same section counts as having a result.
    EXPECT_EQ(view.decision().body, Body::scanStart);
    s.setLastScanDate(Date::fromSecondsSinceReference(1));
    s.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/tmp")));
    EXPECT_EQ(view.decision().body, Body::section);
    // Kept to compare pointers: the same address later means the screen was not built again, so
    // what a user had set in it is still there.
    QWidget* screen = view.body();
    // Changes the banner but not the body. With no cached result and no skipped paths ahead of it,
    // one byte in the trash is enough.
    s.setTrashSize(1);
    EXPECT_EQ(view.decision().banner, Banner::trash);
    EXPECT_EQ(view.body(), screen); // the banner came, the screen stayed
    EXPECT_NE(view.banner(), nullptr);
    s.navigate(NavigationTarget::fromSection(AppSection::settings), NavigationSource::sidebar);
    EXPECT_NE(view.body(), screen);
    EXPECT_EQ(view.header()->titleText(), QStringLiteral("Einstellungen"));
    // The drive's used space, once its size is known.
    EXPECT_EQ(view.header()->pillText(), QString());
    // The pill stays empty until the drive's figures arrive; then it shows 1000 - 400 = 600 bytes,
    // with the German word from the language scope.
    s.setTotalDiskCapacity(1000);
    s.setAvailableDiskSpace(400);
    EXPECT_EQ(view.header()->pillText(), L10n::byteCount(600) + QStringLiteral(" belegt"));
}

// A store's notice reaches the window when it is posted: nothing polls for it.
TEST(MainWindow, AStoresNoticeReachesTheBannerWhenItIsPosted)
{
    StateFixture f;
    AppState& s = f.make();
    // The notices are shared by the whole process, so one left behind would show the banner before
    // this test posts its own.
    StorageNotices::take(); // what earlier tests left
    MainWindow w(s);
    ASSERT_FALSE(w.storageNoticeBanner());
    // A fresh UUID gives a path that no other test has posted, so the notice found below is surely
    // this one.
    const QString path = QStringLiteral("/nowhere/%1/scan-cache.json").arg(QUuid::createUuid().toString(QUuid::Id128));
    // Posted from another thread, as a store may do. The join makes sure that the post has
    // returned before the events are delivered, so the test does not depend on timing.
    std::thread([&] { StorageNotices::post({StorageNotice::Kind::notWritable, path, QStringLiteral("read-only")}); }).join();
    QCoreApplication::sendPostedEvents(); // hand-overs only: no timer runs here
    ASSERT_EQ(s.storageNotices().size(), 1u);
    EXPECT_EQ(s.storageNotices()[0].path, path);
    EXPECT_TRUE(w.storageNoticeBanner());
}

TEST(MainWindow, ToolbarFollowsTheHistoryAndTheHelpSheetStaysSingle)
{
    StateFixture f;
    // Written before make(), so that the state already starts with the first run behind it.
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    AppState& s = f.make();
    MainWindow w(s);
    EXPECT_FALSE(w.backAction()->isEnabled());
    EXPECT_FALSE(w.forwardAction()->isEnabled());
    // One navigation puts overview on the back stack; going back takes it off again and makes
    // forward possible.
    s.navigate(NavigationTarget::fromSection(AppSection::junk), NavigationSource::sidebar);
    EXPECT_TRUE(w.backAction()->isEnabled());
    w.backAction()->trigger();
    EXPECT_EQ(s.selectedSection(), AppSection::overview);
    EXPECT_FALSE(w.backAction()->isEnabled());
    EXPECT_TRUE(w.forwardAction()->isEnabled());

    // A query left over from an earlier call for help: the toolbar's action must clear it, so that
    // the sheet opens without it.
    s.setHelpQuery(QStringLiteral("cache"));
    w.helpAction()->trigger();
    EXPECT_TRUE(s.isHelpPresented());
    EXPECT_FALSE(s.helpQuery());
    QDialog* sheet = w.helpSheet();
    ASSERT_NE(sheet, nullptr);
    w.helpAction()->trigger();
    EXPECT_EQ(w.helpSheet(), sheet); // pressing again keeps the one sheet
    // Closing the sheet itself must also reset the state; otherwise the state would go on saying
    // that help is open.
    sheet->reject();
    EXPECT_FALSE(s.isHelpPresented());
}

TEST(MainWindow, AppearanceChangesRebuildTheColumnsOnlyWhenTheTokenChanges)
{
    StateFixture f;
    AppState& s = f.make();
    MainWindow w(s);
    EXPECT_EQ(w.minimumSize(), MainWindow::kMinimumSize);
    EXPECT_EQ(w.sidebar()->minimumWidth(), MainWindow::kSidebarMinimum);
    EXPECT_EQ(w.sidebar()->maximumWidth(), MainWindow::kSidebarMaximum);
    // The count is compared relative to this value, so the number of builds during construction
    // does not matter.
    const int built = w.columnsBuilt();
    SidebarView* sidebar = w.sidebar();
    QAction* back = w.backAction();
    s.setTextSize(DKTextSize::standard); // the value already active
    EXPECT_EQ(w.columnsBuilt(), built);
    s.setTextSize(DKTextSize::large);
    // A rebuild replaces the sidebar, so the pointer kept above must not be used after it except
    // for comparison; the calls below ask the window again.
    EXPECT_EQ(w.columnsBuilt(), built + 1);
    EXPECT_NE(w.sidebar(), sidebar);
    EXPECT_EQ(w.backAction(), back); // the toolbar stays
    s.setLanguageCode(QStringLiteral("en"));
    EXPECT_EQ(w.columnsBuilt(), built + 2);
    // Read through w.detail() anew, because the language change has replaced the columns a second
    // time.
    EXPECT_EQ(w.detail()->header()->titleText(), QStringLiteral("Overview"));
    s.setLanguageCode(QString());
}

TEST(MainWindow, HubShortcutsAndSidebarRowsNavigate)
{
    StateFixture f;
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true); // no modal first-run sheet
    AppState& s = f.make();
    MainWindow w(s);
    w.show();
    // Shortcuts reach only the active window, so the key presses below would have no effect before
    // the wait has succeeded.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Alt+3 opens the third hub, files, whose root is the search section.
    QTest::keyClick(&w, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(s.selectedSection(), AppSection::search);
    const auto backDepth = s.navigation().backStack().size();
    QTest::keyClick(&w, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(s.navigation().backStack().size(), backDepth); // the same target again changes nothing
    // The kind is compared as well as the section, because a hub's row has a section field too.
    for (auto* row : w.sidebar()->rows())
        if (row->row().section == AppSection::duplicates && row->row().kind == SidebarModel::Row::Kind::section)
            row->click();
    EXPECT_EQ(s.selectedSection(), AppSection::duplicates);
    for (auto* row : w.sidebar()->rows())
        EXPECT_EQ(row->isSelected(), row->row().section == AppSection::duplicates && row->row().kind == SidebarModel::Row::Kind::section);
}

namespace {

using WindowPlacement::Placement;

// The size asked for at a first start, then the minimum the layout needs.
const WindowPlacement::Sizes kWindowSizes{QSize(1100, 700), QSize(960, 640)};
// Openbox's frame: a title bar and one-pixel borders.
const QMargins kOpenboxFrame(1, 24, 1, 1);

// Only for failure messages; gives, for example, "1100x700 at 410,187", with " maximised" added
// where it applies.
std::string placementText(const Placement& p)
{
    const QRect& g = p.geometry;
    return QStringLiteral("%1x%2 at %3,%4%5")
        .arg(g.width())
        .arg(g.height())
        .arg(g.x())
        .arg(g.y())
        .arg(p.maximized ? QStringLiteral(" maximised") : QString())
        .toStdString();
}

} // namespace

// Screens of several sizes against what was saved: the window always lies whole on a screen
// that exists, frame included, and keeps the size the layout needs wherever the screen has room.
TEST(WindowPlacement, TheWindowFitsTheScreenItOpensOnAndComesBackWhereItWas)
{
    // A placement is the window without its frame, so the room for it is the screen less the
    // frame: 1918 × 1025 from (1, 24) here, 958 × 615 from (1, 24) on the small screen and 1022 ×
    // 647 from (1, 52) on the low one.
    const QRect wide(0, 0, 1920, 1050);              // 1920 × 1080 with a panel below
    const QRect small(0, 0, 960, 640);               // the whole screen, no panel
    const QRect lowWithPanel(0, 28, 1024, 672);      // 1024 × 700 with a panel above
    const QRect right(1920, 0, 1280, 1024);          // a second screen right of the first
    struct Case {
        const char* what;
        std::optional<Placement> saved;
        std::vector<QRect> screens;
        size_t openOn;
        Placement expected;
    };
    // On the wide screen 1100 × 700 leaves 818 × 325, and half of that, rounded up, gives x = 1 +
    // 409 and y = 24 + 163. On the low screen 24 stays free on each side, so the width is 1022 -
    // 48 = 974; the height would be 599, below the minimum, and becomes 640. A saved window
    // hanging off the edge is pushed back: x = 1919 - 1000 = 919, y = 1049 - 700 = 349. If its
    // screen is gone, the saved size goes too and only the maximised state stays.
    const Case cases[] = {
        {"first start on a large screen: the size asked for, centred", std::nullopt, {wide}, 0,
         {QRect(410, 187, 1100, 700), false}},
        {"first start on a 960 × 640 screen: the whole screen inside the frame", std::nullopt, {small}, 0,
         {QRect(1, 24, 958, 615), false}},
        {"first start on a low screen: the margin goes before the minimum height", std::nullopt, {lowWithPanel}, 0,
         {QRect(25, 56, 974, 640), false}},
        {"first start opens on the screen it is given", std::nullopt, {wide, right}, 1,
         {QRect(2010, 174, 1100, 700), false}},
        {"saved and still there", Placement{QRect(100, 80, 1300, 800), false}, {wide}, 0,
         {QRect(100, 80, 1300, 800), false}},
        {"saved maximised", Placement{QRect(100, 80, 1300, 800), true}, {wide}, 0, {QRect(100, 80, 1300, 800), true}},
        {"saved on the second screen, which is there", Placement{QRect(2100, 50, 1000, 700), false}, {wide, right}, 0,
         {QRect(2100, 50, 1000, 700), false}},
        {"saved larger than the screen is now", Placement{QRect(50, 40, 1800, 1000), false}, {small}, 0,
         {QRect(1, 24, 958, 615), false}},
        {"saved hanging off the edge", Placement{QRect(1500, 900, 1000, 700), false}, {wide}, 0,
         {QRect(919, 349, 1000, 700), false}},
        {"saved smaller than the layout needs", Placement{QRect(200, 200, 500, 300), false}, {wide}, 0,
         {QRect(200, 200, 960, 640), false}},
        {"saved on a screen that is gone: fitted anew, still maximised", Placement{QRect(2100, 50, 1000, 700), true},
         {small}, 0, {QRect(1, 24, 958, 615), true}},
        {"saved on a screen that is gone, normal", Placement{QRect(-1500, 0, 1000, 700), false}, {wide}, 0,
         {QRect(410, 187, 1100, 700), false}},
    };
    for (const Case& c : cases) {
        const Placement p = WindowPlacement::choose(c.saved, c.screens, c.openOn, kOpenboxFrame, kWindowSizes);
        EXPECT_EQ(p, c.expected) << c.what << ": " << placementText(p) << ", expected " << placementText(c.expected);
        // Adds the frame back and asks for one screen that holds the whole, so a window spread
        // across two screens fails. Touching the edges is allowed: (1, 24) with 958 × 615 becomes
        // exactly 960 × 640 at the origin.
        const bool onAScreen = std::any_of(c.screens.begin(), c.screens.end(), [&](const QRect& screen) {
            return screen.contains(p.geometry.marginsAdded(kOpenboxFrame));
        });
        EXPECT_TRUE(onAScreen) << c.what << ": " << placementText(p);
    }
    // The minimum is cut to the room inside the frame, from 960 × 640 to 958 × 615 on the small
    // screen; otherwise it would force the window past the screen's edges.
    EXPECT_EQ(WindowPlacement::minimumOn(wide, kOpenboxFrame, kWindowSizes.minimum), QSize(960, 640));
    EXPECT_EQ(WindowPlacement::minimumOn(small, kOpenboxFrame, kWindowSizes.minimum), QSize(958, 615));
}

// What the preferences keep reads back as it was written; what cannot be a placement reads as none.
TEST(WindowPlacement, ThePreferencesKeepThePlacementAndIgnoreWhatCannotBeOne)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.json"));
    {
        SettingsStore store(file);
        EXPECT_FALSE(WindowPlacement::load(store));
        // The negative x is intended: a screen to the left of the first has such coordinates, so
        // load must not reject them as it does a negative size.
        ASSERT_TRUE(WindowPlacement::save(store, {QRect(-200, 30, 1300, 820), true}));
    }
    // A second store on the same file, opened after the first is gone, so the placement must come
    // from the disk and not from memory.
    SettingsStore again(file);
    EXPECT_EQ(WindowPlacement::load(again), (Placement{QRect(-200, 30, 1300, 820), true}));

    const QString key = QStringLiteral("drovenkel.window");
    // The stored form is a map of texts under one key. This one is valid but has no entry for the
    // maximised state.
    const QMap<QString, QString> whole{{QStringLiteral("x"), QStringLiteral("1")},
                                       {QStringLiteral("y"), QStringLiteral("2")},
                                       {QStringLiteral("width"), QStringLiteral("900")},
                                       {QStringLiteral("height"), QStringLiteral("600")}};
    // Each case spoils one thing in a copy of the valid map, so a failure points to a single rule.
    struct Bad {
        const char* what;
        std::function<void(SettingsStore&)> write;
    };
    const Bad bad[] = {
        {"not a map", [&](SettingsStore& s) { s.setString(key, QStringLiteral("1,2,900,600")); }},
        {"a figure missing", [&](SettingsStore& s) { auto m = whole; m.remove(QStringLiteral("height")); s.setStringMap(key, m); }},
        {"not a number", [&](SettingsStore& s) { auto m = whole; m[QStringLiteral("x")] = QStringLiteral("left"); s.setStringMap(key, m); }},
        {"no width", [&](SettingsStore& s) { auto m = whole; m[QStringLiteral("width")] = QStringLiteral("0"); s.setStringMap(key, m); }},
        {"a negative height", [&](SettingsStore& s) { auto m = whole; m[QStringLiteral("height")] = QStringLiteral("-600"); s.setStringMap(key, m); }},
    };
    for (const Bad& b : bad) {
        // A new store for each case, so that no value from the case before can influence the
        // result.
        SettingsStore store{QString()};
        b.write(store);
        EXPECT_FALSE(WindowPlacement::load(store)) << b.what;
    }
    SettingsStore store{QString()};
    store.setStringMap(key, whole);
    // The unspoiled map does load, which shows that the cases above were refused for their one
    // change. Without an entry for it, maximised reads as false.
    EXPECT_EQ(WindowPlacement::load(store), (Placement{QRect(1, 2, 900, 600), false}));
}
