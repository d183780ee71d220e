#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "pipeline/ScanCoordinator.h"
#include "ui/design/SharedViews.h"
#include "ui/files/DuplicatesView.h"
#include "ui/files/JunkView.h"
#include "ui/shell/SidebarView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Holds a run right after its first publication while armed, until opened.
struct PublicationGate {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> armed = false;
    bool entered = false;
    bool open = false;

    void pass()
    {
        if (!armed)
            return;
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    bool hasEntered()
    {
        std::lock_guard lock(mutex);
        return entered;
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// The empty states the detail pane shows now.
std::vector<EmptyStateView*> shownEmptyStates(MainWindow& w)
{
    QCoreApplication::processEvents();
    std::vector<EmptyStateView*> out;
    for (EmptyStateView* view : w.detail()->findChildren<EmptyStateView*>())
        if (view->isVisible())
            out.push_back(view);
    return out;
}

} // namespace

// Runs on an X server with a window manager (scripts/with-window-manager). Folder A is scanned
// through; a scan of folder B is cancelled after its first results, before its later phases.
// The user then goes to the junk screen from the sidebar with the keyboard: the junk of the home
// folder found with A is still there, and nothing claims "no junk left". The duplicates screen
// says it did not look in B, rather than showing A's copies or none.
TEST(CancelledScanUnderWindowManager, JunkKeepsWhatItFoundAndDuplicatesSayTheyWereNotCheckedInTheNewFolder)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server with a window manager";
    LanguageScope en("en");
    FixtureHome home;
    // Junk of the home folder, whatever folder is scanned.
    FixtureHome::writeFile(home.home + QStringLiteral("/.npm/_cacache/content-v2/blob"), QByteArray(300'000, 'n'));
    // Two copies in each folder.
    const QString a = home.home + QStringLiteral("/A");
    const QString b = home.home + QStringLiteral("/B");
    for (const QString& folder : {a, b}) {
        const QByteArray content(2 * 1024 * 1024, folder == a ? 'a' : 'b');
        FixtureHome::writeFile(folder + QStringLiteral("/one.bin"), content);
        FixtureHome::writeFile(folder + QStringLiteral("/two.bin"), content);
    }

    auto gate = std::make_shared<PublicationGate>();
    ScannedWindow sw(a, [gate](AppServices& services) {
        services.runScan = [gate](AppState& state, const QUrl& folder, QUuid runID, TaskHandle task, std::function<void()> done) {
            ScanCoordinator::Environment env;
            env.beforePostScanAnalysis = [gate](std::stop_token) { gate->pass(); };
            auto* coordinator = new ScanCoordinator(std::move(env));
            coordinator->run(folder, state, runID, std::move(task), std::move(done));
        };
    });
    ASSERT_TRUE(sw.scanned);
    AppState& s = sw.state();
    ASSERT_FALSE(s.junkCategories().empty()) << "the home folder's junk was found with A";
    ASSERT_EQ(s.duplicateGroups().size(), 1u);

    gate->armed = true;
    s.startScan(QUrl::fromLocalFile(b));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->hasEntered(); }, 60000));
    s.cancelScan();
    gate->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.isScanning(); }, 60000));
    ASSERT_EQ(s.lastScanRoot(), QUrl::fromLocalFile(b));

    MainWindow& w = *sw.window;
    focusSidebar(w);

    openFromSidebar(w, s, AppSection::junk);
    JunkView* junk = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        junk = shownScreen<JunkView>(w);
        return junk && junk->screen().display == JunkModel::Display::list;
    }, 5000));
    EXPECT_FALSE(junk->cleanupButtons().isEmpty()) << "A's junk is offered";
    for (EmptyStateView* empty : shownEmptyStates(w)) {
        EXPECT_NE(empty->titleText(), QStringLiteral("No junk left"));
        EXPECT_FALSE(empty->iconResource().contains(QStringLiteral("check"))) << empty->iconResource().toStdString();
    }

    // Back to the sidebar row the screen was opened from, then on to the duplicates.
    QWidget* junkRow = *std::find_if(w.sidebar()->rows().begin(), w.sidebar()->rows().end(),
                                     [](SidebarRowButton* r) { return r->row().section == AppSection::junk; });
    junkRow->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == junkRow; }, 5000));
    openFromSidebar(w, s, AppSection::duplicates);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownScreen<DuplicatesView>(w) != nullptr; }, 5000));
    const auto empties = shownEmptyStates(w);
    ASSERT_EQ(empties.size(), 1u);
    EXPECT_EQ(empties.front()->titleText(), QStringLiteral("Not checked in this scan"));
    EXPECT_TRUE(empties.front()->subtitleText().contains(b)) << empties.front()->subtitleText().toStdString();
}
