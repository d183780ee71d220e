/*
 * Checks that update requests leave the machine only with the user's consent, and that a cancel
 * stops them. The real update check runs against a local fake server, whose request counter is the
 * evidence. Consent comes in two forms: a stored acknowledgement, which holds in the direct build,
 * and a confirmation passed with a single check, which holds in both builds.
 */
#include "analysis/apps/AppUpdatesScanner.h"
#include "analysis/apps/FakeHttpServer.h"
#include "state/AppStateTestSupport.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The state over the real update check, pointed at a server on this machine.
void wireTo(StateFixture& f, const FakeHttpServer& server, bool directBuild)
{
    // Must run before make(), like the other changes to the services. The port is copied into the
    // callback, so the callback keeps no reference to the server.
    f.services.isDirectBuild = directBuild;
    f.services.checkUpdates = [port = server.port()](const std::vector<AppUsageInfo>& apps, const QSet<QString>& bundles,
                                                      const QSet<AppInstallationID>& skip, const TaskHandle& task) {
        AppUpdatesScanner::Environment env;
        env.lookupScheme = QStringLiteral("http");
        env.lookupHost = QStringLiteral("127.0.0.1");
        env.lookupPort = port;
        // The fake server speaks plain HTTP, so the check needs this permission, which is limited
        // to the loopback address.
        env.allowPlainHttpToLoopback = true;
        QSet<QString> ids;
        for (const auto& id : skip)
            ids.insert(id.rawValue);
        return AppUpdatesScanner(env).checkUpdates(apps, bundles, ids, task.stopToken());
    };
}

// A store app with a bundle id and version 1.0; the server's answer of 2.0 therefore makes an
// update available.
AppUsageInfo storeApp()
{
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(QStringLiteral("/Applications/Tool.app"));
    init.name = QStringLiteral("Tool");
    init.bundleID = QStringLiteral("com.example.tool");
    init.version = QStringLiteral("1.0");
    init.origin = AppOrigin::appStore;
    return AppUsageInfo(init);
}

} // namespace

TEST(AppStateUpdateConsent, NoRequestLeavesWithoutTheUsersAgreement)
{
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct build" : "store build");
        // Server and state are new for each build, so the request counts start at 0 both times.
        FakeHttpServer server;
        server.answer = [](const QUrl&) {
            return FakeHttpServer::Answer{200, R"({"resultCount":1,"results":[{"version":"2.0"}]})"};
        };
        StateFixture f;
        wireTo(f, server, direct);
        AppState& s = f.make();
        const AppUsageInfo app = storeApp();
        const QSet<AppInstallationID> selected{app.id};

        // Not agreed: nothing starts, nothing is sent.
        EXPECT_FALSE(s.isUpdatePrivacyAcknowledged());
        s.startAppUpdateCheck({app}, selected, {}, {});
        EXPECT_FALSE(s.isCheckingUpdates());
        // Background work is allowed to finish before counting; a request sent late would
        // otherwise go unnoticed.
        ASSERT_TRUE(settle());
        EXPECT_EQ(server.requests(), 0);
        EXPECT_TRUE(s.appUpdates().empty());

        // Agreed once: the direct build remembers it, the store build asks every time.
        s.acknowledgeUpdatePrivacy();
        EXPECT_EQ(s.isUpdatePrivacyAcknowledged(), direct);
        // The store build writes no true value here, and a missing key reads as false.
        EXPECT_EQ(f.defaults->boolValue(QStringLiteral("drovenkel.updatePrivacyAcknowledged")).value_or(false), direct);
        s.startAppUpdateCheck({app}, selected, {}, {});
        ASSERT_TRUE(waitUntil([&] { return !s.isCheckingUpdates(); }));
        // In the store build the acknowledgement did not last, so this check sends nothing and the
        // wait before it has nothing to wait for.
        EXPECT_EQ(server.requests(), direct ? 1 : 0);

        // A confirmation for this very check is enough in both builds.
        s.startAppUpdateCheck({app}, selected, {}, {}, true);
        ASSERT_TRUE(waitUntil([&] { return !s.isCheckingUpdates(); }));
        // The counter runs on from the previous check: 1 + 1 = 2 in the direct build, 0 + 1 = 1 in
        // the store build.
        EXPECT_EQ(server.requests(), direct ? 2 : 1);
        ASSERT_EQ(s.appUpdates().size(), 1u);
        EXPECT_EQ(s.appUpdates()[0].status.kind(), AppUpdateEntry::UpdateStatus::Kind::updateAvailable);
    }
}

TEST(AppStateUpdateConsent, CancelReachesTheRequestsInFlight)
{
    FakeHttpServer server;
    server.answer = [](const QUrl&) { return FakeHttpServer::Answer{200, {}, 0, true}; };
    StateFixture f;
    wireTo(f, server, true);
    AppState& s = f.make();
    const AppUsageInfo app = storeApp();
    s.startAppUpdateCheck({app}, {app.id}, {}, {}, true);
    // The cancel must meet a request that has already reached the server; cancelling earlier would
    // only show that a check can be stopped before it sends.
    ASSERT_TRUE(waitUntil([&] { return server.requests() == 1; }));
    s.cancelAppUpdateCheck();
    // The flag falls inside the cancel call, before the background work has ended.
    EXPECT_FALSE(s.isCheckingUpdates());
    // The check ends at once instead of waiting for the request's own time-out.
    ASSERT_TRUE(settle(3000));
}
