#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "ui/design/BannerStrip.h"
#include "ui/design/Banners.h"
#include "ui/design/FolderChooser.h"
#include "ui/design/UiText.h"
#include "ui/overview/OverviewView.h"
#include "ui/scan/ScanStartView.h"

#include <QApplication>
#include <QTest>
#include <dirent.h>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

constexpr int kFailureSettleMs = 10000;

bool mayListFolder(const QString& path)
{
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (dir)
        ::closedir(dir);
    return dir != nullptr;
}

// Why the scan of `name` failed, as the error says it in `language`: the folder may not be
// read, or it is gone.
QString errorMessage(const char* language, const QString& name, bool gone)
{
    if (QLatin1String(language) == QLatin1String("de"))
        return gone ? QStringLiteral("Der Pfad \"%1\" existiert nicht (mehr).").arg(name)
                    : QStringLiteral("Kein Zugriff auf \"%1\". Bitte überprüfe die Berechtigungen des Ordners und der Ordner darüber.")
                          .arg(name);
    return gone ? QStringLiteral("The path \"%1\" no longer exists.").arg(name)
                : QStringLiteral("No access to \"%1\". Please check the permissions of the folder and the folders above it.").arg(name);
}

// The notice over earlier results: that this run failed, since the results shown are not its own.
QString failureNotice(const char* language, const QString& name, bool gone)
{
    const QString run = QLatin1String(language) == QLatin1String("de")
                            ? QStringLiteral("Die Analyse von \"%1\" ist fehlgeschlagen. ").arg(name)
                            : QStringLiteral("The analysis of \"%1\" failed. ").arg(name);
    return run + errorMessage(language, name, gone);
}

// A folder of mode 000, given back its permissions at the end so that it can be removed.
struct LockedFolder {
    explicit LockedFolder(QString p) : path(std::move(p))
    {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::Permissions());
    }
    ~LockedFolder() { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); }
    QString path;
};

// The folder panel answers with the test's choice while the test runs.
struct ChosenFolder {
    ChosenFolder()
    {
        FolderChooser::setPanel([this](const AppState&, QWidget*) { return std::optional<QUrl>(QUrl::fromLocalFile(path)); });
    }
    ~ChosenFolder() { FolderChooser::setPanel({}); }
    QString path;
};

// Presses the space bar on the control that has the focus and waits until the scan it starts
// has ended, failed or not.
::testing::AssertionResult scanFromTheKeyboard(AppState& s, bool failed)
{
    QWidget* pressed = QApplication::focusWidget();
    bool started = false;
    const auto watch = QObject::connect(&s, &AppState::changed, [&](AppState::Field field) {
        started = started || (field == AppState::Field::activeScanRunID && s.activeScanRunID());
    });
    const bool pressedSpace = pressKeyInX(QStringLiteral("space"));
    const bool ran = pressedSpace && QTest::qWaitFor([&] { return started; }, kFailureSettleMs);
    QObject::disconnect(watch);
    if (!ran)
        return ::testing::AssertionFailure() << "space on " << focusDescription(pressed).toStdString() << " started no scan";
    if (!QTest::qWaitFor([&] { return !s.isScanning(); }, 120000))
        return ::testing::AssertionFailure() << "the scan did not end";
    if ((s.scanPhase().kind() == ScanPhase::Kind::failed) != failed)
        return ::testing::AssertionFailure() << "the scan " << (failed ? "did not fail" : "failed");
    return ::testing::AssertionSuccess();
}

} // namespace

