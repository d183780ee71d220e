#include "state/AppStateTestSupport.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/Design.h"
#include "ui/design/PathActions.h"
#include "ui/design/FocusRing.h"
#include "ui/design/SharedViews.h"
#include "ui/design/StatCard.h"
#include "ui/map/MapWidgets.h"
#include "ui/map/SunburstView.h"
#include "ui/map/TreemapCanvas.h"
#include "ui/map/TreemapView.h"
#include "ui/files/SearchResultsView.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/Destinations.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SidebarView.h"
#include "ui/map/SunburstChart.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolBar>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <set>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using AnalyzeModel::Level;

namespace {

StorageSource sizedSource(const QString& id, std::vector<std::pair<QString, qint64>> categories)
{
    StorageSource s;
    s.id = id;
    s.displayName = id;
    for (const auto& [cid, bytes] : categories) {
        const QString path = QStringLiteral("/t/") + cid;
        s.categories.emplace_back(cid, cid, RiskLevel::low, TrustLevel::verified, BenefitLevel::high,
                                  std::vector<FSNodePtr>{FSNode::create(QUrl::fromLocalFile(path), cid, false, bytes, std::nullopt, std::nullopt)},
                                  std::nullopt);
    }
    return s;
}

struct ShownWindow {
    StateFixture f;
    AppState* s = nullptr;
    std::unique_ptr<MainWindow> w;
    ShownWindow()
    {
        f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
        s = &f.make();
        w = std::make_unique<MainWindow>(*s);
        w->show();
        QApplication::setActiveWindow(w.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
};

} // namespace

// Every press of Tab shows where the keyboard is: a ring the focused control draws itself or
// the shared ring around it, and the window's picture changes.
TEST(Keyboard, EveryTabShowsAFocusRing)
{
    ShownWindow sw;
    QImage before = sw.w->grab().toImage();
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sw.w.get(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "press " << i;
        const bool ownRing = focused->property(FocusRing::kDrawsOwnRing).toBool();
        QWidget* ring = FocusRing::ringAround(focused);
        EXPECT_TRUE(ownRing || ring) << "press " << i << ": " << focused->metaObject()->className();
        if (ring) {
            EXPECT_TRUE(ring->geometry().contains(focused->geometry().intersected(ring->parentWidget()->rect())));
        }
        const QImage after = sw.w->grab().toImage();
        EXPECT_NE(after, before) << "press " << i << " changed no pixel";
        before = after;
    }
    // A click gives focus without a ring.
    QWidget* clicked = QApplication::focusWidget();
    clicked->clearFocus();
    clicked->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(FocusRing::ringAround(clicked), nullptr);
}

TEST(Keyboard, SidebarRowsMoveWithArrowsAndOpenWithEnter)
{
    ShownWindow sw;
    const auto& rows = sw.w->sidebar()->rows();
    ASSERT_GE(rows.size(), 3u);
    rows[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rows[0], Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), rows[1]);
    EXPECT_NE(FocusRing::ringAround(rows[1]), nullptr);
    QTest::keyClick(rows[1], Qt::Key_Down);
    QTest::keyClick(rows[2], Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), rows[1]);
    QTest::keyClick(rows[1], Qt::Key_Up);
    QTest::keyClick(rows[0], Qt::Key_Up); // the first row stays the first
    EXPECT_EQ(QApplication::focusWidget(), rows[0]);
    QTest::keyClick(rows[0], Qt::Key_Down);
    QTest::keyClick(rows[1], Qt::Key_Return);
    EXPECT_EQ(sw.s->navigation().current().target, rows[1]->row().target);
}

