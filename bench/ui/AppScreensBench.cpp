// drovenkel-apps-screens-bench [N]: the privacy report and the update results with N installed
// applications (default 1,000; a third as many launch agents, a tenth as many login items), one
// JSON line: the time from showing the report to its first
// frame with rows, the longest stall of the window's thread during that first showing and during
// a reload after the applications changed, and the update results' rebuild and first frame.

#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "ui/apps/AppPrivacyReportView.h"
#include "ui/apps/AppUpdatesView.h"
#include "scan/ExclusionList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace drovenkel;

namespace {

double msSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

std::vector<AppUsageInfo> apps(int n)
{
    std::vector<AppUsageInfo> out;
    for (int i = 0; i < n; ++i) {
        AppUsageInfo::Init init;
        init.url = QUrl::fromLocalFile(QStringLiteral("/bench/Applications/App%1.app").arg(i));
        init.name = QStringLiteral("App %1").arg(i);
        init.bundleID = QStringLiteral("org.bench.app%1").arg(i);
        init.origin = i % 3 == 0 ? AppOrigin::sparkle : i % 3 == 1 ? AppOrigin::appStore : AppOrigin::direct;
        init.version = QStringLiteral("1.%1").arg(i % 10);
        out.emplace_back(init);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    SettingsStore defaults{QString()};
    AppServices services;
    // The profiles as the analysis gives them, built off the main thread with a little work each.
    services.buildSecurityProfiles = [](const std::vector<AppUsageInfo>& list, bool) {
        AppSecurityProfiles::Report r;
        for (const auto& a : list) {
            std::vector<AppPermissionEntry> perms;
            for (int c = 0; c < int(a.name.size() % 14); ++c)
                perms.push_back({allPrivacyCategories[size_t(c)], AppPermissionStatus::declared});
            r.profiles.emplace_back(a, EvidenceState::unavailable, EvidenceState::unavailable, perms, false);
        }
        QThread::msleep(200); // bundles and databases take time
        return r;
    };
    AppState state(defaults, services);
    state.setLastScanDate(Date::now());
    state.setInstalledApps(apps(n));
    // The services of a well-used machine, already read (the direct build lists them).
    SystemServicesResult serviceList;
    for (int i = 0; i < n / 3; ++i)
        serviceList.launchAgents.emplace_back(QStringLiteral("org.bench.agent%1").arg(i), QStringLiteral("/bench/bin/agent%1").arg(i),
                                              std::vector<QString>{}, i % 2 == 0, i % 3 == 0, false, i % 5 == 0, std::nullopt, false,
                                              QUrl::fromLocalFile(QStringLiteral("/bench/LaunchAgents/agent%1.plist").arg(i)),
                                              LaunchItem::Scope::userLaunchAgent);
    for (int i = 0; i < n / 10; ++i)
        serviceList.loginItems.emplace_back(QStringLiteral("Login %1").arg(i),
                                            QUrl::fromLocalFile(QStringLiteral("/bench/Applications/App%1.app").arg(i)), std::nullopt,
                                            false, LoginItem::Source::legacyPlist, false);
    for (int i = 0; i < n / 50; ++i)
        serviceList.systemExtensions.emplace_back(QStringLiteral("org.bench.ext%1").arg(i), QStringLiteral("Extension %1").arg(i),
                                                  QString(), QUrl::fromLocalFile(QStringLiteral("/bench/Ext%1").arg(i)),
                                                  SystemExtensionItem::Category::other);
    state.setSystemServices(serviceList);

    QElapsedTimer clock;
    clock.start();
    double lastTick = 0, longestStall = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = msSince(clock);
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });

    // Privacy report: shown, profiles computed, rows drawn.
    ReportLoaders loaders;
    loaders.services = [](AppState&) {};
    loaders.runningBundles = [] { return QStringList(); };
    // In a scroll view, as the window shows every screen.
    QScrollArea window;
    window.setWidgetResizable(true);
    auto* report = new AppPrivacyReportView(state, loaders);
    AppPrivacyReportView& privacy = *report;
    window.setWidget(report);
    window.resize(1000, 800);
    QElapsedTimer t;
    t.start();
    lastTick = msSince(clock);
    longestStall = 0;
    ticker.start();
    window.show();
    while (privacy.isLoadingPermissions() && msSince(t) < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    privacy.grab();
    const double privacyMs = msSince(t);
    const double firstShowStall = longestStall;
    // A new scan changes the applications: the profiles are computed again and shown while the
    // screen is up; the window's thread must stay free meanwhile.
    std::vector<AppUsageInfo> changed = state.installedApps();
    changed.pop_back();
    lastTick = msSince(clock);
    longestStall = 0;
    t.restart();
    state.setInstalledApps(changed);
    while ((privacy.profiles().size() != changed.size()) && msSince(t) < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double reloadStall = longestStall;
    ticker.stop();
    QElapsedTimer r;
    r.start();
    privacy.rebuild();
    const double rebuildMs = msSince(r);
    r.restart();
    privacy.grab();
    const double paintMs = msSince(r);


    // Update results: one row per application.
    ExclusionList exclusions(defaults);
    AppUpdatesView updates(state, &exclusions);
    updates.resize(1000, 800);
    updates.show();
    QCoreApplication::processEvents();
    std::vector<AppUpdateEntry> entries;
    for (const auto& a : state.installedApps())
        entries.emplace_back(a, AppUpdateEntry::UpdateStatus::Kind::upToDate, a.version);
    t.restart();
    state.setAppUpdates(entries);
    QCoreApplication::processEvents();
    updates.grab();
    const double updatesMs = msSince(t);

    std::printf("{\"bench\":\"app-screens\",\"apps\":%d,\"privacyListedRows\":%d,\"privacyFirstFrameMs\":%.1f,"
                "\"privacyFirstShowStallMs\":%.1f,\"privacyReloadStallMs\":%.1f,\"privacyRebuildMs\":%.1f,\"privacyFullPaintMs\":%.1f,\"updatesFirstFrameMs\":%.1f}\n",
                n, privacy.listedRowCount(), privacyMs, firstShowStall, reloadStall, rebuildMs, paintMs, updatesMs);
    return 0;
}