// Runs on an X server with a window manager (scripts/with-window-manager), in a process that may
// not read past permissions (scripts/without-read-override). In German and in English the user
// picks, from the keyboard, a folder they may not read: on the start screen the error's own
// message says which folder and why, in the window's language, with what can be checked on this
// system. After a scan of another folder, the same choice leaves those results on screen, named
// as earlier results, under a notice that says this run of the folder failed and why; a folder
// that is gone is named the same way.
TEST(ScanFailureUnderWindowManager, AFolderThatCannotBeReadIsNamedInTheWindowsLanguageAlsoOverEarlierResults)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    for (const char* language : {"de", "en"}) {
        SCOPED_TRACE(language);
        LanguageScope scope(language);
        FixtureHome home;
        FixtureHome::writeFile(home.home + QStringLiteral("/Fotos/urlaub.jpg"), QByteArray(300'000, 'f'));
        const LockedFolder locked(home.home + QStringLiteral("/Privat"));
        if (mayListFolder(locked.path)) {
            if (!qEnvironmentVariableIsEmpty("DROVENKEL_WITHOUT_READ_OVERRIDE"))
                FAIL() << "a folder of mode 000 can be listed although the power to read past permissions was given up";
            GTEST_SKIP() << "this process reads past permissions; run it through scripts/without-read-override";
        }
        ChosenFolder chosen;

        StandardWindow sw;
        AppState& s = sw.state();
        MainWindow& w = *sw.window;
        w.resize(1100, 700);
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kFailureSettleMs));

        // No results yet: the start screen's button, then the notice in its place.
        chosen.path = locked.path;
        ScanStartView* start = shownScreen<ScanStartView>(w);
        ASSERT_NE(start, nullptr);
        ASSERT_NO_FATAL_FAILURE(pressUntilFocused(w, QStringLiteral("Tab"), [&] { return QApplication::focusWidget() == start->analyzeButton(); }, 40));
        ASSERT_TRUE(scanFromTheKeyboard(s, true));
        ASSERT_TRUE(QTest::qWaitFor([&] { return (start = shownScreen<ScanStartView>(w)) != nullptr; }, kFailureSettleMs));
        // No results to tell apart from this run's: the error's own message, which names the folder.
        EXPECT_EQ(start->errorText(), errorMessage(language, QStringLiteral("Privat"), false));
        EXPECT_TRUE(start->errorNotice()->isVisible());

        // A folder that can be read: its results, and the notice gone with the new start.
        chosen.path = home.home + QStringLiteral("/Fotos");
        ASSERT_NO_FATAL_FAILURE(pressUntilFocused(w, QStringLiteral("Tab"), [&] { return QApplication::focusWidget() == start->analyzeButton(); }, 40));
        ASSERT_TRUE(scanFromTheKeyboard(s, false));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownScreen<OverviewView>(w) != nullptr; }, kFailureSettleMs));
        EXPECT_EQ(w.detail()->failureNotice(), nullptr);
        const Date fotosScanned = *s.lastScanDate();

        // Again, from the sidebar: the results of "Fotos" stay, named as earlier ones, under the notice.
        chosen.path = locked.path;
        QAbstractButton* again = w.sidebar()->scanButton();
        ASSERT_NO_FATAL_FAILURE(pressUntilFocused(w, QStringLiteral("Tab"), [&] { return QApplication::focusWidget() == again; }, 60));
        ASSERT_TRUE(scanFromTheKeyboard(s, true));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.detail()->failureNotice() != nullptr; }, kFailureSettleMs));
        auto* notice = qobject_cast<BannerStrip*>(w.detail()->failureNotice());
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, kFailureSettleMs));
        EXPECT_EQ(notice->text(), failureNotice(language, QStringLiteral("Privat"), false));
        EXPECT_NE(shownScreen<OverviewView>(w), nullptr) << "the results stay on screen";
        EXPECT_EQ(s.lastScanRoot(), QUrl::fromLocalFile(home.home + QStringLiteral("/Fotos")));
        EXPECT_EQ(*s.lastScanDate(), fotosScanned);
        auto* earlier = qobject_cast<CacheResultsBanner*>(w.detail()->banner());
        ASSERT_NE(earlier, nullptr) << "the results are named as earlier ones";
        EXPECT_TRUE(earlier->text().endsWith(UiText::t("cache.banner.hint"))) << earlier->text().toStdString();
        EXPECT_TRUE(w.isAncestorOf(QApplication::focusWidget())) << focusDescription(QApplication::focusWidget()).toStdString();

        // A folder gone before its scan starts is named the same way, and the results still stay.
        chosen.path = home.home + QStringLiteral("/Weg");
        ASSERT_NO_FATAL_FAILURE(pressUntilFocused(w, QStringLiteral("Tab"), [&] { return QApplication::focusWidget() == again; }, 60));
        ASSERT_TRUE(scanFromTheKeyboard(s, true));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            auto* shown = qobject_cast<BannerStrip*>(w.detail()->failureNotice());
            return shown && shown->text() == failureNotice(language, QStringLiteral("Weg"), true);
        }, kFailureSettleMs)) << (w.detail()->failureNotice() ? qobject_cast<BannerStrip*>(w.detail()->failureNotice())->text().toStdString() : "no notice");
        EXPECT_NE(shownScreen<OverviewView>(w), nullptr);
    }
}
