#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "state/ScanCacheRestorer.h"
#include "ui/browser/BrowserView.h"
#include "ui/design/UiText.h"
#include "ui/shell/SidebarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

constexpr int kBrowserRefusalWaitMs = 20000;
const QString kChromeID = QStringLiteral("com.google.Chrome");

// Answers the confirmation from the keyboard: the dialog runs a loop of its own, so its keys are
// typed from a timer inside that loop. Tab until the proceed button has the focus, then Space.
struct BrowserRefusalConfirmByKeys {
    QTimer driver;
    int keys = 0;
    bool confirmed = false;
    BrowserRefusalConfirmByKeys()
    {
        driver.setInterval(250);
        QObject::connect(&driver, &QTimer::timeout, [this] {
            if (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                return;
            auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            const bool onProceed = button && button->text() == UiText::t("browser.confirm.proceed");
            pressKeyInX(onProceed ? QStringLiteral("space") : QStringLiteral("Tab"));
            confirmed = onProceed;
            if (onProceed || ++keys > 6)
                driver.stop();
        });
        driver.start();
    }
};

// Chrome's card on screen; a body replaced but not yet deleted does not count.
QWidget* browserRefusalChromeCard(BrowserView* view)
{
    for (QWidget* card : view->findChildren<QWidget*>(QStringLiteral("card:") + kChromeID))
        if (card->isVisible())
            return card;
    return nullptr;
}

// The browser screen reached from the sidebar; Tab, key by key, to the clean button of Chrome's
// cookies; Space and the confirmation by keys. Ends once the clean-up's outcome is shown or
// Chrome's card is gone.
void browserRefusalCleanCookiesByKeys(MainWindow& w, AppState& s)
{
    focusSidebar(w);
    if (::testing::Test::HasFatalFailure())
        return;
    openFromSidebar(w, s, AppSection::browser);
    if (::testing::Test::HasFatalFailure())
        return;
    BrowserView* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        view = shownScreen<BrowserView>(w);
        return view && view->cleanButton(kChromeID, QStringLiteral("cookies"));
    }, 5000));

    QWidget* before = QApplication::focusWidget();
    for (int i = 1; QApplication::focusWidget() != view->cleanButton(kChromeID, QStringLiteral("cookies")); ++i) {
        ASSERT_LE(i, 40) << "the cookies' clean button is reached with Tab";
        ASSERT_TRUE(pressKeyInX(QStringLiteral("Tab")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget() != before; }, 5000))
            << "Tab " << i << " moves the focus from " << focusDescription(before).toStdString();
        before = QApplication::focusWidget();
        ASSERT_EQ(before->window(), &w) << focusDescription(before).toStdString();
    }

    BrowserRefusalConfirmByKeys confirm;
    ASSERT_TRUE(pressKeyInX(QStringLiteral("space")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirm.confirmed; }, kBrowserRefusalWaitMs)) << "the dialog is answered by keys";
    ASSERT_TRUE(QTest::qWaitFor([&] {
        view = shownScreen<BrowserView>(w);
        return view && !view->isRowWorking(kChromeID, QStringLiteral("cookies"))
            && (view->cleanupReport(kChromeID, QStringLiteral("cookies"))
                || !browserRefusalChromeCard(view));
    }, kBrowserRefusalWaitMs));
    ASSERT_TRUE(settle());
}

// What the screen shows after the refusal: the reason the cookies stayed, above the screen's
// state. Chrome's card went with the rescan (a link counts nothing, and nothing else of Chrome
// is there), and the keyboard went from its row to the outcome, not off the screen.
void browserRefusalExpectOutcomeAndReason(MainWindow& w, const QString& reason)
{
    auto* view = shownScreen<BrowserView>(w);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->content(), BrowserScreenModel::Content::noResults);
    EXPECT_EQ(browserRefusalChromeCard(view), nullptr);
    QWidget* report = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        report = view->cleanupReport(kChromeID, QStringLiteral("cookies"));
        return report && report->isVisible();
    }, 5000)) << "the outcome is shown";
    ASSERT_NE(report, nullptr);
    const auto text = [&](const char* name) {
        auto* label = report->findChild<QLabel*>(QString::fromLatin1(name));
        return label && label->isVisible() ? label->text() : QString();
    };
    EXPECT_EQ(text("title"), QStringLiteral("Google Chrome – ") + UiText::t("browser.cleanup.cookies"));
    EXPECT_EQ(text("summary"), UiText::t("browser.clean.failed"));
    EXPECT_EQ(text("reasons"), reason);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, report) << "the focus is on " << focusDescription(focus).toStdString();
    EXPECT_FALSE(qobject_cast<QToolBar*>(focus->parentWidget()));
}

// The cookies file of the scan is now a link to a file elsewhere, with the same content.
void browserRefusalTurnCookiesIntoALink(const QString& home)
{
    const QString cookies = home + QStringLiteral("/.config/google-chrome/Default/Cookies");
    const QString elsewhere = home + QStringLiteral("/elsewhere/Cookies");
    QDir().mkpath(QFileInfo(elsewhere).absolutePath());
    ASSERT_TRUE(QFile::rename(cookies, elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, cookies));
}