TEST(Keyboard, MapTilesMoveWithArrowsDrillWithEnterAndGoBackWithBackspaceOrAltLeft)
{
    StateFixture f;
    AppState& s = f.make();
    // Three sources side by side: the largest first.
    s.setStorageSources({sizedSource(QStringLiteral("a"), {{QStringLiteral("a.one"), 500}, {QStringLiteral("a.two"), 300}}),
                         sizedSource(QStringLiteral("b"), {{QStringLiteral("b.one"), 300}}),
                         sizedSource(QStringLiteral("c"), {{QStringLiteral("c.one"), 200}})});
    TreemapView view(s);
    view.resize(900, 700);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    TreemapCanvas* canvas = view.canvas();
    ASSERT_NE(canvas, nullptr);
    canvas->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(canvas->hoveredID());
    EXPECT_EQ(*canvas->hoveredID(), QStringLiteral("a")); // the largest tile is current first
    std::set<QString> visited{*canvas->hoveredID()};
    for (const auto key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left}) {
        QTest::keyClick(canvas, key);
        visited.insert(canvas->hoveredID().value_or(QString()));
    }
    EXPECT_EQ(visited, (std::set<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    for (int i = 0; i < 3 && canvas->hoveredID() != QStringLiteral("a"); ++i) {
        QTest::keyClick(canvas, Qt::Key_Left); // "a", the largest, is at the top left
        QTest::keyClick(canvas, Qt::Key_Up);
    }
    ASSERT_EQ(canvas->hoveredID(), QStringLiteral("a"));
    QTest::keyClick(canvas, Qt::Key_Return);
    EXPECT_EQ(view.shownLevel(), Level::source);
    ASSERT_NE(view.canvas(), nullptr);
    EXPECT_TRUE(view.canvas()->hasFocus()); // the keyboard stays on the map
    QTest::keyClick(view.canvas(), Qt::Key_Backspace);
    EXPECT_EQ(view.shownLevel(), Level::top);
    QTest::keyClick(view.canvas(), Qt::Key_Return);
    EXPECT_EQ(view.shownLevel(), Level::source);
    QTest::keyClick(view.canvas(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(view.shownLevel(), Level::top);
}

// Many sources: the legend names the first eight, and a tile too small for its label names
// itself on hover.
TEST(MapLegend, NamesTheFirstEightAndSmallTilesNameThemselvesOnHover)
{
    StateFixture f;
    AppState& s = f.make();
    std::vector<StorageSource> sources;
    for (int i = 0; i < 12; ++i)
        sources.push_back(sizedSource(QStringLiteral("s%1").arg(i), {{QStringLiteral("s%1.c").arg(i), i == 0 ? 1'000'000 : 900 - 70 * i}}));
    s.setStorageSources(std::move(sources));
    TreemapView view(s);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_NE(view.legend(), nullptr);
    const auto& entries = view.legend()->entries();
    ASSERT_EQ(entries.size(), 8u);
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].label, view.canvas()->scene().items[i].label) << i;

    TreemapCanvas* canvas = view.canvas();
    const auto& placements = canvas->placements();
    auto smallest = std::min_element(placements.begin(), placements.end(),
                                      [](const auto& a, const auto& b) { return a.width * a.height < b.width * b.height; });
    ASSERT_NE(smallest, placements.end());
    ASSERT_FALSE(AnalyzeModel::tileText(smallest->width, smallest->height).label);
    const QPoint at(static_cast<int>(smallest->x + smallest->width / 2), static_cast<int>(smallest->y + smallest->height / 2));
    QHelpEvent help(QEvent::ToolTip, at, canvas->mapToGlobal(at));
    QApplication::sendEvent(canvas, &help);
    const TreemapItem& item = canvas->scene().items[smallest->index];
    EXPECT_TRUE(QToolTip::text().startsWith(item.label)) << QToolTip::text().toStdString();
    QToolTip::hideText();
}

// The ring is really drawn: accent pixels in the gap around a focused button, and the card's
// own ring along its edge; neither when the focus came from a click.
TEST(FocusRing, FocusedButtonAndCardShowTheirRingInPixels)
{
    ShownWindow sw; // installs the ring and the look
    const auto countNear = [](const QImage& image, const QRect& band, const QColor& colour) {
        int n = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x) {
                if (!image.rect().contains(x, y))
                    continue;
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 60)
                    ++n;
            }
        return n;
    };
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(16, 16, 16, 16);
    auto* button = makeSecondaryButton(QStringLiteral("Analyse"), &host);
    auto* card = new StatCard({DKIcon::star, QStringLiteral("4"), QStringLiteral("Recommendations"), std::nullopt}, [] {}, &host);
    column->addWidget(button);
    column->addWidget(card);
    host.resize(320, 200);
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    // The band just outside the button, where only the ring can draw.
    const auto buttonBand = [&] { return button->geometry().adjusted(-3, -3, 3, 3); };
    const QColor accent = Design::color(DKColorRole::accent);
    button->clearFocus();
    button->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    const int withoutRing = countNear(host.grab().toImage(), buttonBand(), accent);
    button->clearFocus();
    button->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_GT(countNear(host.grab().toImage(), buttonBand(), accent), withoutRing + 40);

    const QColor signal = Design::color(DKColorRole::signal);
    const QRect cardEdge = card->geometry().adjusted(0, card->height() / 2, 0, 0).adjusted(0, 0, -card->width() + 3, 0);
    const int cardBefore = countNear(host.grab().toImage(), cardEdge, signal);
    card->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_GT(countNear(host.grab().toImage(), cardEdge, signal), cardBefore + 5);
}

