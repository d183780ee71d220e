#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "ui/browser/BrowserView.h"
#include "ui/shell/SidebarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

constexpr int kHomesWaitMs = 20000;
const QString kHomesChrome = QStringLiteral("com.google.Chrome");

// Whether /home and /var/home are this run's own (scripts/with-private-homes), so that homes
// can be made there.
bool homesArePrivate()
{
    return qEnvironmentVariable("DROVENKEL_PRIVATE_HOMES") == QLatin1String("1")
        && QFileInfo(QStringLiteral("/var/home")).isWritable();
}

// A user's home made in `parent` (/home or /var/home), named as HOME names it: by its own path,
// or through `link`, a link to `parent` elsewhere. HOME and the XDG folders point into it, as a
// desktop sets them; its only browser is Chrome, with one profile and that profile's HTTP cache.
class PlacedHome {
public:
    PlacedHome(const QString& parent, bool throughLink) : m_dir(parent + QStringLiteral("/anna-XXXXXX"))
    {
        EXPECT_TRUE(m_dir.isValid()) << parent.toStdString();
        home = m_dir.path();
        if (throughLink) {
            EXPECT_TRUE(m_link.isValid());
            EXPECT_TRUE(QFile::link(parent, m_link.filePath(QStringLiteral("home"))));
            home = m_link.filePath(QStringLiteral("home/")) + QFileInfo(m_dir.path()).fileName();
        }
        set("HOME", home);
        set("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
        set("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
        set("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
        FixtureHome::writeFile(home + QStringLiteral("/.config/google-chrome/Default/Preferences"), "{}");
        FixtureHome::writeFile(cache() + QStringLiteral("/Cache_Data/f_000001"), QByteArray(900 * 1024, 'c'));
        FixtureHome::writeFile(home + QStringLiteral("/Documents/notes.txt"), QByteArray(16 * 1024, 'n'));
    }

    QString cache() const { return home + QStringLiteral("/.cache/google-chrome/Default/Cache"); }
    QStringList trashed() const
    {
        return QDir(home + QStringLiteral("/.local/share/Trash/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QString home;

private:
    static void set(const char* name, const QString& value) { qputenv(name, QFile::encodeName(value)); }

    QTemporaryDir m_dir;
    QTemporaryDir m_link;
};

// The home scanned in a window in English; the browser screen reached from the sidebar, the
// keyboard on the clean button of Chrome's HTTP cache, Space, the removal confirmed. Ends once
// the cache is gone or the row has finished working with it still there.
void cleanChromeCacheFromTheBrowserScreen(const PlacedHome& placed)
{
    LanguageScope en("en");
    ScannedWindow sw(placed.home, [](AppServices& services) { services.isBrowserRunning = [](const BrowserEntry&) { return false; }; });
    ASSERT_TRUE(sw.scanned);
    MainWindow& w = *sw.window;
    w.resize(1100, 700);
    focusSidebar(w);
    if (::testing::Test::HasFatalFailure())
        return;
    openFromSidebar(w, sw.state(), AppSection::browser);
    if (::testing::Test::HasFatalFailure())
        return;
    BrowserView* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        view = shownScreen<BrowserView>(w);
        return view && view->cleanButton(kHomesChrome, QStringLiteral("httpCache"));
    }, 5000)) << "the browser screen offers Chrome's HTTP cache";
    pressUntilFocused(w, QStringLiteral("Tab"), [&] {
        return QApplication::focusWidget() == view->cleanButton(kHomesChrome, QStringLiteral("httpCache"));
    }, 40);
    if (::testing::Test::HasFatalFailure())
        return;

    int asked = 0;
    BrowserView::setConfirmer([&](const QString&, const QString&, QWidget*) { return ++asked, true; });
    ASSERT_TRUE(pressKeyInX(QStringLiteral("space")));
    const bool ended = QTest::qWaitFor([&] {
        view = shownScreen<BrowserView>(w);
        return !QFileInfo::exists(placed.cache())
            || (asked > 0 && view && !view->isRowWorking(kHomesChrome, QStringLiteral("httpCache"))
                && view->cleanupReport(kHomesChrome, QStringLiteral("httpCache")));
    }, kHomesWaitMs);
    BrowserView::setConfirmer({});
    ASSERT_TRUE(ended) << "the clean-up ends";
    ASSERT_TRUE(settle());
    EXPECT_EQ(asked, 1);

    // The cache went to the home's Trash, and nothing on the screen says that anything stayed.
    EXPECT_FALSE(QFileInfo::exists(placed.cache()));
    EXPECT_EQ(placed.trashed(), QStringList{QStringLiteral("Cache")});
    EXPECT_TRUE(QFileInfo::exists(placed.home + QStringLiteral("/Documents/notes.txt")));
    view = shownScreen<BrowserView>(w);
    ASSERT_NE(view, nullptr);
    QWidget* report = view->cleanupReport(kHomesChrome, QStringLiteral("httpCache"));
    const auto* reasons = report ? report->findChild<QLabel*>(QStringLiteral("reasons")) : nullptr;
    EXPECT_FALSE(reasons && reasons->isVisible()) << "the screen says: " << reasons->text().toStdString();
    EXPECT_TRUE(sw.state().browserCleanupResults().empty());
}

} // namespace

// Runs on an X server with a window manager (scripts/with-window-manager), with /home and /var
// of its own (scripts/with-private-homes). A home under /home: Chrome's cache goes to the Trash
// from the browser screen.
TEST(HomesUnderWindowManager, AHomeUnderHomeCleansUpItsBrowserCache)
{
    if (!underWindowManager() || !homesArePrivate())
        GTEST_SKIP() << "needs an X server with a window manager and homes of its own";
    PlacedHome placed(QStringLiteral("/home"), false);
    cleanChromeCacheFromTheBrowserScreen(placed);
}

// The home of an image-based desktop, /var/home/<user>, cleans up as one under /home does.
TEST(HomesUnderWindowManager, AHomeUnderVarHomeCleansUpAsOneUnderHomeDoes)
{
    if (!underWindowManager() || !homesArePrivate())
        GTEST_SKIP() << "needs an X server with a window manager and homes of its own";
    PlacedHome placed(QStringLiteral("/var/home"), false);
    cleanChromeCacheFromTheBrowserScreen(placed);
}

// The same home named through a link to /var/home, as HOME names it where /home is that link.
TEST(HomesUnderWindowManager, AHomeReachedThroughALinkToVarHomeCleansUpAsWell)
{
    if (!underWindowManager() || !homesArePrivate())
        GTEST_SKIP() << "needs an X server with a window manager and homes of its own";
    PlacedHome placed(QStringLiteral("/var/home"), true);
    cleanChromeCacheFromTheBrowserScreen(placed);
}