// A home whose only browser data is one profile's cookies file, with the configuration and
// caches folders inside it as by default.
struct BrowserRefusalHome {
    FixtureHome fixture;
    BrowserRefusalHome()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(fixture.home + QStringLiteral("/.config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(fixture.home + QStringLiteral("/.cache")));
        FixtureHome::writeFile(fixture.home + QStringLiteral("/.config/google-chrome/Default/Cookies"), QByteArray(64 * 1024, 'c'));
        FixtureHome::writeFile(fixture.home + QStringLiteral("/Documents/notes.txt"), QByteArray(16 * 1024, 'n'));
    }
    QString cookies() const { return fixture.home + QStringLiteral("/.config/google-chrome/Default/Cookies"); }
    QStringList trashed() const
    {
        return QDir(fixture.data + QStringLiteral("/Trash/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

// That home scanned by a window of 1100 × 700 in English, its browsers never running.
struct BrowserRefusalScanned {
    LanguageScope en{"en"};
    BrowserRefusalHome home;
    ScannedWindow sw{home.fixture.home, [](AppServices& services) {
                         services.isBrowserRunning = [](const BrowserEntry&) { return false; };
                     }};
    BrowserRefusalScanned()
    {
        if (sw.window)
            sw.window->resize(1100, 700);
    }
};

} // namespace

// Runs on an X server with a window manager (scripts/with-window-manager). After the scan
// Chrome's cookies file became a link; the user reaches the browser screen from the sidebar and
// cleans the cookies with the keyboard. The move is refused; the rescan no longer lists Chrome,
// and the screen says why the cookies stayed.
TEST(BrowserRefusalUnderWindowManager, ARefusedCleanUpAfterAScanSaysWhyWhenTheCardGoes)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    BrowserRefusalScanned scanned;
    ASSERT_TRUE(scanned.sw.scanned);
    MainWindow& w = *scanned.sw.window;
    browserRefusalTurnCookiesIntoALink(scanned.home.fixture.home);

    browserRefusalCleanCookiesByKeys(w, scanned.sw.state());
    if (HasFatalFailure())
        return;
    browserRefusalExpectOutcomeAndReason(w, QStringLiteral("Cookies: Symbolic link"));
    EXPECT_TRUE(QFileInfo(scanned.home.cookies()).isSymLink());
    EXPECT_TRUE(scanned.home.trashed().isEmpty());
}

// The same after a restart, cleaning from the saved results, in German.
TEST(BrowserRefusalUnderWindowManager, ARefusedCleanUpFromSavedResultsSaysWhyWhenTheCardGoes)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    LanguageScope de("de");
    BrowserRefusalHome home;
    {
        ScannedWindow first(home.fixture.home);
        ASSERT_TRUE(first.scanned);
        ASSERT_TRUE(settle());
        first.window->close();
    }
    browserRefusalTurnCookiesIntoALink(home.fixture.home);

    // Started again over what the first run left, as the program starts.
    StateFixture again;
    again.services = standardAppServices();
    again.services.isBrowserRunning = [](const BrowserEntry&) { return false; };
    AppState& s = again.make();
    s.setHasCompletedOnboarding(true);
    bool restored = false;
    s.loadPersistedData([&] { restoreScanCacheAtStartup(s, [&] { restored = true; }); });
    ASSERT_TRUE(waitUntil([&] { return restored; }, 60000));
    ASSERT_TRUE(s.cacheDate().has_value());
    ASSERT_EQ(s.browserEntries().size(), 1u);
    ASSERT_TRUE(s.browserEntries()[0].cleanupCategories.at(0).fromSavedResults);
    MainWindow w(s);
    w.resize(960, 640);
    w.show();

    browserRefusalCleanCookiesByKeys(w, s);
    if (HasFatalFailure())
        return;
    browserRefusalExpectOutcomeAndReason(w, QStringLiteral("Cookies: Symbolischer Link"));
    EXPECT_TRUE(QFileInfo(home.cookies()).isSymLink());
    EXPECT_TRUE(home.trashed().isEmpty());
}

// Everything moved: the card goes with the rescan, no word of success stands in its place, and
// the keyboard stays on the screen.
TEST(BrowserRefusalUnderWindowManager, ACleanUpThatMovesEverythingSaysNothingAndKeepsTheKeyboard)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    BrowserRefusalScanned scanned;
    ASSERT_TRUE(scanned.sw.scanned);
    MainWindow& w = *scanned.sw.window;

    browserRefusalCleanCookiesByKeys(w, scanned.sw.state());
    if (HasFatalFailure())
        return;
    EXPECT_EQ(scanned.home.trashed(), QStringList{QStringLiteral("Cookies")});
    auto* view = shownScreen<BrowserView>(w);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->content(), BrowserScreenModel::Content::noResults);
    EXPECT_EQ(view->cleanupReport(kChromeID, QStringLiteral("cookies")), nullptr);
    EXPECT_TRUE(scanned.sw.state().browserCleanupResults().empty());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(view->isAncestorOf(focus)) << "the focus is on " << focusDescription(focus).toStdString();
}
