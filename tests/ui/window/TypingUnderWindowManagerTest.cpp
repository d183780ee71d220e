#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "ui/files/SearchResultsView.h"
#include "ui/shell/SidebarView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Keys through the X server, to whatever window and control has the focus there.
bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

} // namespace

// Runs on an X server with a window manager (scripts/with-window-manager). A user opens the
// file search from the sidebar with the keyboard and types a query key by key, with a pause
// after each as people type: every key lands in the field, the focus never leaves it, and
// Return runs the search.
TEST(TypingUnderWindowManager, AQueryTypedKeyByKeyArrivesWholeAndReturnRunsIt)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server with a window manager";
    LanguageScope en("en");
    FixtureHome home;
    FixtureHome::writeFile(home.home + QStringLiteral("/Downloads/debian-12.iso"), QByteArray(64 * 1024, 'i'));
    FixtureHome::writeFile(home.home + QStringLiteral("/Documents/isolation-notes.txt"), QByteArray(4096, 'n'));
    FixtureHome::writeFile(home.home + QStringLiteral("/Documents/report.pdf"), QByteArray(4096, 'r'));
    ScannedWindow sw(home.home);
    ASSERT_TRUE(sw.scanned);
    MainWindow& w = *sw.window;
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // To the search row with the arrows, opened with Return.
    const auto& rows = w.sidebar()->rows();
    const auto search = std::find_if(rows.begin(), rows.end(), [](SidebarRowButton* r) { return r->row().section == AppSection::search; });
    ASSERT_NE(search, rows.end());
    QWidget* start = w.sidebar()->tabStop();
    ASSERT_NE(start, nullptr);
    start->setFocus(Qt::TabFocusReason);
    const auto from = std::find(rows.begin(), rows.end(), start);
    const auto steps = std::distance(from, search);
    for (auto i = 0; i < std::abs(steps); ++i)
        ASSERT_TRUE(xdotool({QStringLiteral("key"), steps > 0 ? QStringLiteral("Down") : QStringLiteral("Up")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == *search; }, 5000));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    SearchResultsView* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        view = shownScreen<SearchResultsView>(w);
        return view && QApplication::focusWidget() == view->quickField();
    }, 5000));

    const QString query = QStringLiteral("iso");
    for (qsizetype i = 0; i < query.size(); ++i) {
        ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), query.mid(i, 1)}));
        QTest::qWait(300);
        ASSERT_EQ(QApplication::focusWidget(), view->quickField()) << "the focus left the field after " << query.left(i + 1).toStdString();
        ASSERT_EQ(view->quickField()->text(), query.left(i + 1));
    }
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sw.state().isComputingSearch() && !sw.state().searchResults().empty(); }, 20000));
    QStringList names;
    for (const auto& n : sw.state().searchResults())
        names << n->name();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("debian-12.iso"), QStringLiteral("isolation-notes.txt")}));
    EXPECT_EQ(QApplication::focusWidget(), view->quickField());
}
