#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/apps/InstalledAppList.h"
#include "ui/apps/PackageList.h"
#include "ui/design/PathActions.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

HomebrewPackage rowPackage(const QString& name, HomebrewPackageType type, std::vector<QString> deps = {})
{
    HomebrewPackage p;
    p.name = name;
    p.version = QStringLiteral("1.0");
    p.type = type;
    p.sizeBytes = 1000;
    p.dependencies = std::move(deps);
    p.cellarURL = QUrl::fromLocalFile(QStringLiteral("/opt/homebrew/Cellar/") + name + QStringLiteral("/1.0"));
    p.installedAt = Date::fromSecondsSince1970(1'700'000'000);
    return p;
}

HomebrewFootprintItem item(const QString& path)
{
    HomebrewFootprintItem i;
    i.url = QUrl::fromLocalFile(path);
    i.sizeBytes = 10;
    i.trustLevel = TrustLevel::verified;
    return i;
}

// Shows a widget in an active window so that it takes keyboard focus.
void activate(QWidget& w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

struct RevealerScope {
    QList<QUrl> revealed;
    RevealerScope()
    {
        PathActions::setRevealer([this](const QUrl& u) {
            revealed << u;
            return true;
        });
    }
    ~RevealerScope() { PathActions::setRevealer({}); }
};

} // namespace

// An open formula shows its path, date and dependencies and searches nothing; a cask's
// library is searched once, however often its row is opened and closed while the search runs.
TEST(PackageRow, OpenFormulaSearchesNothingAndACaskSearchesItsLibraryOnce)
{
    LanguageScope en("en");
    StateFixture f;
    std::atomic<int> calls{0};
    f.services.homebrewFootprint = [&calls](const HomebrewPackage& p) {
        ++calls;
        QThread::msleep(50); // still running while the row closes and opens again
        return std::vector<HomebrewFootprintItem>{item(QStringLiteral("/home/u/Library/Caches/") + p.name)};
    };
    AppState& s = f.make();
    PackageRowMemory memory(s);
    PackageListView list(memory);
    list.resize(700, 400);
    const auto wget = rowPackage(QStringLiteral("wget"), HomebrewPackageType::formula, {QStringLiteral("openssl@3"), QStringLiteral("libidn2")});
    const auto viewer = rowPackage(QStringLiteral("viewer"), HomebrewPackageType::cask);
    list.listModel()->setPackages({wget, viewer});
    const QRect row(0, 0, 700, PackageRowDelegate::kHeaderHeight);

    const auto closed = PackageRowDelegate::geometry(row, wget, memory);
    EXPECT_TRUE(closed.cellarLine.isEmpty());
    list.toggle(0);
    const auto open = PackageRowDelegate::geometry(row, wget, memory);
    EXPECT_GT(open.height, closed.height);
    EXPECT_FALSE(open.reveal.isEmpty());
    EXPECT_FALSE(open.dateLine.isEmpty());
    EXPECT_EQ(open.chips.size(), 2u);
    EXPECT_TRUE(open.libraryHeading.isEmpty()); // a formula has no library block
    EXPECT_EQ(memory.searches(), 0);

    list.toggle(1);
    list.toggle(1);
    list.toggle(1);
    EXPECT_TRUE(memory.isSearching(viewer));
    ASSERT_TRUE(waitUntil([&] { return memory.footprint(viewer).has_value(); }));
    EXPECT_EQ(memory.searches(), 1);
    EXPECT_EQ(calls.load(), 1);
    const auto cask = PackageRowDelegate::geometry(row, viewer, memory);
    EXPECT_FALSE(cask.libraryHeading.isEmpty());
    EXPECT_EQ(cask.libraryLines.size(), 1u);
    list.toggle(1);
    list.toggle(1);
    EXPECT_EQ(memory.searches(), 1);

    // What the sheet moved to the Trash leaves the row without a new search.
    memory.forgetTrashed({QUrl::fromLocalFile(QStringLiteral("/home/u/Library/Caches/viewer"))});
    ASSERT_TRUE(memory.footprint(viewer).has_value());
    EXPECT_TRUE(memory.footprint(viewer)->empty());
    EXPECT_FALSE(PackageRowDelegate::geometry(row, viewer, memory).libraryNote.isEmpty());
}

// The remove button inside the head asks for the sheet and does not open the row; the head
// elsewhere opens it. From the keyboard: Enter opens, Tab reaches "Remove…", then the Cellar
// path's reveal and copy, and Enter presses them; copy puts exactly the path on the clipboard.
TEST(PackageRow, ButtonsWorkByMouseAndByKeyboard)
{
    LanguageScope en("en");
    RevealerScope revealer;
    StateFixture f;
    AppState& s = f.make();
    PackageRowMemory memory(s);
    PackageListView list(memory);
    list.resize(700, 400);
    const auto wget = rowPackage(QStringLiteral("wget"), HomebrewPackageType::formula);
    const auto tree = rowPackage(QStringLiteral("tree"), HomebrewPackageType::formula);
    list.listModel()->setPackages({wget, tree});
    QSignalSpy removes(&list, &PackageListView::removeRequested);
    activate(list);

    const QRect rect0 = list.visualRect(list.model()->index(0, 0));
    const auto g = PackageRowDelegate::geometry(rect0, wget, memory);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, g.remove.center());
    EXPECT_EQ(removes.count(), 1);
    EXPECT_FALSE(memory.isExpanded(wget));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(g.header.left() + 40, g.header.center().y()));
    EXPECT_TRUE(memory.isExpanded(wget));
    list.toggle(0);

    list.setFocus(Qt::TabFocusReason);
    list.setCurrentIndex(list.model()->index(0, 0));
    EXPECT_TRUE(list.showsFocusOn(0, ActionRowListView::kRowPart));
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_TRUE(memory.isExpanded(wget));
    QTest::keyClick(&list, Qt::Key_Tab);
    EXPECT_EQ(list.focusedPart(), int(PackageRowDelegate::remove));
    EXPECT_TRUE(list.showsFocusOn(0, PackageRowDelegate::remove));
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(removes.count(), 2);
    EXPECT_TRUE(memory.isExpanded(wget)); // pressing the button did not close the row
    QTest::keyClick(&list, Qt::Key_Tab);
    EXPECT_EQ(list.focusedPart(), int(PackageRowDelegate::revealCellar));
    QTest::keyClick(&list, Qt::Key_Space);
    ASSERT_EQ(revealer.revealed.size(), 1);
    EXPECT_EQ(revealer.revealed.first(), wget.cellarURL);
    QTest::keyClick(&list, Qt::Key_Tab);
    EXPECT_EQ(list.focusedPart(), int(PackageRowDelegate::copyCellar));
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/opt/homebrew/Cellar/wget/1.0"));
    EXPECT_EQ(memory.copiedPath(), QStringLiteral("/opt/homebrew/Cellar/wget/1.0"));
    QTest::keyClick(&list, Qt::Key_Backtab);
    EXPECT_EQ(list.focusedPart(), int(PackageRowDelegate::revealCellar));
    // Down goes to the next row's head; Delete there asks for its sheet.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.currentIndex().row(), 1);
    EXPECT_EQ(list.focusedPart(), int(ActionRowListView::kRowPart));
    QTest::keyClick(&list, Qt::Key_Delete);
    ASSERT_EQ(removes.count(), 3);
    EXPECT_EQ(removes.last().first().value<HomebrewPackage>().name, QStringLiteral("tree"));
}

