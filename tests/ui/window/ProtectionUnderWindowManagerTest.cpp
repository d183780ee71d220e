#include "FileRowKeys.h"
#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "scan/ExclusionList.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/files/LargeFilesView.h"
#include "ui/settings/ExclusionListView.h"
#include "ui/settings/SettingsRows.h"
#include "ui/settings/SettingsView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Tab, key by key through the X server, until `reached` holds; the focus moves with each key
// and stays in the window.
void protectionTabUntil(MainWindow& w, const std::function<bool(QWidget*)>& reached, const char* what)
{
    QWidget* before = QApplication::focusWidget();
    for (int i = 1; !reached(QApplication::focusWidget()); ++i) {
        ASSERT_LE(i, 60) << what << " is reached with Tab";
        ASSERT_TRUE(pressKeyInX(QStringLiteral("Tab")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget() != before; }, 5000))
            << "Tab " << i << " moves the focus from " << focusDescription(before).toStdString();
        before = QApplication::focusWidget();
        ASSERT_EQ(before->window(), &w) << focusDescription(before).toStdString();
    }
}

} // namespace

// Runs on an X server with a window manager (scripts/with-window-manager). After a scan the
// user protects a folder from the settings with the keyboard, typing its path, and goes back to
// the large files: the file in that folder shows "Protected" where its Trash button was, Tab
// passes from its path chips straight out of the list and Delete asks nothing, while the file in
// a folder whose name begins the same way keeps its button. No new scan is needed.
TEST(ProtectionUnderWindowManager, AFolderJustProtectedTakesTheTrashButtonsOfItsFilesAway)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    LanguageScope en("en");
    FixtureHome home;
    const QString folder = home.home + QStringLiteral("/Projects/Trip");
    FixtureHome::writeFile(folder + QStringLiteral("/film.mkv"), QByteArray(3 * 1024 * 1024, 'f'));
    FixtureHome::writeFile(home.home + QStringLiteral("/Projects/Trip 2/clip.mkv"), QByteArray(2 * 1024 * 1024, 'c'));
    FixtureHome::writeFile(home.home + QStringLiteral("/Documents/notes.txt"), QByteArray(64 * 1024, 'n'));
    ScannedWindow sw(home.home);
    ASSERT_TRUE(sw.scanned);
    AppState& s = sw.state();
    MainWindow& w = *sw.window;

    LargeFilesView* view = nullptr;
    openLargeFilesFromSidebar(w, s, view);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const int film = largestRowNamed(*view, QStringLiteral("film.mkv"));
    const int clip = largestRowNamed(*view, QStringLiteral("clip.mkv"));
    ASSERT_GE(film, 0);
    ASSERT_GE(clip, 0);
    FileNodeRow* rows = view->largestList()->rowDelegate();
    ASSERT_FALSE(rows->notOffered(view->largestModel()->nodes()[size_t(film)]));

    // The settings from the sidebar, Tab to the protected list, its field, the path typed and Return.
    focusSidebar(w);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    openFromSidebar(w, s, AppSection::settings);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    SettingsView* settings = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (settings = shownScreen<SettingsView>(w)) != nullptr; }, 5000));
    settings->selectCategory(SettingsCategory::privacy);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings->navRows().isEmpty() && settings->navRows().front()->isVisible(); }, 5000));
    SettingsNavRow* protectedList = settings->navRows().front();
    protectionTabUntil(w, [&](QWidget* f) { return f == protectedList; }, "the protected list's row");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(pressKeyInX(QStringLiteral("Return")));
    ExclusionListView* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = shownScreen<ExclusionListView>(w)) != nullptr; }, 5000));
    protectionTabUntil(w, [&](QWidget* f) { return f == editor->pathField(); }, "the path field");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), folder}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->pathField()->text() == folder; }, 5000)) << editor->pathField()->text().toStdString();
    ASSERT_EQ(QApplication::focusWidget(), editor->pathField());
    ASSERT_TRUE(pressKeyInX(QStringLiteral("Return")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->shownPaths().contains(folder); }, 5000));

    // Back, twice, to the large files as they were shown.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(pressKeyInX(QStringLiteral("ctrl+bracketleft")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.selectedSection() == AppSection::largeFiles; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (view = shownScreen<LargeFilesView>(w)) && view->largestList(); }, 5000));
    rows = view->largestList()->rowDelegate();
    EXPECT_EQ(rows->notOffered(view->largestModel()->nodes()[size_t(film)]), CleanupActionModel::NotOffered::protectedFolder);
    EXPECT_FALSE(rows->notOffered(view->largestModel()->nodes()[size_t(clip)]));

    // The keyboard comes back to the screen; Tab on to the list, down to the film's row, whose
    // keys reach its two path chips and then leave the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() && view->isAncestorOf(QApplication::focusWidget()); }, 5000))
        << focusDescription(QApplication::focusWidget()).toStdString();
    ASSERT_TRUE(settle());
    FileNodeListView* list = view->largestList();
    protectionTabUntil(w, [&](QWidget* f) { return f == list; }, "the largest files");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    arrowToRow(list, film);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Back with Shift+Tab to the row, Delete there asks nothing.
    int asked = 0;
    CleanupActionButton::setConfirmer([&](const QString&, const QString&, QWidget*) { return ++asked, true; });
    tabPastRowWithoutTrashButtonAndPressDelete(w, list, film);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/film.mkv")));
    CleanupActionButton::setConfirmer({});
    ExclusionList::shared().removePath(folder);
}
