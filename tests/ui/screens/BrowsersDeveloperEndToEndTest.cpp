#include "UiTestSupport.h"
#include "analysis/cleanup/BrowserScanner.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/browser/BrowserView.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/developer/DeveloperFileList.h"
#include "ui/developer/DeveloperView.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

void writeSizedBrowserFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(static_cast<int>(size), 'x'));
}

// A fixture home with its own program folders, so the Trash and the settings stay inside.
struct BrowserFixtureHome {
    QTemporaryDir dir;
    QString home;
    QByteArray saved[4];
    static constexpr const char* vars[4] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"};

    BrowserFixtureHome()
    {
        home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        const QString paths[4] = {home, dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("cache")),
                                  dir.filePath(QStringLiteral("config"))};
        for (int i = 0; i < 4; ++i) {
            saved[i] = qgetenv(vars[i]);
            qputenv(vars[i], QFile::encodeName(paths[i]));
        }
    }
    ~BrowserFixtureHome()
    {
        for (int i = 0; i < 4; ++i)
            qputenv(vars[i], saved[i]);
    }
    QString at(const QString& relative) const { return home + QLatin1Char('/') + relative; }
    // The names in the Trash, each as often as it was moved there.
    QStringList trashed() const
    {
        QStringList names = QDir(dir.filePath(QStringLiteral("data/Trash/files"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        names.sort();
        return names;
    }
};

template <typename View>
View* screen(MainWindow& w)
{
    QCoreApplication::processEvents();
    return w.detail()->findChild<View*>();
}

} // namespace

// A batch removal on the developer screen of a scanned fixture home: exactly the confirmed
// folders go to the Trash, none of them twice although a ticked file lies inside a ticked
// folder, and the screen shows what is left without a new scan.
TEST(EndToEnd, DeveloperBatchMovesExactlyTheConfirmedFolders)
{
    BrowserFixtureHome fx;
    ASSERT_TRUE(fx.dir.isValid());
    writeSizedBrowserFile(fx.at(QStringLiteral(".npm/_cacache/content-v2/sha512/aa/blob1")), 200'000);
    writeSizedBrowserFile(fx.at(QStringLiteral(".npm/_cacache/content-v2/sha512/bb/blob2")), 300'000);
    writeSizedBrowserFile(fx.at(QStringLiteral(".gradle/caches/transforms-3/t1/out.bin")), 250'000);
    writeSizedBrowserFile(fx.at(QStringLiteral(".gradle/caches/transforms-3/t2/out.bin")), 150'000);
    writeSizedBrowserFile(fx.at(QStringLiteral(".gradle/caches/modules-2/files/lib.jar")), 120'000);
    writeSizedBrowserFile(fx.at(QStringLiteral("Projekte/site/package.json")), 100);
    writeSizedBrowserFile(fx.at(QStringLiteral("Projekte/site/node_modules/pkg/index.js")), 80'000);

    LanguageScope de("de");
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.services = standardAppServices();
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    AppState& s = f.make();
    MainWindow w(s);
    w.show();
    s.startScan(QUrl::fromLocalFile(fx.home));
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
    ASSERT_TRUE(s.hasScanResult());

    s.navigate(NavigationTarget::fromSection(AppSection::developer), NavigationSource::sidebar);
    auto* view = screen<DeveloperView>(w);
    ASSERT_NE(view, nullptr);
    const QString npm = QStringLiteral("npm.npm.cache");
    const QString gradle = QStringLiteral("gradle.gradle.cache");
    ASSERT_NE(view->categoryTick(npm), nullptr);
    ASSERT_NE(view->categoryTick(gradle), nullptr);

    // The npm cache as a whole and a file inside it; in Gradle's cache a folder and a file inside it.
    const auto url = [&](const QString& relative) { return QUrl::fromLocalFile(fx.at(relative)); };
    view->categoryTick(npm)->click();
    view->rebuild();
    // A click on a file's tick box in its category's list.
    const auto tick = [&](const QString& key, const QString& relative) {
        DeveloperFileList* list = view->fileList(key);
        ASSERT_NE(list, nullptr);
        const int row = list->rowOf(url(relative));
        ASSERT_GE(row, 0) << relative.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->partRect(row, DeveloperFileList::Part::tick).center());
        view->rebuild();
    };
    view->expandButton(npm)->click();
    view->rebuild();
    tick(npm, QStringLiteral(".npm/_cacache/content-v2/sha512/aa/blob1"));
    view->expandButton(gradle)->click();
    view->rebuild();
    tick(gradle, QStringLiteral(".gradle/caches/transforms-3"));
    tick(gradle, QStringLiteral(".gradle/caches/transforms-3/t1/out.bin"));
    ASSERT_NE(view->batchButton(), nullptr);
    ASSERT_EQ(view->batchButton()->items().size(), 2u);

    QString question;
    CleanupActionButton::setConfirmer([&](const QString& title, const QString&, QWidget*) {
        question = title;
        return true;
    });
    view->batchButton()->press();
    CleanupActionButton::setConfirmer({});
    EXPECT_FALSE(question.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return fx.trashed().size() >= 2 && s.cleanupPathsInProgress().isEmpty(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(fx.trashed(), (QStringList{QStringLiteral("_cacache"), QStringLiteral("transforms-3")}));
    EXPECT_FALSE(QFileInfo::exists(fx.at(QStringLiteral(".npm/_cacache"))));
    EXPECT_TRUE(QFileInfo::exists(fx.at(QStringLiteral(".gradle/caches/modules-2/files/lib.jar"))));
    EXPECT_TRUE(QFileInfo::exists(fx.at(QStringLiteral("Projekte/site/node_modules/pkg/index.js"))));

    // The protocol has one entry for the batch; the screen shows what is left.
    ASSERT_FALSE(s.cleanupHistory().empty());
    EXPECT_EQ(s.cleanupHistory().front().sourceID, QStringLiteral("developer-batch"));
    EXPECT_EQ(s.cleanupHistory().front().itemCount, 2);
    view = screen<DeveloperView>(w);
    ASSERT_NE(view, nullptr);
    view->rebuild();
    EXPECT_FALSE(view->lastOutcomeText().isEmpty());
    EXPECT_EQ(view->categoryRemoveButton(npm), nullptr); // nothing left to remove
    ASSERT_NE(view->fileList(gradle), nullptr);
    EXPECT_EQ(view->fileList(gradle)->rowOf(url(QStringLiteral(".gradle/caches/transforms-3/t2/out.bin"))), -1);
    EXPECT_GE(view->fileList(gradle)->rowOf(url(QStringLiteral(".gradle/caches/modules-2/files/lib.jar"))), 0);
    // The ticks outlive the batch: the bar stays with nothing left to remove until it is cleared.
    ASSERT_NE(view->selectionBar(), nullptr);
    EXPECT_TRUE(view->batchButton()->items().empty());
    view->clearSelectionButton()->click();
    view->rebuild();
    EXPECT_EQ(view->selectionBar(), nullptr);
}

// A browser's cache category is cleaned from the browser screen while the browser runs; its
// cookies are refused at confirmation and stay where they are. Chrome's places on a Mac, and
// here (profile in the configuration folder, caches in the caches folder).
class BrowserEndToEnd : public ::testing::TestWithParam<bool> {};

TEST_P(BrowserEndToEnd, BrowserCacheIsCleanedWhileARunningBrowserKeepsItsCookies)
{
    BrowserFixtureHome fx;
    ASSERT_TRUE(fx.dir.isValid());
    const bool here = GetParam();
    // The configuration and caches folders inside the home, as they are by default.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME"), savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(fx.at(QStringLiteral(".config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(fx.at(QStringLiteral(".cache"))));
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_CONFIG_HOME", savedConfig);
        qputenv("XDG_CACHE_HOME", savedCache);
    });
    const QString profile = here ? QStringLiteral(".config/google-chrome/Default/")
                                 : QStringLiteral("Library/Application Support/Google/Chrome/Default/");
    const QString caches = here ? QStringLiteral(".cache/google-chrome/Default/") : profile;
    writeSizedBrowserFile(fx.at(caches + QStringLiteral("Cache/Cache_Data/f1")), 40'000);
    writeSizedBrowserFile(fx.at(caches + QStringLiteral("Code Cache/js/f")), 9'000);
    writeSizedBrowserFile(fx.at(profile + QStringLiteral("Cookies")), 4'096);

    LanguageScope de("de");
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.services = standardAppServices();
    // The stand-in of a running Chrome, asked when a removal is confirmed: Chrome's program here.
    f.services.isBrowserRunning = [](const BrowserEntry& e) {
        for (const auto& row : BrowserScanner::browserTable())
            if (row.bundleID == e.bundleID)
                return BrowserScanner::isProgramOf(row, QStringLiteral("/opt/google/chrome/chrome"));
        return false;
    };
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    AppState& s = f.make();
    MainWindow w(s);
    w.show();
    s.startScan(QUrl::fromLocalFile(fx.home));
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
    ASSERT_TRUE(s.hasScanResult());
    ASSERT_FALSE(s.browserEntries().empty());
    QString chromeID;
    for (const auto& e : s.browserEntries())
        if (e.name == QLatin1String("Google Chrome"))
            chromeID = e.bundleID;
    ASSERT_FALSE(chromeID.isEmpty());

    s.navigate(NavigationTarget::fromSection(AppSection::browser), NavigationSource::dashboard);
    auto* view = screen<BrowserView>(w);
    ASSERT_NE(view, nullptr);
    view->rebuild();
    ASSERT_NE(view->cleanButton(chromeID, QStringLiteral("httpCache")), nullptr);
    ASSERT_NE(view->cleanButton(chromeID, QStringLiteral("cookies")), nullptr);

    // Once the screen knows Chrome runs, the cookies row says why it is held and offers no move.
    BrowserView::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    ASSERT_TRUE(waitUntil([&] { return view->rowHeld(chromeID, QStringLiteral("cookies")) != nullptr; }));
    EXPECT_TRUE(view->rowHeld(chromeID, QStringLiteral("cookies"))->text().contains(QStringLiteral("Google Chrome")));
    ASSERT_NE(view->cleanButton(chromeID, QStringLiteral("cookies")), nullptr);
    EXPECT_FALSE(view->cleanButton(chromeID, QStringLiteral("cookies"))->isEnabled());
    view->cleanButton(chromeID, QStringLiteral("cookies"))->click();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(view->isRowWorking(chromeID, QStringLiteral("cookies")));
    EXPECT_TRUE(QFileInfo::exists(fx.at(profile + QStringLiteral("Cookies"))));
    EXPECT_TRUE(fx.trashed().isEmpty());

    view->cleanButton(chromeID, QStringLiteral("httpCache"))->click();
    BrowserView::setConfirmer({});
    ASSERT_TRUE(waitUntil([&] { return !view->isRowWorking(chromeID, QStringLiteral("httpCache")); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(fx.trashed(), QStringList{QStringLiteral("Cache")});
    EXPECT_FALSE(QFileInfo::exists(fx.at(caches + QStringLiteral("Cache"))));
    EXPECT_TRUE(QFileInfo::exists(fx.at(caches + QStringLiteral("Code Cache"))));
    EXPECT_TRUE(QFileInfo::exists(fx.at(profile + QStringLiteral("Cookies"))));
    // The new scan no longer finds a cache; the cookies are still offered.
    view->rebuild();
    EXPECT_EQ(view->cleanButton(chromeID, QStringLiteral("httpCache")), nullptr);
    EXPECT_NE(view->cleanButton(chromeID, QStringLiteral("cookies")), nullptr);
    ASSERT_FALSE(s.cleanupHistory().empty());
    EXPECT_EQ(s.cleanupHistory().front().sourceID, QStringLiteral("browser.") + chromeID + QStringLiteral(".httpCache"));
}

INSTANTIATE_TEST_SUITE_P(MacAndHere, BrowserEndToEnd, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Here" : "Mac"; });
