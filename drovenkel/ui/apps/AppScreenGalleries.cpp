/*
 * Fills an `AppState` with invented applications, packages, remnants, updates and services, and
 * registers the app screens as sections and as named pictures. A picture entry pairs a function
 * that prepares the state with either a section to navigate to or a factory that builds the widget
 * itself. The privacy and security pictures use a factory, because they need loaders that answer
 * from the fixture. The order of the installed applications ties the parts together: the update
 * entries and the security report both pick applications by index.
 */
#include "ui/apps/AppScreenGalleries.h"

#include "core/HomebrewPackage.h"
#include "state/AppState.h"
#include "ui/apps/AppPrivacyReportView.h"
#include "ui/apps/AppRemnantsView.h"
#include "ui/apps/AppUpdatesView.h"
#include "ui/apps/AppsDashboardView.h"
#include "ui/apps/SecurityReportView.h"
#include "ui/design/Design.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/registry/Fixtures.h"
#include "ui/registry/ScreenshotCommon.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace drovenkel::AppScreens {

namespace {

// A fixed moment, unlike the last uses in `app()`, which move with the clock.
const Date kAppsScanDate = Date::fromSecondsSince1970(1'765'500'000);
using ScreenshotCommon::MB;
using ScreenshotCommon::kHome;

// The bundle path follows from the name: "Notizen" becomes Applications/Notizen.app below `kHome`,
// the same path that the running bundles and the login item spell out. With `daysAgo` at 2 the
// last use is 172800 seconds before now; without a value the date stays unset.
AppUsageInfo app(const QString& name, const QString& bundleID, AppOrigin origin, qint64 size, std::optional<double> daysAgo,
                 const QString& version)
{
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(kHome + QStringLiteral("/Applications/") + name + QStringLiteral(".app"));
    init.name = name;
    init.bundleID = bundleID;
    init.origin = origin;
    init.size = size;
    init.version = version;
    // Last uses count back from today, so the dashboard's "long unused" stays as pictured.
    if (daysAgo)
        init.lastUsedDate = Date::fromSecondsSince1970(Date::now().secondsSince1970() - *daysAgo * 86400);
    return AppUsageInfo(init);
}

FSNodePtr node(const QString& relative, bool dir, qint64 size)
{
    const QString path = kHome + QStringLiteral("/Library/") + relative;
    // The node's name is the last part of the path, so `relative` must not end in a slash, which
    // would leave the name empty.
    return FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), dir, size, std::nullopt, std::nullopt);
}

// Gives one profile per installed application, chosen by position. The first has confirmed
// evidence and one permission of each status, the second a long permission list and helpers, the
// fourth a single declared permission. The others keep the defaults: evidence unavailable and no
// permissions. Fewer applications simply give fewer profiles.
AppSecurityProfiles::Report fixtureReport(const AppState& state)
{
    AppSecurityProfiles::Report r;
    const auto& apps = state.installedApps();
    using C = AppPrivacyCategory;
    using S = AppPermissionStatus;
    for (size_t i = 0; i < apps.size(); ++i) {
        std::vector<AppPermissionEntry> perms;
        EvidenceState signature = EvidenceState::unavailable;
        EvidenceState sandbox = EvidenceState::unavailable;
        bool helpers = false;
        if (i == 0) {
            signature = sandbox = EvidenceState::confirmed;
            perms = {{C::camera, S::granted}, {C::microphone, S::denied}, {C::photos, S::declared}};
        } else if (i == 1) {
            signature = EvidenceState::notConfirmed;
            sandbox = EvidenceState::notConfirmed;
            helpers = true;
            int n = 0;
            // Takes the first twelve categories at most. `n` is already incremented when the
            // status is chosen, so the first category is tested with 1 and is declared, while the
            // third, sixth, ninth and twelfth are granted.
            for (const auto c : allPrivacyCategories)
                if (n++ < 12)
                    perms.push_back({c, n % 3 == 0 ? S::granted : S::declared});
        } else if (i == 3) {
            perms = {{C::fileAccess, S::declared}};
        }
        r.profiles.emplace_back(apps[i], signature, sandbox, perms, helpers);
    }
    r.permissionsStatus = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.permissionsUnknowable"));
    r.codeSigningStatus = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.codeSigningUncheckable"));
    return r;
}

// Answers without any real search. `profiles` calls `done` before it returns, so the report is
// there at once. `services` does nothing, because `fixtureApps()` has already put the services
// into the state.
ReportLoaders fixtureLoaders()
{
    ReportLoaders loaders;
    loaders.profiles = [](AppState& state, ReportLoaders::ProfilesDone done) { done(fixtureReport(state)); };
    loaders.services = [](AppState&) {};
    loaders.runningBundles = [] { return QStringList{kHome + QStringLiteral("/Applications/Notizen.app")}; };
    return loaders;
}

