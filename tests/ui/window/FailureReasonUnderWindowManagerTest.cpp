#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/Typography.h"
#include "ui/files/LargeFilesView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

} // namespace

// Runs on an X server with a window manager (scripts/with-window-manager). A large file is
// removed behind the window's back; the user moves its row to the Trash from the keyboard. The
// row says why it stayed, in the engine's words and in full, in both languages.
TEST(FailureReasonUnderWindowManager, ARowWhoseFileIsGoneSaysWhyInFull)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server with a window manager";
    const struct {
        const char* language;
        QString reason;
    } cases[] = {
        {"en", QStringLiteral("The path \"debian.iso\" no longer exists.")},
        {"de", QStringLiteral("Der Pfad \"debian.iso\" existiert nicht (mehr).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageScope language(c.language);
        FixtureHome home;
        const QString iso = home.home + QStringLiteral("/Downloads/debian.iso");
        FixtureHome::writeFile(iso, QByteArray(3 * 1024 * 1024, 'i'));
        FixtureHome::writeFile(home.home + QStringLiteral("/Documents/notes.txt"), QByteArray(64 * 1024, 'n'));
        ScannedWindow sw(home.home);
        ASSERT_TRUE(sw.scanned);
        MainWindow& w = *sw.window;
        w.resize(960, 640);
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        sw.state().navigate(NavigationTarget::fromSection(AppSection::largeFiles), NavigationSource::sidebar);
        LargeFilesView* view = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (view = shownScreen<LargeFilesView>(w)) && view->largestModel(); }, 5000));
        FileNodeListView* list = view->largestList();
        const auto& nodes = view->largestModel()->nodes();
        const auto at = std::find_if(nodes.begin(), nodes.end(), [](const FSNodePtr& n) { return n->name() == QStringLiteral("debian.iso"); });
        ASSERT_NE(at, nodes.end());
        const FSNodePtr node = *at;
        const QModelIndex index = view->largestModel()->index(static_cast<int>(at - nodes.begin()), 0);

        ASSERT_TRUE(QFile::remove(iso));
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(index);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == list; }, 5000));
        CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
        ASSERT_TRUE(pressKeyInX(QStringLiteral("Delete")));
        const bool told = QTest::qWaitFor([&] { return list->rowDelegate()->outcomeText(node->id()).has_value(); }, 20000);
        CleanupActionButton::setConfirmer({});
        ASSERT_TRUE(told);
        EXPECT_EQ(QApplication::focusWidget(), list);

        // What the row draws: the reason whole, with room for all of it.
        const FileNodeRow::Geometry g = list->rowDelegate()->geometry(list->visualRect(index), index);
        EXPECT_EQ(g.outcomeText, c.reason);
        EXPECT_GE(g.outcome.width(), QFontMetrics(Typography::brandBody(11)).horizontalAdvance(c.reason));
        EXPECT_TRUE(list->viewport()->rect().contains(g.outcome.toAlignedRect())) << "the reason lies inside the list";
    }
}