// A list of files on the keyboard: Tab lands on the first row with a ring, the arrows move,
// Enter shows the file in its folder, Ctrl+C copies its path, Delete asks before the Trash, Tab
// steps through the row's chips and button; on the map's file level Backspace goes back.
TEST(Keyboard, FileRowsRevealCopyAskBeforeTheTrashAndTheMapsListGoesBack)
{
    StateFixture f;
    AppState& s = f.make();
    const auto node = [](const char* path, qint64 size) {
        return FSNode::create(QUrl::fromLocalFile(QString::fromLatin1(path)), QFileInfo(QString::fromLatin1(path)).fileName(), false, size,
                              std::nullopt, std::nullopt);
    };
    StorageSource source;
    source.id = QStringLiteral("a");
    source.displayName = QStringLiteral("a");
    source.categories.emplace_back(QStringLiteral("a.one"), QStringLiteral("a.one"), RiskLevel::low, TrustLevel::verified, BenefitLevel::high,
                                   std::vector<FSNodePtr>{node("/t/big.iso", 500), node("/t/small.txt", 100)}, std::nullopt);
    s.setStorageSources({source});
    TreemapView view(s);
    view.resize(900, 700);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.canvas()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view.canvas(), Qt::Key_Return); // into the source
    QTest::keyClick(view.canvas(), Qt::Key_Return); // into its one category: the file list
    ASSERT_EQ(view.shownLevel(), Level::category);
    FileNodeListView* list = view.fileList()->list();
    ASSERT_TRUE(list->hasFocus()) << "the keyboard follows the drill into the list";
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(list->showsFocusOn(0, ActionRowListView::kRowPart));
    EXPECT_TRUE(list->property(FocusRing::kDrawsOwnRing).toBool());

    std::vector<QUrl> revealed;
    PathActions::setRevealer([&](const QUrl& url) { revealed.push_back(url); return true; });
    int asked = 0;
    CleanupActionButton::setConfirmer([&](const QString&, const QString&, QWidget*) { return ++asked, false; });
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 1);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed.back(), QUrl::fromLocalFile(QStringLiteral("/t/small.txt")));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/t/small.txt"));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(asked, 1); // refused: nothing moved
    // Tab walks the row's reveal and copy chips and its Trash button; Enter presses the one it is on.
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_TRUE(list->showsFocusOn(1, static_cast<int>(FileNodeRow::Part::reveal)));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(revealed.size(), 2u);
    QTest::keyClick(list, Qt::Key_Tab);
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_TRUE(list->showsFocusOn(1, static_cast<int>(FileNodeRow::Part::trash)));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(asked, 2);
    PathActions::setRevealer({});
    CleanupActionButton::setConfirmer({});

    QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_EQ(view.shownLevel(), Level::source);
    ASSERT_NE(view.canvas(), nullptr);
    EXPECT_TRUE(view.canvas()->hasFocus());
    QTest::keyClick(view.canvas(), Qt::Key_Return);
    ASSERT_EQ(view.shownLevel(), Level::category);
    QTest::keyClick(view.fileList()->list(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(view.shownLevel(), Level::source);

    // The sunburst's file level goes back the same way.
    view.setViewMode(AnalyzeViewMode::sunburst);
    SunburstView* sunburst = view.sunburst();
    ASSERT_NE(sunburst, nullptr);
    sunburst->drillIntoSource(QStringLiteral("a"));
    sunburst->drillIntoCategory(QStringLiteral("a.one"));
    ASSERT_EQ(sunburst->shownLevel(), Level::category);
    sunburst->fileList()->list()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sunburst->fileList()->list(), Qt::Key_Backspace);
    EXPECT_EQ(sunburst->shownLevel(), Level::source);
}