// The screen as the detail pane shows it: 24 points around it, scrolling.
class Pane : public QScrollArea {
public:
    // `screen` may come without a parent: the layout hands it to `framed`, which the scroll area
    // owns through `setWidget()`.
    Pane(QWidget* screen, QWidget* parent, bool atEnd = false) : QScrollArea(parent), m_atEnd(atEnd)
    {
        auto* framed = new QWidget;
        auto* frame = new QVBoxLayout(framed);
        frame->setContentsMargins(24, 24, 24, 24);
        frame->addWidget(screen);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setWidget(framed);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        // The base class has to handle the new size first. `adjustSize()` then gives the content
        // its size at once, so that the scroll bar's maximum is that of the whole screen and not
        // of an earlier layout. It is repeated at each resize, as the maximum changes with the
        // height.
        if (m_atEnd) {
            widget()->adjustSize();
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        }
    }
    void paintEvent(QPaintEvent* event) override
    {
        // A scroll area's paint events belong to its viewport, so the painter has to open on the
        // viewport and not on `this`.
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), Design::color(DKColorRole::content));
        QScrollArea::paintEvent(event);
    }

private:
    bool m_atEnd;
};

} // namespace

// The installed applications must be set before the updates, which are built from the list read
// back from the state.
void fixtureApps(AppState& state)
{
    state.setLastScanDate(kAppsScanDate);
    state.setLastScanRoot(QUrl::fromLocalFile(kHome));
    state.setScanPhase(ScanPhase::Kind::complete);
    // The disk the scan measured, as every scan does: the header shows what it holds.
    state.setTotalDiskCapacity(512110190592);
    state.setAvailableDiskSpace(187300000000);
    // Keep the order and at least five entries: the updates below use indices 0 to 4, and
    // `fixtureReport()` gives its special cases to 0, 1 and 3. The origins all differ, and
    // Kartenspiel has no last use.
    state.setInstalledApps({
        app(QStringLiteral("Notizen"), QStringLiteral("org.example.notes"), AppOrigin::appStore, 84 * MB, 2, QStringLiteral("4.2")),
        app(QStringLiteral("Bildwerk"), QStringLiteral("net.bildwerk.studio"), AppOrigin::sparkle, 912 * MB, 240, QStringLiteral("2.9.1")),
        app(QStringLiteral("Terminalo"), QStringLiteral("dev.terminalo.app"), AppOrigin::homebrew, 156 * MB, 12, QStringLiteral("1.18")),
        app(QStringLiteral("Kartenspiel"), QStringLiteral("com.kartenspiel.game"), AppOrigin::unknown, 1310 * MB, std::nullopt,
            QStringLiteral("0.9")),
        app(QStringLiteral("Tonspur"), QStringLiteral("io.tonspur.editor"), AppOrigin::direct, 402 * MB, 31, QStringLiteral("7.0.3")),
    });
    HomebrewPackage wget;
    wget.name = QStringLiteral("wget");
    wget.version = QStringLiteral("1.24.5");
    wget.sizeBytes = 4 * MB;
    // The cask repeats the version and size of the installed Terminalo, whose origin is Homebrew,
    // so both lists describe the same application.
    HomebrewPackage term;
    term.name = QStringLiteral("terminalo");
    term.version = QStringLiteral("1.18");
    term.type = HomebrewPackageType::cask;
    term.sizeBytes = 156 * MB;
    state.setHomebrewPackages({wget, term});
    // `make()` can return no remnant, and such a one is left out. Neither bundle id is among the
    // installed applications above.
    std::vector<AppRemnant> remnants;
    if (auto r = AppRemnant::make(QUuid::createUuid(), QStringLiteral("Old Mail Helper"), QStringLiteral("com.oldmail.helper"),
                                  {node(QStringLiteral("Application Support/com.oldmail.helper"), true, 1048576),
                                   node(QStringLiteral("Preferences/com.oldmail.helper.plist"), false, 4096)},
                                  TrustLevel::review))
        remnants.push_back(*r);
    // The very long log path gives the remnants screen a row that has to be elided.
    if (auto r = AppRemnant::make(QUuid::createUuid(), QStringLiteral("Pixel Tool"), QStringLiteral("org.pixeltool.PixelTool"),
                                  {node(QStringLiteral("Caches/org.pixeltool.PixelTool"), true, 212 * MB),
                                   node(QStringLiteral("Saved Application State/org.pixeltool.PixelTool.savedState"), true, 96000),
                                   node(QStringLiteral("Logs/org.pixeltool.PixelTool/very/deep/folder/structure/that/goes/on/diagnostics-2026-12-01.log"),
                                        false, 18000)},
                                  TrustLevel::review))
        remnants.push_back(*r);
    state.setAppRemnants(remnants);

    const auto& apps = state.installedApps();
    using K = AppUpdateEntry::UpdateStatus::Kind;
    // Covers four outcomes: up to date, an update with a download address, an unknown source
    // (twice) and a failed check with its error key.
    state.setAppUpdates({AppUpdateEntry(apps[0], K::upToDate, QStringLiteral("4.2")),
                         AppUpdateEntry(apps[1], K::updateAvailable, QStringLiteral("3.0"),
                                        QUrl(QStringLiteral("https://bildwerk.example.net/download/3.0"))),
                         AppUpdateEntry(apps[2], K::unknownSource), AppUpdateEntry(apps[3], K::unknownSource),
                         AppUpdateEntry(apps[4], AppUpdateEntry::UpdateStatus::failed(QStringLiteral("updates.error.timeout")))});

    SystemServicesResult services;
    const auto plist = [](const QString& name) { return QUrl::fromLocalFile(kHome + QStringLiteral("/Library/LaunchAgents/") + name); };
    // The labels refer to the data above: the first extends the bundle id of Notizen, the second
    // that of the removed Old Mail Helper, and the third shares its beginning with Bildwerk's. The
    // daemon names its own system path, as `plist` only builds paths in the user's LaunchAgents
    // folder.
    services.launchAgents = {
        LaunchItem(QStringLiteral("org.example.notes.sync"), kHome + QStringLiteral("/Applications/Notizen.app/Contents/MacOS/sync"), {},
                   true, false, false, false, 3600, false, plist(QStringLiteral("org.example.notes.sync.plist")),
                   LaunchItem::Scope::userLaunchAgent),
        LaunchItem(QStringLiteral("com.oldmail.helper.daemon"), QStringLiteral("/Library/PrivilegedHelperTools/com.oldmail.helper"), {},
                   true, true, false, true, std::nullopt, true, QUrl::fromLocalFile(QStringLiteral("/Library/LaunchDaemons/com.oldmail.helper.plist")),
                   LaunchItem::Scope::systemLaunchDaemon),
        LaunchItem(QStringLiteral("net.bildwerk.updater"), std::nullopt, {}, false, false, true, true, 86400, false,
                   plist(QStringLiteral("net.bildwerk.updater.plist")), LaunchItem::Scope::bundledAgent)};
    // The second item has neither a URL nor a parent name, so the list also shows an entry that
    // leads to no application.
    services.loginItems = {
        LoginItem(QStringLiteral("Notizen"), QUrl::fromLocalFile(kHome + QStringLiteral("/Applications/Notizen.app")),
                  QStringLiteral("Notizen"), false, LoginItem::Source::smAppService, false),
        LoginItem(QStringLiteral("Old Mail Helper"), std::nullopt, std::nullopt, true, LoginItem::Source::legacyPlist, true)};
    services.systemExtensions = {SystemExtensionItem(QStringLiteral("io.tonspur.editor.audiodriver"), QStringLiteral("Tonspur"),
                                                     QStringLiteral("TEAM1234"), QUrl(), SystemExtensionItem::Category::driverKit)};
    state.setSystemServices(services);
}

