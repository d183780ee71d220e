#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/files/SearchResultRow.h"
#include "ui/files/SearchResultsView.h"
#include "ui/help/LocalHelpView.h"
#include "ui/shared/KnowledgeObjectsLoader.h"
#include "ui/shell/SidebarView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QtConcurrent>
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

// The user searches, leaves for another screen and comes back, all by keys: the field shows the
// query whose hits are listed, and the reset empties both, also after leaving again.
TEST(TypingUnderWindowManager, TheQueryComesBackWithItsHits)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    LanguageScope en("en");
    FixtureHome home;
    FixtureHome::writeFile(home.home + QStringLiteral("/Downloads/debian-12.iso"), QByteArray(64 * 1024, 'i'));
    FixtureHome::writeFile(home.home + QStringLiteral("/Documents/report.pdf"), QByteArray(4096, 'r'));
    ScannedWindow sw(home.home);
    ASSERT_TRUE(sw.scanned);
    MainWindow& w = *sw.window;
    AppState& s = sw.state();
    SearchResultsView* view = nullptr;
    const auto onSidebarRow = [&] {
        const auto& rows = w.sidebar()->rows();
        return std::find(rows.begin(), rows.end(), QApplication::focusWidget()) != rows.end();
    };
    // From a sidebar row to the section's row with the arrows and Return; the search opens with
    // the keyboard in its field.
    const auto open = [&](AppSection section) {
        openFromSidebar(w, s, section);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            view = shownScreen<SearchResultsView>(w);
            return section == AppSection::search ? view && QApplication::focusWidget() == view->quickField() : !view;
        }, 5000));
    };
    const auto leaveAndComeBack = [&] {
        for (const AppSection section : {AppSection::largeFiles, AppSection::search}) {
            pressUntilFocused(w, QStringLiteral("shift+Tab"), onSidebarRow, 20);
            if (HasFatalFailure())
                return;
            open(section);
            if (HasFatalFailure())
                return;
        }
    };
    focusSidebar(w);
    if (HasFatalFailure())
        return;
    open(AppSection::search);
    if (HasFatalFailure())
        return;
    for (const char* typed : {"i", "s", "o"}) {
        const QString key = QString::fromLatin1(typed);
        ASSERT_TRUE(pressKeyInX(key));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->quickField()->text().endsWith(key); }, 5000));
        ASSERT_EQ(QApplication::focusWidget(), view->quickField()) << "after " << key.toStdString();
    }
    ASSERT_TRUE(pressKeyInX(QStringLiteral("Return")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->resultArea() == SearchModel::ResultArea::results; }, 20000));

    leaveAndComeBack();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(view->quickField()->text(), QStringLiteral("iso"));
    EXPECT_EQ(view->resultArea(), SearchModel::ResultArea::results);
    ASSERT_EQ(view->resultModel()->rowCount(), 1);
    EXPECT_EQ(s.searchResults().at(0)->name(), QStringLiteral("debian-12.iso"));

    // Tab to the reset button and press it: field and hits go, and stay gone after leaving.
    pressUntilFocused(w, QStringLiteral("Tab"), [&] { return QApplication::focusWidget() == view->resetButton(); }, 5);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(pressKeyInX(QStringLiteral("space")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->resultArea() == SearchModel::ResultArea::prompt; }, 5000));
    EXPECT_EQ(view->quickField()->text(), QString());
    leaveAndComeBack();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(view->quickField()->text(), QString());
    EXPECT_EQ(view->resultArea(), SearchModel::ResultArea::prompt);
}

// F1 opens the help ready to be searched: the keys typed next land in its search field one by
// one, the list follows each of them, and Return keeps the help open.
TEST(TypingUnderWindowManager, F1OpensTheHelpWithTheKeyboardInItsSearch)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server with a window manager";
    LanguageScope de("de");
    KnowledgeObject npm;
    npm.id = QStringLiteral("npm.cache");
    npm.displayName = QStringLiteral("npm-Cache");
    npm.whatIsIt = QStringLiteral("Heruntergeladene Pakete");
    KnowledgeObject pip;
    pip.id = QStringLiteral("pip.cache");
    pip.displayName = QStringLiteral("pip-Cache");
    pip.whatIsIt = QStringLiteral("Heruntergeladene Wheels");
    KnowledgeObjectsLoader::setSource([npm, pip] {
        return QtConcurrent::run([npm, pip] { return std::vector<KnowledgeObject>{npm, pip}; });
    });
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    AppState& s = f.make();
    s.setHasCompletedOnboarding(true);
    MainWindow w(s);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 15000));

    ASSERT_TRUE(pressKeyInX(QStringLiteral("F1")));
    LocalHelpView* help = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        help = w.helpSheet() ? w.helpSheet()->findChild<LocalHelpView*>() : nullptr;
        return help && QApplication::activeWindow() == w.helpSheet() && help->hasObjects();
    }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == help->searchField(); }, 5000))
        << "the focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");

    const QString query = QStringLiteral("npm");
    for (qsizetype i = 0; i < query.size(); ++i) {
        ASSERT_TRUE(QProcess::execute(QStringLiteral("xdotool"),
                                      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), query.mid(i, 1)}) == 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return help->searchField()->text() == query.left(i + 1); }, 5000))
            << "the field holds \"" << help->searchField()->text().toStdString() << "\" after " << query.left(i + 1).toStdString();
        ASSERT_EQ(QApplication::focusWidget(), help->searchField()) << "the focus left the field after " << query.left(i + 1).toStdString();
    }
    // "n" alone matches more; "npm" only the npm cache, and no question.
    EXPECT_EQ(help->visibleObjectIDs(), std::vector<QString>{QStringLiteral("npm.cache")});
    EXPECT_TRUE(help->visibleFAQs().empty());
    EXPECT_FALSE(help->showsNoResults());

    ASSERT_TRUE(pressKeyInX(QStringLiteral("Return")));
    QTest::qWait(300);
    EXPECT_TRUE(s.isHelpPresented());
    EXPECT_EQ(s.selectedSection(), AppSection::overview);
    EXPECT_EQ(QApplication::focusWidget(), help->searchField());
    // Escape closes it.
    ASSERT_TRUE(pressKeyInX(QStringLiteral("Escape")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.isHelpPresented(); }, 5000));
    KnowledgeObjectsLoader::setSource({});
}
