/*
 * Supplies the analyze screen to the screen registry, together with the made-up scan result that
 * its screenshots show. registerScreens hands over callbacks of two kinds: some fill an AppState,
 * others build the widget to be pictured. fixture puts storage sources into the state and adds
 * insights that point at them by ID. The drilled builders open those same IDs, so they need a
 * state that fixture has filled. Treemap and sunburst are both reached through TreemapView, and a
 * stored mode setting selects the sunburst.
 */
#include "ui/map/MapScreens.h"

#include "platform/SettingsStore.h"
#include "ui/design/Design.h"
#include "state/AppState.h"
#include "ui/map/AnalyzeModel.h"
#include "ui/map/SunburstView.h"
#include "ui/map/TreemapView.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/registry/Fixtures.h"

#include <QUrl>
#include <QVBoxLayout>
#include <functional>

namespace drovenkel {

namespace {

// Builds a category from a folder and pairs of relative path and byte count. The whole relative
// path goes into the node's URL, but only its last part becomes the node's name: "pgdata/base.img"
// is named "base.img". Two nodes can therefore share a name, as the two "Build.db" files below do,
// and differ by URL.
SourceCategory category(const QString& id, const QString& name, const QString& folder,
                        std::initializer_list<std::pair<const char*, qint64>> files)
{
    std::vector<FSNodePtr> nodes;
    for (const auto& [file, size] : files) {
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(file);
        nodes.push_back(FSNode::create(QUrl::fromLocalFile(path), QString::fromUtf8(file).section(QLatin1Char('/'), -1), false, size,
                                       std::nullopt, std::nullopt));
    }
    // Risk, trust and benefit are the same for each category made here, so only names, paths and
    // sizes vary in the pictures.
    return SourceCategory(id, name, RiskLevel::low, TrustLevel::verified, BenefitLevel::high, std::move(nodes),
                          QUrl::fromLocalFile(folder));
}

StorageSource source(const QString& id, const QString& name, std::vector<SourceCategory> categories)
{
    // Fields not set here keep the defaults of StorageSource.
    StorageSource s;
    s.id = id;
    s.displayName = name;
    s.categories = std::move(categories);
    return s;
}

// Decimal units, typed qint64 so that products are computed in 64 bits: 4200 * kMB is
// 4,200,000,000, more than a 32-bit int can hold.
constexpr qint64 kMB = 1000 * 1000;
constexpr qint64 kGB = 1000 * kMB;

// The screen on the detail pane's colour with its margins, as the window shows it.
QWidget* framed(QWidget* parent, const std::function<void(QWidget* page)>& fill)
{
    auto* page = new QWidget(parent);
    // A plain child widget paints its own background only with this flag on. Qt then fills it with
    // the palette's Window colour, which is why that role is the one replaced below.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Design::color(DKColorRole::content));
    page->setPalette(palette);
    // The layout has to exist before fill runs, because the callbacks add their view through
    // page->layout().
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    fill(page);
    return page;
}

// Shows the treemap one level down, at the categories of "docker", or two levels down, at the
// files of "docker.images". Both IDs must be present in the state, and the source is opened before
// the category that lies inside it.
QWidget* drilledTreemap(AppState& state, QWidget* parent, bool intoCategory)
{
    // Capturing by reference works because framed runs the callback before it returns and does not
    // keep it.
    return framed(parent, [&](QWidget* page) {
        auto* view = new TreemapView(state, page);
        view->drillIntoSource(QStringLiteral("docker"));
        if (intoCategory)
            view->drillIntoCategory(QStringLiteral("docker.images"));
        page->layout()->addWidget(view);
    });
}

QWidget* drilledSunburst(AppState& state, QWidget* parent)
{
    return framed(parent, [&](QWidget* page) {
        auto* view = new TreemapView(state, page);
        // The sunburst belongs to the TreemapView and may be null. The view is added to the page
        // either way, only without the drill step.
        if (view->sunburst())
            view->sunburst()->drillIntoSource(QStringLiteral("docker"));
        page->layout()->addWidget(view);
    });
}

} // namespace

void MapScreens::fixture(AppState& state)
{
    // The base state comes first, so the sources and insights set further down replace whatever it
    // holds in those two fields.
    Fixtures::scanned(state);
    // A fixed home folder keeps the paths the same whichever account takes the screenshots.
    const QString home = QStringLiteral("/home/anna");
    std::vector<StorageSource> sources;
    // The largest source, 21,548 MB in three categories. Its image files run from 4200 MB down to
    // 38 MB, so the drilled treemap has to lay out very large and very small tiles together. The
    // IDs "docker" and "docker.images" are used again by the drilled builders.
    sources.push_back(source(QStringLiteral("docker"), QStringLiteral("Docker"),
                             {category(QStringLiteral("docker.images"), QStringLiteral("Images"), home + QStringLiteral("/.local/share/docker/images"),
                                       {{"postgres-16.tar", 4200 * kMB}, {"node-20-bookworm.tar", 3100 * kMB}, {"python-3.12-slim.tar", 1850 * kMB},
                                        {"redis-7.tar", 640 * kMB}, {"nginx-1.25.tar", 420 * kMB}, {"alpine-3.19.tar", 38 * kMB}}),
                              category(QStringLiteral("docker.volumes"), QStringLiteral("Volumes"), home + QStringLiteral("/.local/share/docker/volumes"),
                                       {{"pgdata/base.img", 5300 * kMB}, {"minio/data.img", 2400 * kMB}}),
                              category(QStringLiteral("docker.buildcache"), QStringLiteral("Build cache"), home + QStringLiteral("/.local/share/docker/buildkit"),
                                       {{"cache.db", 2900 * kMB}, {"snapshots.db", 700 * kMB}})}));
    sources.push_back(source(QStringLiteral("xcode"), QStringLiteral("Xcode"),
                             {category(QStringLiteral("xcode.deriveddata"), QStringLiteral("DerivedData"), home + QStringLiteral("/Library/Developer/Xcode/DerivedData"),
                                       {{"App-abcd/Build.db", 6100 * kMB}, {"Widget-efgh/Build.db", 2200 * kMB}}),
                              category(QStringLiteral("xcode.archives"), QStringLiteral("Archives"), home + QStringLiteral("/Library/Developer/Xcode/Archives"),
                                       {{"2025-11-02/App.xcarchive", 3400 * kMB}})}));
    sources.push_back(source(QStringLiteral("npm"), QStringLiteral("npm"),
                             {category(QStringLiteral("npm.cache"), QStringLiteral("Cache"), home + QStringLiteral("/.npm/_cacache"),
                                       {{"index-v5", 900 * kMB}, {"content-v2", 3800 * kMB}})}));
    sources.push_back(source(QStringLiteral("gradle"), QStringLiteral("Gradle"),
                             {category(QStringLiteral("gradle.caches"), QStringLiteral("Caches"), home + QStringLiteral("/.gradle/caches"),
                                       {{"modules-2", 2600 * kMB}, {"transforms-4", 1200 * kMB}})}));
    sources.push_back(source(QStringLiteral("pip"), QStringLiteral("Python (pip)"),
                             {category(QStringLiteral("pip.cache"), QStringLiteral("Cache"), home + QStringLiteral("/.cache/pip"),
                                       {{"http-v2", 1300 * kMB}, {"wheels", 450 * kMB}})}));
    sources.push_back(source(QStringLiteral("cargo"), QStringLiteral("Cargo"),
                             {category(QStringLiteral("cargo.registry"), QStringLiteral("Registry"), home + QStringLiteral("/.cargo/registry"),
                                       {{"cache", 980 * kMB}, {"src", 1600 * kMB}})}));
    // The two runtimes are 1300 MB and 900 MB, 2200 MB together; the first is written as a sum of
    // both units.
    sources.push_back(source(QStringLiteral("flatpak"), QStringLiteral("Flatpak"),
                             {category(QStringLiteral("flatpak.runtimes"), QStringLiteral("Runtimes"), home + QStringLiteral("/.local/share/flatpak/runtime"),
                                       {{"org.gnome.Platform", 1 * kGB + 300 * kMB}, {"org.kde.Platform", 900 * kMB}})}));
    sources.push_back(source(QStringLiteral("steam"), QStringLiteral("Steam"),
                             {category(QStringLiteral("steam.shadercache"), QStringLiteral("Shader cache"), home + QStringLiteral("/.steam/steam/steamapps/shadercache"),
                                       {{"570", 480 * kMB}, {"730", 310 * kMB}})}));
    // The smallest source, with one category holding one file of 640 MB.
    sources.push_back(source(QStringLiteral("jetbrains"), QStringLiteral("JetBrains"),
                             {category(QStringLiteral("jetbrains.caches"), QStringLiteral("Caches"), home + QStringLiteral("/.cache/JetBrains"),
                                       {{"IntelliJIdea2025.2", 640 * kMB}})}));
    state.setStorageSources(std::move(sources));

    Insight grew;
    grew.ruleID = QStringLiteral("grew");
    grew.severity = InsightSeverity::attention;
    // An insight finds its tile or arc by ID, so this must equal a category ID given above.
    grew.objectID = QStringLiteral("docker.volumes");
    grew.objectDisplayName = QStringLiteral("Volumes");
    // The sum of the two volume files above, 5300 MB and 2400 MB. Change it along with them.
    grew.bytes = 7700 * kMB;
    grew.deltaBytes = 1800 * kMB;
    Insight sourceGrew = grew;
    // This ID is a source's, not a category's, so there is a change to show on both levels of the
    // map.
    sourceGrew.objectID = QStringLiteral("xcode");
    sourceGrew.severity = InsightSeverity::notice;
    sourceGrew.deltaBytes = 2100 * kMB;
    state.setCurrentInsights({grew, sourceGrew});
}

void MapScreens::registerScreens()
{
    using ScreenRegistry::registerScreenshot;
    // The registry receives a factory, and a new view is made with the given state and parent at
    // each call.
    ScreenRegistry::registerSection(AppSection::analyze, [](AppState& s, QWidget* p) { return static_cast<QWidget*>(new TreemapView(s, p)); });

    const auto target = NavigationTarget::fromSection(AppSection::analyze);
    // Captures nothing and is copied into the callbacks below, which are still needed after
    // registerScreens has returned.
    const auto sunburst = [](AppState& s) {
        s.defaults().setString(QString::fromLatin1(AnalyzeModel::kModeKey), QStringLiteral("sunburst"));
    };
    // Each entry holds a name, a callback that fills the state, an optional navigation target and
    // an optional widget builder. An entry here has either a target or a builder, not both.
    registerScreenshot({QStringLiteral("map-treemap"), fixture, target, {}});
    // Uses the base state alone, without the sources and insights that fixture adds.
    registerScreenshot({QStringLiteral("map-empty"), Fixtures::scanned, target, {}});
    // No navigation target: the drilled levels are reached by calls on the view, so the builder
    // creates the view itself.
    registerScreenshot({QStringLiteral("map-treemap-source"), fixture, std::nullopt,
                        [](AppState& s, QWidget* p) { return drilledTreemap(s, p, false); }});
    registerScreenshot({QStringLiteral("map-treemap-files"), fixture, std::nullopt,
                        [](AppState& s, QWidget* p) { return drilledTreemap(s, p, true); }});
    registerScreenshot({QStringLiteral("map-sunburst"),
                        [sunburst](AppState& s) {
                            // The mode is written after fixture, so nothing that fixture does to
                            // the state can undo it.
                            fixture(s);
                            sunburst(s);
                        },
                        target, {}});
    // Needs the stored sunburst mode as well as the builder, since drilledSunburst drills only if
    // the view has a sunburst.
    registerScreenshot({QStringLiteral("map-sunburst-source"),
                        [sunburst](AppState& s) {
                            fixture(s);
                            sunburst(s);
                        },
                        std::nullopt, drilledSunburst});
}

} // namespace drovenkel
