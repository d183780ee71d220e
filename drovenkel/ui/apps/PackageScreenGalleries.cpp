/*
 * Registers the installed-apps and package-manager screens together with their screenshots, and
 * supplies the invented data these show. Each screenshot entry pairs a function that fills the
 * AppState with either a navigation target or a builder; a builder is used where rows must be open
 * or a sheet must stand on its own. The package fixtures all start from the same app fixture and
 * differ only in the package list and the status. The screens and sheets are the real ones, so a
 * change to them shows in the pictures.
 */
#include "ui/apps/PackageScreenGalleries.h"

#include "state/AppState.h"
#include "ui/apps/AppDeinstallSheet.h"
#include "ui/apps/AppScreenGalleries.h"
#include "ui/apps/InstalledAppList.h"
#include "ui/apps/InstalledAppsView.h"
#include "ui/apps/HomebrewDeinstallSheet.h"
#include "ui/apps/PackageList.h"
#include "ui/apps/PackageManagerView.h"
#include "ui/design/Design.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/registry/Fixtures.h"
#include "ui/registry/ScreenshotCommon.h"
#include "ui/registry/ScreenshotPane.h"

#include <QDir>
#include <QGridLayout>

namespace drovenkel::PackageScreens {

namespace {

using ScreenshotCommon::MB;

// A sheet as it appears over the window, centred on the content colour.
QWidget* stage(QWidget* sheet, QWidget* parent)
{
    auto* host = new QWidget(parent);
    // A plain child widget paints no background by itself; without this the palette colour set
    // below would not appear.
    host->setAutoFillBackground(true);
    QPalette p = host->palette();
    p.setColor(QPalette::Window, Design::color(DKColorRole::content));
    host->setPalette(p);
    auto* grid = new QGridLayout(host);
    sheet->setParent(host);
    // Makes the sheet an ordinary child that the grid can centre. With a window type it would open
    // as a window of its own, outside the host.
    sheet->setWindowFlags(Qt::Widget);
    grid->addWidget(sheet, 0, 0, Qt::AlignCenter);
    return host;
}

AppUsageInfo sheetApp()
{
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Applications/Bildwerk.app"));
    init.name = QStringLiteral("Bildwerk");
    // sheetFootprint spells this identifier and the name above in its paths, so the three have to
    // change together.
    init.bundleID = QStringLiteral("net.bildwerk.studio");
    init.origin = AppOrigin::sparkle;
    init.size = 912 * MB;
    return AppUsageInfo(init);
}

std::vector<AppDataLocation> sheetFootprint()
{
    const QString lib = QDir::homePath() + QStringLiteral("/Library/");
    const auto loc = [&](const QString& rel, qint64 size, AppDataAssociationQuality q) {
        AppDataLocation l;
        l.id = rel;
        // The first path part names the category: "Caches/net.bildwerk.studio" gives
        // "Library/Caches". The whole relative path serves as the id, so no two entries may share
        // one.
        l.libraryCategory = QStringLiteral("Library/") + rel.section(QLatin1Char('/'), 0, 0);
        l.path = QUrl::fromLocalFile(lib + rel);
        l.size = size;
        l.associationQuality = q;
        return l;
    };
    using Q = AppDataAssociationQuality;
    // Three entries match by the exact identifier and one only by the app's name, so the sheet has
    // both qualities to show.
    return {loc(QStringLiteral("Application Support/net.bildwerk.studio"), 348 * MB, Q::exactBundleIdentifier),
            loc(QStringLiteral("Caches/net.bildwerk.studio"), 121 * MB, Q::exactBundleIdentifier),
            loc(QStringLiteral("Application Support/Bildwerk"), 12 * MB, Q::derivedName),
            loc(QStringLiteral("Preferences/net.bildwerk.studio.plist"), 8192, Q::exactBundleIdentifier)};
}

void homebrewPackages(AppState& state)
{
    AppScreens::fixtureApps(state);
    const auto package = [](const QString& name, const QString& version, HomebrewPackageType type, qint64 size,
                            std::vector<QString> deps, std::optional<int> daysAgo) {
        HomebrewPackage p;
        p.name = name;
        p.version = version;
        p.type = type;
        p.sizeBytes = size;
        p.dependencies = std::move(deps);
        p.cellarURL = QUrl::fromLocalFile(QStringLiteral("/opt/homebrew/Cellar/") + name);
        // Counted back from a constant and not from the clock, so the pictures keep the same dates
        // on every run. For 40 days, 3,456,000 seconds are taken off, which gives 1,762,044,000.
        // Without a number of days the package stays undated.
        if (daysAgo)
            p.installedAt = Date::fromSecondsSince1970(1'765'500'000 - double(*daysAgo) * 86400);
        return p;
    };
    using T = HomebrewPackageType;
    // Chosen to give the filters and orders something to do. By size the rows run terminalo,
    // ffmpeg, openssl@3, wget, libidn2; the orphans are wget and ffmpeg, since the other two
    // formulae are depended on and terminalo is a cask. ffmpeg has no date and so comes last in
    // date order.
    state.setHomebrewPackages({package(QStringLiteral("wget"), QStringLiteral("1.24.5"), T::formula, 4 * MB, {QStringLiteral("openssl@3"), QStringLiteral("libidn2")}, 40),
                               package(QStringLiteral("openssl@3"), QStringLiteral("3.4.0"), T::formula, 42 * MB, {}, 40),
                               package(QStringLiteral("libidn2"), QStringLiteral("2.3.7"), T::formula, 1 * MB, {}, 40),
                               package(QStringLiteral("terminalo"), QStringLiteral("1.18"), T::cask, 156 * MB, {}, 3),
                               package(QStringLiteral("ffmpeg"), QStringLiteral("7.1"), T::formula, 118 * MB, {QStringLiteral("openssl@3")}, std::nullopt)});
    state.setHomebrewStatus(SourceStatus::available());
}

// The scan read Homebrew and found no package.
void homebrewFoundNothing(AppState& state)
{
    AppScreens::fixtureApps(state);
    // The list is set to empty explicitly, so nothing the app fixture may have put there remains.
    state.setHomebrewPackages({});
    state.setHomebrewStatus(SourceStatus::available());
}

void noHomebrew(AppState& state)
{
    AppScreens::fixtureApps(state);
    state.setHomebrewPackages({});
    // Only the status sets this apart from homebrewFoundNothing: the screen gives the reason, and
    // the counts and the order are left out.
    state.setHomebrewStatus(SourceStatus::notOnThisSystem(QStringLiteral("source.reason.packageManagerMissing"), QStringLiteral("Homebrew")));
}

} // namespace

void registerScreens()
{
    using namespace ScreenRegistry;
    // Registered as a factory, so a view is made for the state and parent passed in and not at
    // registration.
    registerSection(AppSection::installedApps, [](AppState& s, QWidget* p) -> QWidget* { return new InstalledAppsView(s, p); });
    const auto installed = NavigationTarget::fromSection(AppSection::installedApps);
    registerScreenshot({QStringLiteral("installed-apps"), AppScreens::fixtureApps, installed, {}});
    registerScreenshot({QStringLiteral("installed-apps-noscan"), Fixtures::fresh, installed, {}});
    registerScreenshot({QStringLiteral("installed-apps-open"), AppScreens::fixtureApps, std::nullopt, [](AppState& s, QWidget* p) -> QWidget* {
                            auto* view = new InstalledAppsView(s);
                            // The view has a list only while it has apps to show, hence the check.
                            if (auto* list = view->list()) {
                                // Row 1 is used unchecked, so the fixture must supply at least two
                                // apps. The data goes in before the toggle and for the same row,
                                // so it is there when the row opens.
                                list->listModel()->presetFootprint(list->listModel()->apps()[1].id.rawValue,
                                                                   RowFootprint{sheetFootprint(), SourceStatus::available()});
                                list->toggle(1);
                            }
                            return ScreenshotPane::around(view, p);
                        }});
    registerScreenshot({QStringLiteral("app-uninstall-sheet"), AppScreens::fixtureApps, std::nullopt, [](AppState& s, QWidget* p) -> QWidget* {
                            // The sheet gets its app and data directly, independent of the apps in
                            // the state.
                            return stage(new AppDeinstallSheet(s, sheetApp(), sheetFootprint()), p);
                        }});

    registerSection(AppSection::packageManager, [](AppState& s, QWidget* p) -> QWidget* { return new PackageManagerView(s, p); });
    const auto packages = NavigationTarget::fromSection(AppSection::packageManager);
    registerScreenshot({QStringLiteral("packages"), homebrewPackages, packages, {}});
    registerScreenshot({QStringLiteral("packages-open"), homebrewPackages, std::nullopt, [](AppState& s, QWidget* p) -> QWidget* {
                            // A formula and a cask opened, the cask with its library data.
                            auto* view = new PackageManagerView(s);
                            const QString lib = QDir::homePath() + QStringLiteral("/Library/");
                            const auto item = [&](const QString& rel, qint64 size, TrustLevel trust) {
                                HomebrewFootprintItem i;
                                i.url = QUrl::fromLocalFile(lib + rel);
                                i.sizeBytes = size;
                                i.trustLevel = trust;
                                return i;
                            };
                            // Packages are found by name, so renaming wget or terminalo in the
                            // fixture would leave their rows closed without any error.
                            for (const auto& pkg : s.homebrewPackages()) {
                                // The data must be in place before the row is opened below: a
                                // cask's first opening starts a search of the real library unless
                                // an answer is already there.
                                if (pkg.name == QLatin1String("terminalo"))
                                    view->rows().presetFootprint(
                                        pkg, {item(QStringLiteral("Application Support/org.terminalo.app"), 38 * MB, TrustLevel::verified),
                                              item(QStringLiteral("Caches/org.terminalo.app"), 12 * MB, TrustLevel::verified),
                                              item(QStringLiteral("Preferences/org.terminalo.app.plist"), 4096, TrustLevel::verified)});
                                // Works on the row memory and not on the list widget, so the rows
                                // stay open even if the view rebuilds its list.
                                if (pkg.name == QLatin1String("wget") || pkg.name == QLatin1String("terminalo"))
                                    view->rows().setExpanded(pkg, true);
                            }
                            return ScreenshotPane::around(view, p);
                        }});
    registerScreenshot({QStringLiteral("packages-none-found"), homebrewFoundNothing, packages, {}});
    registerScreenshot({QStringLiteral("packages-not-available"), noHomebrew, packages, {}});
    registerScreenshot({QStringLiteral("packages-noscan"), Fixtures::fresh, packages, {}});
    registerScreenshot({QStringLiteral("homebrew-sheet"), homebrewPackages, std::nullopt, [](AppState& s, QWidget* p) -> QWidget* {
                            // Only name, version and size are set; the type keeps the default of
                            // HomebrewPackage, and there are no dependencies and no install date.
                            HomebrewPackage formula;
                            formula.name = QStringLiteral("openssl@3");
                            formula.version = QStringLiteral("3.4.0");
                            formula.sizeBytes = 42 * MB;
                            // The 3 takes the place of the dependents count that openSheet works
                            // out from the list. It is given by hand, so it need not agree with
                            // the fixture, where two packages list openssl@3.
                            return stage(new HomebrewDeinstallSheet(s, formula, 3), p);
                        }});
}

} // namespace drovenkel::PackageScreens