namespace {

// A state with a finished scan (the screens that need one show) and three sources on the map.
void scannedWithSources(AppState& s)
{
    s.setLastScanDate(Date::now());
    s.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/t")));
    s.setStorageSources({sizedSource(QStringLiteral("a"), {{QStringLiteral("a.one"), 500}, {QStringLiteral("a.two"), 300}}),
                         sizedSource(QStringLiteral("b"), {{QStringLiteral("b.one"), 300}}),
                         sizedSource(QStringLiteral("c"), {{QStringLiteral("c.one"), 200}})});
}

// Presses a key where the keyboard is, as the user does, and lets the window answer.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* at = QApplication::focusWidget();
    ASSERT_NE(at, nullptr);
    QTest::keyClick(at, static_cast<Qt::Key>(key), modifiers);
    QCoreApplication::processEvents();
}

QWidget* toolbarButton(MainWindow& w, QAction* action)
{
    for (auto* bar : w.findChildren<QToolBar*>())
        if (QWidget* b = bar->widgetForAction(action))
            return b;
    return nullptr;
}

} // namespace

// Typed into the search field key by key, every character arrives and the cursor stays: the
// text each key writes into the navigation entry is no navigation for the page title.
TEST(Keyboard, TypingIntoTheSearchFieldKeepsTheFocusThere)
{
    ShownWindow sw;
    sw.s->setLastScanDate(Date::now());
    sw.s->setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/t")));
    sw.s->navigate(NavigationTarget::fromSection(AppSection::search), NavigationSource::sidebar);
    SearchResultsView* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        view = sw.w->detail()->findChild<SearchResultsView*>();
        return view && QApplication::focusWidget() == view->quickField();
    }));
    const QString query = QStringLiteral("iso 2024");
    for (qsizetype i = 0; i < query.size(); ++i) {
        QTest::keyClicks(QApplication::focusWidget(), query.mid(i, 1));
        QTest::qWait(20);
        ASSERT_EQ(QApplication::focusWidget(), view->quickField()) << "after " << query.left(i + 1).toStdString();
        EXPECT_EQ(view->quickField()->text(), query.left(i + 1));
    }
    EXPECT_EQ(sw.s->navigation().current().context.searchText, query);
    EXPECT_EQ(sw.s->navigation().lastTransition(), NavigationTransition::contextUpdate);
}

// The page title takes the focus on a plain navigation only: not on a context written by the
// screen (a duplicate group opened), not on Back, not when the context names an element.
TEST(Keyboard, ThePageTitleTakesTheFocusOnlyWhenANavigationChangesTheTarget)
{
    ShownWindow sw;
    scannedWithSources(*sw.s);
    const auto titleFocused = [&] {
        QTest::qWait(20);
        return sw.w->detail()->header() && QApplication::focusWidget() == sw.w->detail()->header()->title();
    };
    QWidget* row = sw.w->sidebar()->rows().front();
    const auto keyboardOnSidebar = [&] {
        row->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    };
    keyboardOnSidebar();
    sw.s->navigate(NavigationTarget::fromSection(AppSection::duplicates), NavigationSource::sidebar);
    EXPECT_TRUE(titleFocused());

    keyboardOnSidebar();
    sw.s->navigation().updateContext([](NavigationContext& c) { c.expandedIDs = {QStringLiteral("A")}; });
    EXPECT_FALSE(titleFocused());
    EXPECT_EQ(QApplication::focusWidget(), row);

    sw.s->navigate(NavigationTarget::fromSection(AppSection::junk), NavigationSource::sidebar);
    ASSERT_TRUE(titleFocused());
    keyboardOnSidebar();
    sw.s->goBack();
    EXPECT_EQ(sw.s->selectedSection(), AppSection::duplicates);
    EXPECT_FALSE(titleFocused());

    NavigationContext named = NavigationContext::defaultFor(NavigationSource::search);
    named.focusedElementID = QStringLiteral("file-1");
    sw.s->navigation().navigate(NavigationTarget::fromSection(AppSection::largeFiles), named);
    EXPECT_FALSE(titleFocused());
}

