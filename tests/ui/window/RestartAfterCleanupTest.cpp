#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "state/ScanCacheRestorer.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/files/LargeFilesView.h"
#include "ui/components/FileNodeRow.h"
#include "ui/overview/OverviewModel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The names in the largest-files list as the screen shows them.
QStringList largestNames(const LargeFilesView& view)
{
    QStringList names;
    if (view.largestModel())
        for (const auto& n : view.largestModel()->nodes())
            names << n->name();
    return names;
}

// What the overview's figures say: the disk and every key figure but the recommendations, which
// a clean-up leaves as the scan made them and a restart computes again from the sources.
QStringList overviewLines(const AppState& state)
{
    const auto d = OverviewModel::make(state);
    QStringList out;
    if (d.storage)
        out << QStringLiteral("free %1").arg(d.storage->availableBytes);
    for (const auto& c : d.cards)
        if (c.labelKey != QLatin1String("overview.summary.recommendations"))
            out << c.labelKey + QStringLiteral(": ") + c.value + QStringLiteral(" / ") + c.detail.value_or(QString());
    return out;
}

} // namespace

// Runs on an X server with a window manager (scripts/with-window-manager). A user moves a file
// to the Trash from the large-files list with the keyboard, quits and starts the program
// again: the restored results do not offer the file again, and the overview shows the figures
// it showed before the program quit.
TEST(RestartUnderWindowManager, AFileMovedToTheTrashIsNotOfferedAgainAfterARestart)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server with a window manager";
    LanguageScope en("en");
    FixtureHome home;
    const QString iso = home.home + QStringLiteral("/Downloads/debian.iso");
    FixtureHome::writeFile(iso, QByteArray(3 * 1024 * 1024, 'i'));
    FixtureHome::writeFile(home.home + QStringLiteral("/Videos/film.mkv"), QByteArray(2 * 1024 * 1024, 'f'));
    FixtureHome::writeFile(home.home + QStringLiteral("/Documents/notes.txt"), QByteArray(64 * 1024, 'n'));

    QStringList shownBeforeQuit;
    QStringList overviewBeforeQuit;
    {
        ScannedWindow live(home.home);
        ASSERT_TRUE(live.scanned);
        AppState& s = live.state();
        MainWindow& w = *live.window;
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        s.navigate(NavigationTarget::fromSection(AppSection::largeFiles), NavigationSource::sidebar);
        LargeFilesView* view = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (view = shownScreen<LargeFilesView>(w)) && view->largestList(); }, 5000));
        ASSERT_TRUE(largestNames(*view).contains(QStringLiteral("debian.iso"))) << largestNames(*view).join(QLatin1Char(',')).toStdString();

        // Down the list key by key to the file, the focus staying in the list; Delete moves it.
        FileNodeListView* list = view->largestList();
        list->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == list; }, 5000));
        list->setCurrentIndex(view->largestModel()->index(0, 0));
        const int row = int(largestNames(*view).indexOf(QStringLiteral("debian.iso")));
        for (int i = 0; i < row; ++i) {
            ASSERT_TRUE(pressKeyInX(QStringLiteral("Down")));
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->currentIndex().row() == i + 1; }, 5000));
            ASSERT_EQ(QApplication::focusWidget(), list);
        }
        int asked = 0;
        CleanupActionButton::setConfirmer([&](const QString&, const QString&, QWidget*) { return ++asked, true; });
        ASSERT_TRUE(pressKeyInX(QStringLiteral("Delete")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(iso) && !largestNames(*view).contains(QStringLiteral("debian.iso")); }, 20000));
        CleanupActionButton::setConfirmer({});
        EXPECT_EQ(asked, 1);
        ASSERT_TRUE(settle());
        shownBeforeQuit = largestNames(*view);
        overviewBeforeQuit = overviewLines(s);
        w.close();
    }

    // Started again over what the first run left, as the program starts.
    StateFixture again;
    again.services = standardAppServices();
    AppState& s = again.make();
    s.setHasCompletedOnboarding(true);
    bool restored = false;
    s.loadPersistedData([&] { restoreScanCacheAtStartup(s, [&] { restored = true; }); });
    ASSERT_TRUE(waitUntil([&] { return restored; }, 60000));
    ASSERT_TRUE(s.cacheDate().has_value());
    MainWindow w(s);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(overviewLines(s), overviewBeforeQuit);
    s.navigate(NavigationTarget::fromSection(AppSection::largeFiles), NavigationSource::sidebar);
    LargeFilesView* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (view = shownScreen<LargeFilesView>(w)) && view->largestList(); }, 5000));
    EXPECT_FALSE(largestNames(*view).contains(QStringLiteral("debian.iso")));
    EXPECT_TRUE(largestNames(*view).contains(QStringLiteral("film.mkv")));
    EXPECT_EQ(largestNames(*view), shownBeforeQuit);
}