// Factories pass on the parent they are given and run only when a screen is wanted; registering
// builds no widget.
void registerScreens()
{
    using namespace ScreenRegistry;
    registerSection(AppSection::appsDashboard, [](AppState& s, QWidget* p) -> QWidget* { return new AppsDashboardView(s, p); });
    // The empty loaders are what separates the section from its picture, which passes
    // `fixtureLoaders()` instead.
    registerSection(AppSection::appsPrivacy, [](AppState& s, QWidget* p) -> QWidget* { return new AppPrivacyReportView(s, {}, p); });
    registerSection(AppSection::securityReport, [](AppState& s, QWidget* p) -> QWidget* { return new SecurityReportView(s, {}, p); });
    registerSection(AppSection::appRemnants, [](AppState& s, QWidget* p) -> QWidget* { return new AppRemnantsView(s, p); });
    registerSection(AppSection::updates, [](AppState& s, QWidget* p) -> QWidget* { return new AppUpdatesView(s, nullptr, p); });

    registerScreenshot({QStringLiteral("apps-dashboard"), fixtureApps, NavigationTarget::fromSection(AppSection::appsDashboard), {}});
    // The same section with a state prepared by `Fixtures::fresh` in place of the fixture
    // applications.
    registerScreenshot({QStringLiteral("apps-dashboard-noscan"), Fixtures::fresh, NavigationTarget::fromSection(AppSection::appsDashboard), {}});
    registerScreenshot({QStringLiteral("apps-remnants"), fixtureApps, NavigationTarget::fromSection(AppSection::appRemnants), {}});
    registerScreenshot({QStringLiteral("apps-updates"), fixtureApps, NavigationTarget::fromSection(AppSection::updates), {}});
    registerScreenshot({QStringLiteral("apps-privacy"), fixtureApps, std::nullopt, [](AppState& s, QWidget* p) -> QWidget* {
                            return new Pane(new AppPrivacyReportView(s, fixtureLoaders()), p);
                        }});
    // The same view as in the previous picture, but scrolled to its end, so that the lower part is
    // shown too.
    registerScreenshot({QStringLiteral("apps-privacy-services"), fixtureApps, std::nullopt, [](AppState& s, QWidget* p) -> QWidget* {
                            return new Pane(new AppPrivacyReportView(s, fixtureLoaders()), p, true);
                        }});
    registerScreenshot({QStringLiteral("apps-security"), fixtureApps, std::nullopt, [](AppState& s, QWidget* p) -> QWidget* {
                            return new Pane(new SecurityReportView(s, fixtureLoaders()), p);
                        }});
}

} // namespace drovenkel::AppScreens