// The sidebar is one Tab stop: Tab passes through it once, at the row of the screen shown;
// the arrows move in it, and Tab comes back to the row they left it on.
TEST(Keyboard, TheSidebarIsOneTabStop)
{
    ShownWindow sw;
    const auto& rows = sw.w->sidebar()->rows();
    const auto isRow = [&](QWidget* w) { return std::find(rows.begin(), rows.end(), w) != rows.end(); };
    const auto selectedRow = [&]() -> QWidget* {
        for (auto* r : rows)
            if (r->isSelected())
                return r;
        return nullptr;
    };
    QWidget* help = toolbarButton(*sw.w, sw.w->helpAction());
    ASSERT_NE(help, nullptr);
    help->setFocus(Qt::TabFocusReason);
    // Once round the window.
    std::vector<QWidget*> rowStops;
    int toContent = -1;
    for (int i = 1; i <= 80 && (i == 1 || QApplication::focusWidget() != help); ++i) {
        press(Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        if (isRow(at))
            rowStops.push_back(at);
        if (toContent < 0 && sw.w->detail()->isAncestorOf(at))
            toContent = i;
    }
    ASSERT_EQ(rowStops.size(), 1u);
    EXPECT_EQ(rowStops.front(), selectedRow());
    EXPECT_GT(toContent, 0);
    EXPECT_LE(toContent, 4) << "the content is a few presses away";

    // Down twice, away with Tab, back with Shift+Tab: the row the arrows reached.
    rowStops.front()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    QWidget* reached = QApplication::focusWidget();
    ASSERT_TRUE(isRow(reached));
    EXPECT_NE(reached, rowStops.front());
    EXPECT_NE(FocusRing::ringAround(reached), nullptr);
    press(Qt::Key_Tab);
    EXPECT_FALSE(isRow(QApplication::focusWidget()));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), reached);
    press(Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), rows.back());
    press(Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget(), rows.front());

    // Enter opens; a screen opened elsewhere makes its row the stop.
    press(Qt::Key_Down);
    QWidget* opened = QApplication::focusWidget();
    press(Qt::Key_Return);
    EXPECT_TRUE(static_cast<SidebarRowButton*>(opened)->isSelected());
    help->setFocus(Qt::TabFocusReason);
    sw.s->navigate(NavigationTarget::fromSection(AppSection::settings), NavigationSource::menu);
    EXPECT_EQ(sw.w->sidebar()->tabStop(), selectedRow());
    EXPECT_NE(sw.w->sidebar()->tabStop(), opened);
}

// A closed sheet gives the keyboard back to the control that opened it: with its ring when it
// was opened from the keyboard, without when the pointer pressed it (a toolbar button takes no
// focus from a click, so before, the focus fell to the first control of the window).
TEST(Keyboard, AClosedSheetGivesTheFocusBackToTheControlThatOpenedIt)
{
    ShownWindow sw;
    QWidget* help = toolbarButton(*sw.w, sw.w->helpAction());
    ASSERT_NE(help, nullptr);
    const auto openAndClose = [&](const std::function<void()>& open) {
        open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return sw.w->helpSheet() && QApplication::activeWindow() == sw.w->helpSheet(); }));
        press(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sw.w->helpSheet(); }));
        // A window manager activates the window under the closed sheet; offscreen, the test does.
        if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == sw.w.get(); }, 300))
            sw.w->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sw.w.get(); }));
        QTest::qWait(20);
    };

    help->setFocus(Qt::TabFocusReason);
    openAndClose([&] { press(Qt::Key_Return); });
    EXPECT_EQ(QApplication::focusWidget(), help);
    EXPECT_NE(FocusRing::ringAround(help), nullptr);

    // A row clicked opens its screen, whose title takes the focus.
    QTest::mouseClick(sw.w->sidebar()->rows()[2], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == sw.w->detail()->header()->title(); }));
    openAndClose([&] { QTest::mouseClick(help, Qt::LeftButton); });
    EXPECT_EQ(QApplication::focusWidget(), help);
    EXPECT_EQ(FocusRing::ringAround(help), nullptr);
}

