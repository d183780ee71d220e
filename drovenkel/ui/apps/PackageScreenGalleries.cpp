#include "ui/apps/PackageScreenGalleries.h"

#include "state/AppState.h"
#include "ui/apps/AppDeinstallSheet.h"
#include "ui/apps/AppScreenGalleries.h"
#include "ui/apps/InstalledAppList.h"
#include "ui/apps/InstalledAppsView.h"
#include "ui/design/Design.h"
#include "ui/shell/ScreenRegistry.h"
#include "ui/shell/Screenshots.h"

#include <QDir>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel::PackageScreens {

namespace {

constexpr qint64 MB = 1'000'000;

// A sheet as it appears over the window, centred on the content colour.
QWidget* stage(QWidget* sheet, QWidget* parent)
{
    auto* host = new QWidget(parent);
    host->setAutoFillBackground(true);
    QPalette p = host->palette();
    p.setColor(QPalette::Window, Design::color(DKColorRole::content));
    host->setPalette(p);
    auto* grid = new QGridLayout(host);
    sheet->setParent(host);
    sheet->setWindowFlags(Qt::Widget);
    grid->addWidget(sheet, 0, 0, Qt::AlignCenter);
    return host;
}

AppUsageInfo sheetApp()
{
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Applications/Bildwerk.app"));
    init.name = QStringLiteral("Bildwerk");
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
        l.libraryCategory = QStringLiteral("Library/") + rel.section(QLatin1Char('/'), 0, 0);
        l.path = QUrl::fromLocalFile(lib + rel);
        l.size = size;
        l.associationQuality = q;
        return l;
    };
    using Q = AppDataAssociationQuality;
    return {loc(QStringLiteral("Application Support/net.bildwerk.studio"), 348 * MB, Q::exactBundleIdentifier),
            loc(QStringLiteral("Caches/net.bildwerk.studio"), 121 * MB, Q::exactBundleIdentifier),
            loc(QStringLiteral("Application Support/Bildwerk"), 12 * MB, Q::derivedName),
            loc(QStringLiteral("Preferences/net.bildwerk.studio.plist"), 8192, Q::exactBundleIdentifier)};
}

// The screen as the detail pane shows it: 24 points around it, scrolling.
QWidget* pane(QWidget* screen, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    auto* framed = new QWidget;
    framed->setAutoFillBackground(true);
    QPalette p = framed->palette();
    p.setColor(QPalette::Window, Design::color(DKColorRole::content));
    framed->setPalette(p);
    auto* frame = new QVBoxLayout(framed);
    frame->setContentsMargins(24, 24, 24, 24);
    frame->addWidget(screen);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(framed);
    return scroll;
}

} // namespace

void registerScreens()
{
    using namespace ScreenRegistry;
    registerSection(AppSection::installedApps, [](AppState& s, QWidget* p) -> QWidget* { return new InstalledAppsView(s, p); });
    const auto installed = NavigationTarget::fromSection(AppSection::installedApps);
    registerScreenshot({QStringLiteral("installed-apps"), AppScreens::fixtureApps, installed, {}});
    registerScreenshot({QStringLiteral("installed-apps-noscan"), Fixtures::fresh, installed, {}});
    registerScreenshot({QStringLiteral("installed-apps-open"), AppScreens::fixtureApps, std::nullopt, [](AppState& s, QWidget* p) -> QWidget* {
                            auto* view = new InstalledAppsView(s);
                            if (auto* list = view->list()) {
                                list->listModel()->presetFootprint(list->listModel()->apps()[1].id.rawValue,
                                                                   RowFootprint{sheetFootprint(), SourceStatus::available()});
                                list->toggle(1);
                            }
                            return pane(view, p);
                        }});
    registerScreenshot({QStringLiteral("app-uninstall-sheet"), AppScreens::fixtureApps, std::nullopt, [](AppState& s, QWidget* p) -> QWidget* {
                            return stage(new AppDeinstallSheet(s, sheetApp(), sheetFootprint()), p);
                        }});
}

} // namespace drovenkel::PackageScreens
