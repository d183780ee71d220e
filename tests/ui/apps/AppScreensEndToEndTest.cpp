/*
 * Runs the chain from scan to screens as one scenario: bundles and leftover data are written to a
 * temporary home, a real window scans it, and the test walks from dashboard to remnants to updates
 * and back. Each step changes the shared application state, and the next screen is checked against
 * that change, so the steps cannot be reordered. Work started by a click finishes later, which is
 * why results are polled with waitUntil. The update service is replaced by the real scanner with
 * settings that let it reach a local HTTP server.
 */
#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "analysis/apps/AppUpdatesScanner.h"
#include "analysis/apps/FakeHttpServer.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/apps/AppRemnantsView.h"
#include "ui/apps/AppUpdatesView.h"
#include "ui/apps/AppsDashboardView.h"
#include "ui/design/StatCard.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;


// The app screens in the real window over a fixture home: two installed bundles and the data
// of a removed application; the remnants go to the Trash, and the update check asks first and
// then finds an update in a feed served on this machine.
TEST(AppScreensEndToEnd, RemnantsToTheTrashAndAnUpdateFromALocalFeed)
{
    FixtureHome fixture;
    const QString& home = fixture.home;

    FakeHttpServer feed;
    // One path serves a feed and any other gets a 404, so an update can be found only when the
    // address from Alpha's bundle was used unchanged.
    feed.answer = [](const QUrl& url) -> FakeHttpServer::Answer {
        if (url.path() != QStringLiteral("/alpha/appcast.xml"))
            return {404, {}, 0, false, "text/plain"};
        return {200,
                "<?xml version=\"1.0\"?><rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
                "<item><title>2.0</title><enclosure url=\"https://alpha.example.org/Alpha-2.0.zip\" sparkle:version=\"2.0\"/></item>"
                "</channel></rss>",
                0, false, "application/xml"};
    };
    // The server must exist before this bundle is written, because its base address goes into the
    // bundle's SUFeedURL. Both bundles must be on disk before ScannedWindow scans the home.
    FixtureHome::writeBundle(home + QStringLiteral("/Applications/Alpha.app"), "com.alpha.app", "Alpha",
                "<key>SUFeedURL</key><string>" + feed.base().toUtf8() + "/alpha/appcast.xml</string>");
    FixtureHome::writeBundle(home + QStringLiteral("/Applications/Beta.app"), "org.beta.viewer", "Beta");
    // This identifier matches neither bundle, so the scan reports its data as a remnant. The path
    // is kept to check later that it has left the Library.
    const QString support = fixture.writeLibraryData(QStringLiteral("com.removedvendor.tool")).support;

    // Set before the window is built, as the expected texts below are English.
    LanguageScope en("en");
    ScannedWindow run(home, [](AppServices& services) {
        services.checkUpdates = [](const std::vector<AppUsageInfo>& apps, const QSet<QString>& excludedBundleIDs,
                                     const QSet<AppInstallationID>& skip, const TaskHandle& task) {
            AppUpdatesScanner::Environment env;
            env.allowPlainHttpToLoopback = true; // the feed is served on this machine
            // Ten seconds for a request stays well under the sixty seconds the test waits for the
            // whole check.
            env.requestTimeout = std::chrono::milliseconds(10000);
            QSet<QString> skipped;
            // The service receives typed installation ids, while the scanner takes plain strings.
            for (const auto& id : skip)
                skipped.insert(id.rawValue);
            return AppUpdatesScanner(env).checkUpdates(apps, excludedBundleIDs, skipped, task.stopToken());
        };
    });
    ASSERT_TRUE(run.scanned);
    AppState& s = run.state();
    MainWindow& w = *run.window;
    ASSERT_TRUE(s.hasScanResult());
    ASSERT_EQ(s.installedApps().size(), 2u);
    // Asserted rather than expected, since front() on an empty list is undefined.
    ASSERT_EQ(s.appRemnants().size(), 1u);
    EXPECT_EQ(s.appRemnants().front().bundleID(), QStringLiteral("com.removedvendor.tool"));

    // The dashboard counts the two applications and the removed one's remnants.
    s.navigate(NavigationTarget::fromSection(AppSection::appsDashboard), NavigationSource::sidebar);
    auto* dashboard = shownScreen<AppsDashboardView>(w);
    ASSERT_NE(dashboard, nullptr);
    ASSERT_NE(dashboard->card(QStringLiteral("apps.dashboard.total")), nullptr);
    EXPECT_EQ(dashboard->card(QStringLiteral("apps.dashboard.total"))->valueText(), QStringLiteral("2"));
    EXPECT_EQ(dashboard->card(QStringLiteral("apps.dashboard.remnants"))->valueText(), QStringLiteral("1"));
    EXPECT_EQ(dashboard->card(QStringLiteral("apps.dashboard.updates"))->detailText(), QStringLiteral("Not checked yet"));

    // The remnants screen moves the removed application's data to the Trash.
    s.navigate(NavigationTarget::fromSection(AppSection::appRemnants), NavigationSource::sidebar);
    auto* remnants = shownScreen<AppRemnantsView>(w);
    ASSERT_NE(remnants, nullptr);
    ASSERT_EQ(remnants->cleanupButtons().size(), 1);
    // Answers yes in place of a dialog. The hook is cleared right after the click, so the question
    // has to be asked while click() is still running.
    CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    remnants->cleanupButtons().front()->button()->click();
    CleanupActionButton::setConfirmer({});
    // The move ends after click() has returned. Looking at the disk before the state has dropped
    // the remnant could be too early.
    ASSERT_TRUE(waitUntil([&] { return s.appRemnants().empty(); }));
    EXPECT_FALSE(QFileInfo::exists(support));
    EXPECT_TRUE(QFileInfo::exists(fixture.trashed(QStringLiteral("com.removedvendor.tool"))));
    // The screen follows the state with a delay of its own, so it gets a separate wait.
    ASSERT_TRUE(waitUntil([&] { return remnants->screen().state == AppRemnantsModel::State::noneFound; }));

    // The update screen asks before it sends anything, then lists the feed's newer version.
    s.navigate(NavigationTarget::fromSection(AppSection::updates), NavigationSource::sidebar);
    auto* updates = shownScreen<AppUpdatesView>(w);
    ASSERT_NE(updates, nullptr);
    ASSERT_NE(updates->checkButton(), nullptr);
    int asked = 0;
    AppUpdatesView::setConsentAsker([&](const QString&, const QString&, QWidget*) {
        ++asked;
        // Checked inside the question itself: a request sent earlier would already be counted
        // here.
        EXPECT_EQ(feed.requests(), 0) << "nothing is sent before the agreement";
        return true;
    });
    updates->checkButton()->click();
    AppUpdatesView::setConsentAsker({});
    EXPECT_EQ(asked, 1);
    // Not checking is also true before a check has begun, so the wait asks for results as well.
    ASSERT_TRUE(waitUntil([&] { return !s.isCheckingUpdates() && !s.appUpdates().empty(); }, 60000));
    // Without this flag the loop would pass silently if no entry were named Alpha.
    bool found = false;
    for (const auto& e : s.appUpdates())
        if (e.app.name == QStringLiteral("Alpha")) {
            EXPECT_EQ(e.status.kind(), AppUpdateEntry::UpdateStatus::Kind::updateAvailable) << e.status.message().toStdString();
            EXPECT_EQ(e.latestVersion, QStringLiteral("2.0"));
            found = true;
        }
    EXPECT_TRUE(found);
    // A lower bound, as the number of fetches for one check is not part of the contract.
    EXPECT_GE(feed.requests(), 1);
    // The screen is looked up again at every poll, and the null test comes first because another
    // view may be showing.
    ASSERT_TRUE(waitUntil([&] { return shownScreen<AppUpdatesView>(w) && shownScreen<AppUpdatesView>(w)->bannerText().contains(QStringLiteral("1")); }));

    // Back on the dashboard the update is counted.
    s.navigate(NavigationTarget::fromSection(AppSection::appsDashboard), NavigationSource::sidebar);
    ASSERT_TRUE(waitUntil([&] {
        auto* d = shownScreen<AppsDashboardView>(w);
        return d && d->card(QStringLiteral("apps.dashboard.updates")) && d->card(QStringLiteral("apps.dashboard.updates"))->valueText() == QStringLiteral("1");
    }));
    // The card read 1 at the start; the move to the Trash has brought it to 0.
    EXPECT_EQ(shownScreen<AppsDashboardView>(w)->card(QStringLiteral("apps.dashboard.remnants"))->valueText(), QStringLiteral("0"));
}