// The map on the keyboard in the window: Tab reaches the tiles and the rings, arrows walk
// them, Enter drills in, and Backspace, Escape and Alt+Left go up one level from anywhere on
// the map without leaving it (Alt+Left is the window's Back only at the top).
TEST(Keyboard, TheMapGoesUpOneLevelWithBackspaceEscapeOrAltLeftAndStaysOnTheMap)
{
    for (const auto mode : {AnalyzeViewMode::treemap, AnalyzeViewMode::sunburst}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        ShownWindow sw;
        sw.s->defaults().setString(QString::fromLatin1(AnalyzeModel::kModeKey), rawValue(mode));
        scannedWithSources(*sw.s);
        sw.s->navigate(NavigationTarget::fromSection(AppSection::analyze), NavigationSource::sidebar);
        auto* map = sw.w->detail()->findChild<TreemapView*>();
        ASSERT_NE(map, nullptr);
        const auto drawing = [&]() -> QWidget* {
            if (map->sunburst())
                return map->sunburst()->chart();
            return map->canvas();
        };
        const auto level = [&] { return map->sunburst() ? map->sunburst()->shownLevel() : map->shownLevel(); };
        // Tab from the top of the pane reaches the drawing.
        sw.w->detail()->header()->title()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 12 && QApplication::focusWidget() != drawing(); ++i)
            press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), drawing());
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawing() && QApplication::focusWidget() == drawing(); }));

        for (const auto& [key, modifiers] : std::vector<std::pair<int, Qt::KeyboardModifiers>>{
                 {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_Left, Qt::AltModifier}}) {
            press(Qt::Key_Return); // into the largest source
            ASSERT_TRUE(QTest::qWaitFor([&] { return level() == Level::source && QApplication::focusWidget() == drawing(); }));
            press(Qt::Key_Right);
            press(Qt::Key_Left); // round the ring and back to the largest category
            press(Qt::Key_Return); // into the category: its files
            ASSERT_TRUE(QTest::qWaitFor([&] { return level() == Level::category; }));
            press(key, modifiers);
            ASSERT_TRUE(QTest::qWaitFor([&] { return level() == Level::source; })) << key;
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == drawing(); })) << "the keyboard stays on the map";
            press(key, modifiers);
            ASSERT_TRUE(QTest::qWaitFor([&] { return level() == Level::top; })) << key;
            EXPECT_EQ(sw.s->selectedSection(), AppSection::analyze) << key;
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == drawing(); }));
        }
        // At the top the arrows walk every source; Alt+Left is Back again.
        std::set<QString> walked;
        for (const int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left}) {
            press(key);
            walked.insert(map->sunburst() ? map->sunburst()->chart()->hoveredID().value_or(QString())
                                          : map->canvas()->hoveredID().value_or(QString()));
        }
        EXPECT_EQ(walked, (std::set<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        press(Qt::Key_Left, Qt::AltModifier);
        EXPECT_NE(sw.s->selectedSection(), AppSection::analyze);
    }
}

// Drop-downs, spin boxes and sliders take the wheel only with the focus: a wheel step over
// one on its way down a page scrolls the page and changes nothing.
TEST(WheelGuard, AWheelStepOverAnUnfocusedValueControlScrollsThePageInstead)
{
    ShownWindow sw; // installs the guard with the look
    QScrollArea page;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto* combo = new QComboBox(body);
    combo->addItems({QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("High contrast")});
    auto* spin = new QSpinBox(body);
    spin->setRange(0, 100);
    spin->setValue(50);
    auto* slider = new QSlider(Qt::Horizontal, body);
    slider->setRange(0, 100);
    slider->setValue(50);
    column->addSpacing(300);
    for (QWidget* control : std::initializer_list<QWidget*>{combo, spin, slider}) {
        column->addWidget(control);
        column->addSpacing(600);
    }
    page.setWidget(body);
    page.setWidgetResizable(true);
    page.resize(400, 300);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    const auto value = [&](QWidget* control) {
        if (control == combo)
            return combo->currentIndex();
        return control == spin ? spin->value() : slider->value();
    };
    const auto wheelOver = [&](QWidget* control) {
        page.ensureWidgetVisible(control, 0, 100);
        QCoreApplication::processEvents();
        const QPointF at = QRectF(control->rect()).center();
        QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QSpontaneKeyEvent::setSpontaneous(&wheel); // as from the window system: it travels up when ignored
        QApplication::instance()->notify(control, &wheel);
        QCoreApplication::processEvents();
    };
    for (QWidget* control : std::initializer_list<QWidget*>{combo, spin, slider}) {
        SCOPED_TRACE(control->metaObject()->className());
        page.setFocus(Qt::OtherFocusReason);
        const int before = value(control);
        page.ensureWidgetVisible(control, 0, 100);
        const int scrolledBefore = page.verticalScrollBar()->value();
        wheelOver(control);
        EXPECT_EQ(value(control), before);
        EXPECT_FALSE(control->hasFocus()) << "the wheel gives no focus";
        EXPECT_GT(page.verticalScrollBar()->value(), scrolledBefore) << "the page scrolled on";

        control->setFocus(Qt::TabFocusReason);
        wheelOver(control);
        EXPECT_NE(value(control), before) << "with the focus the control takes it";
    }
}