// An open application row: Tab goes from the row to "Details", "Uninstall" and each library
// folder's reveal and copy; copy puts exactly the folder's path on the clipboard.
TEST(InstalledAppRow, TabReachesTheButtonsAndTheFoldersRevealAndCopy)
{
    LanguageScope en("en");
    RevealerScope revealer;
    StateFixture f;
    AppState& s = f.make();
    InstalledAppListView list(s);
    list.resize(800, 400);
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(QStringLiteral("/home/u/Applications/Alpha.app"));
    init.name = QStringLiteral("Alpha");
    init.bundleID = QStringLiteral("com.alpha.app");
    const AppUsageInfo alpha(init);
    list.listModel()->setApps({alpha});
    std::vector<AppDataLocation> locations;
    for (const QString& rel : {QStringLiteral("Application Support/com.alpha.app"), QStringLiteral("Caches/com.alpha app")}) {
        AppDataLocation l;
        l.id = rel;
        l.path = QUrl::fromLocalFile(QStringLiteral("/home/u/Library/") + rel);
        l.size = 100;
        locations.push_back(l);
    }
    list.listModel()->presetFootprint(alpha.id.rawValue, RowFootprint{locations, SourceStatus::available()});
    QSignalSpy uninstalls(&list, &InstalledAppListView::uninstallRequested);
    activate(list);
    list.setFocus(Qt::TabFocusReason);
    list.setCurrentIndex(list.model()->index(0, 0));
    QTest::keyClick(&list, Qt::Key_Space);
    ASSERT_TRUE(list.listModel()->isExpanded(0));

    using D = InstalledAppRowDelegate;
    std::vector<int> reached;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(&list, Qt::Key_Tab);
        reached.push_back(list.focusedPart());
    }
    EXPECT_EQ(reached, (std::vector<int>{D::details, D::uninstall, D::locationReveal, D::locationCopy, D::locationReveal + 2,
                                         D::locationCopy + 2}));
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/home/u/Library/Caches/com.alpha app"));
    QTest::keyClick(&list, Qt::Key_Backtab);
    QTest::keyClick(&list, Qt::Key_Return);
    ASSERT_EQ(revealer.revealed.size(), 1);
    EXPECT_EQ(revealer.revealed.first(), locations[1].path);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&list, Qt::Key_Backtab);
    EXPECT_EQ(list.focusedPart(), int(D::uninstall));
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(uninstalls.count(), 1);
    // The row's own keys still hold on the head: Escape goes back to it, Enter closes it.
    QTest::keyClick(&list, Qt::Key_Escape);
    EXPECT_EQ(list.focusedPart(), int(ActionRowListView::kRowPart));
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_FALSE(list.listModel()->isExpanded(0));
}
