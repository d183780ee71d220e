/*
 * Builds the states and widgets that the pictures of the general screens are taken from. The state
 * functions fill an AppState with fixed sample data; most start from scannedHome and then
 * overwrite single fields, so that call has to come first. The widget functions create a view,
 * feed it sample data and mostly pass it through stage, which gives it the background it has in
 * the window. Texts about known objects come from one cache per language, shared by the states,
 * the sheets and the help.
 */
#include "ui/gallery/ScreenGalleries.h"

#include "knowledge/CauseDrillDownEngine.h"
#include "knowledge/KnowledgeBase.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/SharedViews.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/StatCard.h"
#include "ui/map/TreemapCanvas.h"
#include "ui/map/TreemapView.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/help/LocalHelpView.h"
#include "ui/registry/ScreenshotCommon.h"
#include "ui/shared/AppearanceSelectionView.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shared/CauseDrillDownSheet.h"
#include "ui/shared/KnowledgeObjectSheet.h"
#include "ui/shared/KnowledgeObjectsLoader.h"
#include "ui/scan/ScanMetricsView.h"
#include "ui/shared/ProfileSelectionView.h"

#include <QApplication>
#include <QLabel>
#include <QFileInfo>
#include <QGridLayout>
#include <QThread>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <tuple>

namespace drovenkel::ScreenGalleries {

using R = DKColorRole;

namespace {

using ScreenshotCommon::kScanDate;
using ScreenshotCommon::kHome;
using ScreenshotCommon::GB;
using ScreenshotCommon::MB;
using ScreenshotCommon::home;

// The objects of the bundled packs, built for the window's language.
const std::map<QString, KnowledgeObject>& objects()
{
    // Resolving the packs is done once per language and kept for the life of the program. A
    // std::map does not move its entries when others are added, so a reference returned for one
    // language stays valid after another language is loaded.
    static std::map<QString, std::map<QString, KnowledgeObject>> byLanguage;
    const QString language = KnowledgeBase::resolvedLanguageCode(QLocale());
    auto it = byLanguage.find(language);
    if (it == byLanguage.end())
        it = byLanguage.emplace(language, KnowledgeBase::resolveObjects(KnowledgeBase::shared().packs(), QLocale())).first;
    return it->second;
}

// Returns copies, ordered by display name for the lists of the help.
std::vector<KnowledgeObject> allObjects()
{
    std::vector<KnowledgeObject> out;
    for (const auto& [id, o] : objects())
        out.push_back(o);
    // The map yields the objects in id order, and the stable sort keeps that order for equal
    // names, so the result is the same on every run.
    std::stable_sort(out.begin(), out.end(), [](const KnowledgeObject& a, const KnowledgeObject& b) {
        return a.displayName.localeAwareCompare(b.displayName) < 0;
    });
    return out;
}

// The id also serves as the knowledge id, so it should be one the packs know. Each category's
// location is built from its id and not from its label: "npm.cache" is labelled ~/.npm but points
// to .cache/npm.cache in the sample home.
StorageSource source(const QString& id, const QString& name, const QString& icon,
                     std::vector<std::tuple<QString, QString, qint64, RiskLevel>> categories)
{
    StorageSource s;
    s.id = id;
    s.displayName = name;
    s.icon = icon;
    s.knowledgeID = id;
    for (const auto& [cid, cname, size, risk] : categories)
        s.categories.push_back(SourceCategory::restored(cid, cname, size, home(QStringLiteral(".cache/") + cid), risk,
                                                        TrustLevel::verified, BenefitLevel::high));
    return s;
}

// The date is counted back 200 days from the fixed scan date, not from today, so the age relative
// to the scan does not drift between runs.
FSNodePtr file(const QString& relative, qint64 size)
{
    const QUrl url = home(relative);
    return FSNode::create(url, url.fileName(), false, size, std::nullopt, kScanDate.addingSeconds(-86400.0 * 200));
}

// A sheet's content centred on the content colour, as it appears over the window.
QWidget* stage(QWidget* sheet, QWidget* parent, bool centred = true)
{
    // The sheet is handed over to the host, which deletes it along with itself. Without the
    // automatic fill the palette colour set here would not be painted.
    auto* host = new QWidget(parent);
    host->setAutoFillBackground(true);
    QPalette p = host->palette();
    p.setColor(QPalette::Window, Design::color(R::content));
    host->setPalette(p);
    auto* grid = new QGridLayout(host);
    sheet->setParent(host);
    // A dialog carries flags that make it a window of its own; plain widget flags let the layout
    // place it inside the host.
    sheet->setWindowFlags(Qt::Widget);
    // With an alignment the sheet keeps its preferred size in the middle; without one it is
    // stretched over the whole cell.
    if (centred)
        grid->addWidget(sheet, 0, 0, Qt::AlignCenter);
    else
        grid->addWidget(sheet, 0, 0);
    return host;
}

} // namespace

// An id that is not in the packs gives a default-constructed object instead of an error, so a
// misspelt id shows up as empty text in the picture.
KnowledgeObject knowledgeObject(const QString& id)
{
    const auto& all = objects();
    const auto it = all.find(id);
    return it == all.end() ? KnowledgeObject{} : it->second;
}

void scanInProgress(AppState& state)
{
    // The phase is held twice, on the state and inside the progress record, and both have to say
    // the same.
    state.setScanPhase(ScanPhase::Kind::scanning);
    state.modifyScanProgress([](ScanProgress& p) {
        p.phase = ScanPhase::Kind::scanning;
        p.filesScanned = 184233;
        p.bytesScanned = 73400000000;
        p.skipped = 3;
        p.currentPath = kHome + QStringLiteral("/Projekte/drovenkel-site/node_modules/.pnpm/typescript@5.6.3/node_modules/typescript/lib");
    });
}

namespace {

// A run of `folder` that failed with `error`, as the state keeps it once the run has ended.
void failedScanOf(AppState& state, const QUrl& folder, const DrovenkelError& error, bool keptEarlierResults)
{
    // The error goes in twice, as the last error and as part of the failed phase. The folder and
    // the note whether earlier results were kept live in a record of their own, so all three calls
    // are needed for a consistent failure.
    state.setLastError(error);
    state.setFailedScan(FailedScan{folder, keptEarlierResults});
    state.setScanPhase(ScanPhase::failed(error));
}

} // namespace

void failedFirstScan(AppState& state)
{
    // scannedHome is not called here: a first scan that fails has no earlier results, which is why
    // the last argument below is false.
    const QUrl folder = home(QStringLiteral("Archiv"));
    failedScanOf(state, folder, DrovenkelError::accessDenied(folder), false);
}

void failedScanOverSavedResults(AppState& state)
{
    // Has to come first, since it sets the phase to complete and writes its own scan date; both
    // are replaced below.
    scannedHome(state);
    // Counted back from the present, 16 minutes or 960 seconds, so that an age shown relative to
    // now reads the same whenever the picture is taken. Scan date and cache date get the same
    // value because the results shown are the saved ones.
    const Date saved = Date::fromSecondsSinceReference(Date::now().secondsSinceReferenceDate() - 16 * 60);
    state.setLastScanDate(saved);
    state.setCacheDate(saved);
    const QUrl folder = home(QStringLiteral("Privat"));
    failedScanOf(state, folder, DrovenkelError::accessDenied(folder), true);
}

void failedScanOfGoneFolder(AppState& state)
{
    scannedHome(state);
    // Only the scan date is moved, to 300 seconds ago; unlike the saved-results state above, no
    // cache date is set.
    state.setLastScanDate(Date::fromSecondsSinceReference(Date::now().secondsSinceReferenceDate() - 5 * 60));
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/media/anna/Archiv"));
    failedScanOf(state, folder, DrovenkelError::pathNotFound(folder), true);
}

// The base for most other states. Within it the order counts in one place: the recommendations are
// built from entries of the source list, so the sources must exist before them.
void scannedHome(AppState& state)
{
    state.setLastScanDate(kScanDate);
    state.setLastScanRoot(QUrl::fromLocalFile(kHome));
    state.setScanPhase(ScanPhase::Kind::complete);
    // With the free space on the next line this leaves 512110190592 - 187300000000 = 324810190592
    // bytes in use.
    state.setTotalDiskCapacity(512110190592);
    state.setAvailableDiskSpace(187300000000);

    // The positions in this list matter: the recommendations below pick their source by index, 0
    // for docker, 1 for the system caches, 2 for npm and 3 for rust. Insert new sources at the end
    // or adjust those calls.
    std::vector<StorageSource> sources{
        source(QStringLiteral("docker"), QStringLiteral("Docker"), QStringLiteral("shippingbox"),
               {{QStringLiteral("docker.images"), QStringLiteral("Images"), 14 * GB + 200 * MB, RiskLevel::medium}}),
        source(QStringLiteral("system-caches"), knowledgeObject(QStringLiteral("system-caches")).displayName, QStringLiteral("archivebox"),
               {{QStringLiteral("system.user-caches"), QStringLiteral("~/.cache"), 6 * GB + 800 * MB, RiskLevel::low}}),
        source(QStringLiteral("npm"), QStringLiteral("npm"), QStringLiteral("shippingbox"),
               {{QStringLiteral("npm.cache"), QStringLiteral("~/.npm"), 3 * GB + 200 * MB, RiskLevel::low},
                {QStringLiteral("npm.node-modules"), QStringLiteral("node_modules"), 4 * GB + 700 * MB, RiskLevel::low}}),
        source(QStringLiteral("rust"), QStringLiteral("Rust"), QStringLiteral("hammer"),
               {{QStringLiteral("rust.cargo"), QStringLiteral("~/.cargo/registry"), 2 * GB + 100 * MB, RiskLevel::low}}),
        source(QStringLiteral("downloads"), knowledgeObject(QStringLiteral("downloads")).displayName, QStringLiteral("arrow.down.circle"),
               {{QStringLiteral("downloads.folder"), QStringLiteral("~/Downloads"), 7 * GB + 400 * MB, RiskLevel::medium}})};
    state.setStorageSources(sources);

    std::vector<Recommendation> recs;
    // The category is an index into the source's own list and must be within it. The object id is
    // passed separately because the explanation belongs to the category, for example "npm.cache",
    // and not to the whole source "npm".
    const auto recommend = [&](const StorageSource& s, size_t category, const QString& objectID, RecommendationPriority priority) {
        Recommendation r(QUuid::createUuid(), s, s.categories[category], knowledgeObject(objectID));
        r.setPriority(priority);
        recs.push_back(r);
    };
    // Source 2 with category 0 is the npm cache; the node_modules category beside it gets no
    // recommendation. The calls run from high to low priority, and that is the order the list
    // keeps.
    recommend(sources[2], 0, QStringLiteral("npm.cache"), RecommendationPriority::high);
    recommend(sources[1], 0, QStringLiteral("system.user-caches"), RecommendationPriority::high);
    recommend(sources[3], 0, QStringLiteral("rust.cargo"), RecommendationPriority::medium);
    recommend(sources[0], 0, QStringLiteral("docker.images"), RecommendationPriority::low);
    state.setRecommendations(recs);

    state.setLargeFiles({file(QStringLiteral("Videos/Urlaub 2024.mov"), 8 * GB + 600 * MB),
                         file(QStringLiteral("Downloads/debian-12.8.0-amd64-DVD-1.iso"), 3 * GB + 900 * MB),
                         file(QStringLiteral("VMs/win11.qcow2"), 2 * GB + 300 * MB),
                         // Already in a drive's Trash: shown as such, not offered.
                         FSNode::create(QUrl::fromLocalFile(QStringLiteral("/media/anna/USB/.Trash-1000/files/Urlaub 2023.mov")),
                                        QStringLiteral("Urlaub 2023.mov"), false, 1 * GB + 700 * MB, std::nullopt,
                                        kScanDate.addingSeconds(-86400.0 * 400))});
    // make may return nothing, so a group is added only when it was built. Keeping one copy of
    // each would free 1200 MB in the first group and 2 x 48 = 96 MB in the second.
    std::vector<DuplicateGroup> groups;
    if (auto g = DuplicateGroup::make(QUuid::createUuid(), 1200 * MB,
                                      {file(QStringLiteral("Downloads/fotos.zip"), 1200 * MB), file(QStringLiteral("Backup/fotos.zip"), 1200 * MB)},
                                      QStringLiteral("a1")))
        groups.push_back(*g);
    if (auto g = DuplicateGroup::make(QUuid::createUuid(), 48 * MB,
                                      {file(QStringLiteral("Musik/Album/01.flac"), 48 * MB), file(QStringLiteral("Musik/Kopie/01.flac"), 48 * MB),
                                       file(QStringLiteral("Downloads/01.flac"), 48 * MB)},
                                      QStringLiteral("b2")))
        groups.push_back(*g);
    state.setDuplicateGroups(groups);
    // The find's id is a digest of the target path, for instance that of
    // Projekte/drovenkel-site/node_modules in the home folder, so it is the same on every run,
    // unlike the random ids used elsewhere here. The project itself is identified by its folder
    // path.
    const auto project = [](const QString& folder, const QString& target, qint64 size) {
        ProjectFind find;
        find.projectURL = home(folder);
        find.targetURL = home(folder + QLatin1Char('/') + target);
        find.id = ExtentID{Sha256Digest::of(find.targetURL.toLocalFile())};
        find.projectID = ProjectID{find.projectURL.toLocalFile()};
        find.pattern.targetName = target;
        find.size = size;
        return find;
    };
    state.setProjectFinds({project(QStringLiteral("Projekte/drovenkel-site"), QStringLiteral("node_modules"), 912 * MB),
                           project(QStringLiteral("Projekte/parser"), QStringLiteral("target"), 1400 * MB)});
    FileCategoryResult videos;
    videos.id = FileCategory::video;
    videos.totalSize = 21 * GB;
    videos.fileCount = 112;
    state.setCategoryResults({videos});

    AppUsageInfo::Init app;
    app.url = QUrl::fromLocalFile(QStringLiteral("/opt/Editor"));
    app.name = QStringLiteral("Editor");
    app.bundleID = QStringLiteral("org.example.Editor");
    app.size = 734003200;
    state.setInstalledApps({AppUsageInfo(app)});

    // The end value equals the size of the docker.images category above, so the growth and the
    // storage figures agree. Change both together.
    GrowthRecord grew;
    grew.id = QUuid::createUuid();
    grew.objectID = QStringLiteral("docker.images");
    grew.objectDisplayName = knowledgeObject(QStringLiteral("docker.images")).displayName;
    grew.bytesStart = 10 * GB + 800 * MB;
    grew.bytesEnd = 14 * GB + 200 * MB;
    // Stored rather than computed by the record, so it is derived here from the two sizes: 14 GB
    // 200 MB less 10 GB 800 MB, a growth.
    grew.deltaBytes = grew.bytesEnd - grew.bytesStart;
    grew.ruleID = QStringLiteral("grew");
    ScanChangeSummary summary;
    summary.generatedAt = kScanDate;
    // One week in seconds, 604800.
    summary.period = 7 * 86400;
    summary.records = {grew};
    state.setCurrentChangeSummary(summary);

    // The section's raw value is both the target and the key of the label. The label is translated
    // right here, so the window's language has to be set before the state is filled.
    FavoriteItem downloads{QUuid::createUuid(), FavoriteTarget::section(rawValue(AppSection::downloads)),
                           UiText::t(rawValue(AppSection::downloads)), QStringLiteral("arrow.down.circle"), true};
    FavoriteItem history{QUuid::createUuid(), FavoriteTarget::section(rawValue(AppSection::storageHistory)),
                         UiText::t(rawValue(AppSection::storageHistory)), QStringLiteral("clock"), true};
    state.setFavorites({downloads, history});

    ScanRunMetrics m;
    m.id = QUuid::createUuid();
    // Relative to now, 3 hours and 17 minutes back, whereas the last scan date set at the top is
    // fixed. The two are independent values.
    m.startedAt = Date::now().addingSeconds(-3 * 3600 - 17 * 60);
    // Set on its own and not as the sum of the phases below, which add up to 55260 ms. The file
    // count, in contrast, is the one the first phase reports, 412877.
    m.totalDurationMs = 48210;
    m.filesScanned = 412877;
    m.bytesScanned = 188 * GB;
    m.skippedCount = 4;
    // The phases of a real run, in their order.
    m.phases = {{QStringLiteral("Traversal"), 21450, 412877, {}, {}, {}},
                {QStringLiteral("Mapping"), 1320, 38, {}, {}, {}},
                {QStringLiteral("Empfehlungen"), 220, 9, {}, {}, {}},
                {QStringLiteral("Kategorien"), 640, 10, {}, {}, {}},
                {QStringLiteral("Vergessene Dateien"), 385, 64, {}, {}, {}},
                {QStringLiteral("Große Dateien"), 410, 120, {}, {}, {}},
                {QStringLiteral("Projekte"), 2875, 14, {}, {}, {}},
                {QStringLiteral("VMs"), 95, 1, {}, {}, {}},
                {QStringLiteral("Kernprojektionen"), 4405, 209, {}, {}, {}},
                {QStringLiteral("Duplikate"), 17930, 2, {}, {}, {}},
                {QStringLiteral("App-Reste"), 760, 7, {}, {}, {}},
                {QStringLiteral("Apps"), 690, 58, {}, {}, {}},
                {QStringLiteral("Browser"), 530, 4, {}, {}, {}},
                {QStringLiteral("Downloads"), 170, 311, {}, {}, {}},
                {QStringLiteral("Homebrew"), 240, 3, {}, {}, {}},
                {QStringLiteral("Datenmüll"), 1180, 23, {}, {}, {}},
                {QStringLiteral("Software-Updates"), 1960, std::nullopt, {}, {}, {}}};
    state.setLastScanMetrics(m);
}

void scannedLinuxHome(AppState& state)
{
    // Everything below replaces parts of the full sample, starting with the one installed app it
    // contains.
    scannedHome(state);
    state.setInstalledApps({});
    // An empty list alone could mean that nothing was found; the status says that the place to
    // look does not exist.
    state.setInstalledAppsStatus(SourceStatus::notOnThisSystem(QStringLiteral("source.reason.applicationFoldersMissing"),
                                                               QStringLiteral("/Applications, ~/Applications")));
    std::vector<HomebrewPackage> packages;
    // Each tuple becomes one package, and its folder is the Cellar path plus the name, so "jq"
    // ends up in .../Cellar/jq.
    for (const auto& [name, version, bytes] : {std::tuple{"ffmpeg", "7.1", 142 * MB}, std::tuple{"wget", "1.24.5", 4 * MB},
                                               std::tuple{"jq", "1.7.1", 1 * MB}}) {
        HomebrewPackage p;
        p.name = QString::fromLatin1(name);
        p.version = QString::fromLatin1(version);
        p.cellarURL = QUrl::fromLocalFile(QStringLiteral("/home/linuxbrew/.linuxbrew/Cellar/") + p.name);
        p.sizeBytes = bytes;
        packages.push_back(p);
    }
    state.setHomebrewPackages(packages);
    state.setHomebrewStatus(SourceStatus::available());
}

void scannedLinuxHomeWithoutApps(AppState& state)
{
    scannedHome(state);
    const auto noApplicationFolders = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.applicationFoldersMissing"),
                                                                    QStringLiteral("/Applications, ~/Applications"));
    // Each list is emptied together with setting its status, so that no sample entries from
    // scannedHome remain next to a source that is reported as absent.
    state.setInstalledApps({});
    state.setInstalledAppsStatus(noApplicationFolders);
    state.setAppRemnants({});
    state.setAppRemnantsStatus(noApplicationFolders);
    state.setHomebrewPackages({});
    state.setHomebrewStatus(SourceStatus::notOnThisSystem(QStringLiteral("source.reason.packageManagerMissing"), QStringLiteral("Homebrew")));
    state.setSoftwareUpdates({});
    state.setSoftwareUpdatesStatus(SourceStatus::toolMissing(QStringLiteral("source.reason.toolMissing"), QStringLiteral("softwareupdate")));
    // What the scan read here and found nothing in; the crash reports' place exists only on a Mac.
    const SourceStatus read = SourceStatus::available();
    // Three areas count as read and one as absent, so a screen has to tell "looked and found
    // nothing" from "nowhere to look".
    state.setJunkStatuses({{QStringLiteral("system-caches"), QStringLiteral("junk.category.system"), QStringLiteral("internaldrive"), read},
                           {QStringLiteral("developer"), QStringLiteral("junk.category.developer"), QStringLiteral("terminal"), read},
                           {QStringLiteral("browser"), QStringLiteral("junk.category.browser"), QStringLiteral("globe"), read},
                           {QStringLiteral("logs"), QStringLiteral("junk.category.logs"), QStringLiteral("list.bullet.clipboard"),
                            SourceStatus::notOnThisSystem(QStringLiteral("junk.reason.noFolders"))}});
    state.setDownloadsStatus(SourceStatus::available());
    state.setBrowserStatus(SourceStatus::available());
}

void scheduledScanDue(AppState& state)
{
    scannedHome(state);
    state.setPendingBackgroundScan(true);
}

QWidget* knowledgeSheet(AppState&, QWidget* parent)
{
    return stage(new KnowledgeObjectSheet(knowledgeObject(QStringLiteral("npm.cache"))), parent);
}

namespace {

// Without evidence both lists stay empty and the sheet has only the name and the total to go by.
// The total is fixed at 14 GB 200 MB in both cases.
QWidget* drillDown(const QString& objectID, const QString& name, bool withEvidence, QWidget* parent)
{
    std::vector<ScanObservation> observations;
    std::vector<KnowledgeResolution> resolutions;
    if (withEvidence) {
        // Adds an observation and the resolution that assigns it to the object. The two are linked
        // only by the observation's id, so they have to be added as a pair.
        const auto observe = [&](const QString& scanner, const std::optional<QString>& category, qint64 bytes, ObservationQuality q) {
            ScanObservation o;
            o.id = QUuid::createUuid();
            o.scannerID = scanner;
            o.bytes = bytes;
            o.quality = q;
            if (category)
                o.attributes.insert(QStringLiteral("categoryName"), *category);
            observations.push_back(o);
            resolutions.push_back({o.id, objectID, ResolutionRole::accountingOwner, 1.0, QStringLiteral("direct")});
        };
        // The three sizes make 13 GB and 1200 MB, which matches the total of 14 GB 200 MB when a
        // GB is 1000 MB. The second is an estimate, and the third has no category name, so each
        // takes a different form in the sheet.
        observe(QStringLiteral("source-mapper"), QStringLiteral("Images"), 11 * GB + 600 * MB, ObservationQuality::measured);
        observe(QStringLiteral("vm-discovery"), QStringLiteral("Docker.raw"), 2 * GB + 400 * MB, ObservationQuality::estimated);
        observe(QStringLiteral("source-mapper"), std::nullopt, 200 * MB, ObservationQuality::measured);
    }
    auto* sheet = new CauseDrillDownSheet(objectID, name, 14 * GB + 200 * MB, observations, resolutions);
    // Calculated here with the objects of the picture's language and handed over, with the same
    // total and evidence the sheet was created with.
    sheet->setDrillDown(CauseDrillDownEngine::drillDown(objectID, name, 14 * GB + 200 * MB, observations, resolutions, objects(),
                                                        UiText::locale()));
    return stage(sheet, parent);
}

} // namespace

QWidget* drillDownSheet(AppState&, QWidget* parent)
{
    return drillDown(QStringLiteral("docker.images"), knowledgeObject(QStringLiteral("docker.images")).displayName, true, parent);
}

QWidget* drillDownFallbackSheet(AppState&, QWidget* parent)
{
    // The id is not meant to be found in the packs, so the sheet has to make do with the name
    // passed in.
    return drillDown(QStringLiteral("org.example.unknown"), QStringLiteral("~/.local/share/Steam"), false, parent);
}

QWidget* onboardingStep(AppState& state, int step, QWidget* parent)
{
    // The view starts at its first page and is moved on by its own navigation: step 0 leaves it
    // there, step 2 goes forward twice. The callback does nothing, as no window has to be closed.
    auto* view = new OnboardingView(state, [] {});
    for (int i = 0; i < step; ++i)
        view->goForward();
    return stage(view, parent);
}

// The help loads the objects itself when shown: hand it those of the picture's language (the
// shared knowledge base of the screenshot program is not reloaded per language).
static void loadObjectsInWindowLanguage()
{
    // The source is set for the whole program and stays set after the picture. The function runs
    // anew at each load, so it uses the language of that moment, and its future is already
    // finished, so there is no waiting for a background thread.
    KnowledgeObjectsLoader::setSource([] { return QtFuture::makeReadyFuture(allObjects()); });
}

QWidget* help(AppState& state, QWidget* parent)
{
    loadObjectsInWindowLanguage();
    auto* view = new LocalHelpView(state);
    // Fills the view directly too, so that it has its objects before it is shown and loads them
    // itself.
    view->setObjects(allObjects());
    view->toggle(HelpFAQ::removal);
    view->setFixedSize(680, 600);
    return stage(view, parent);
}

QWidget* helpSearch(AppState& state, QWidget* parent)
{
    loadObjectsInWindowLanguage();
    // Stored in the state before the view is created, so the search is already in place when the
    // view is built. It remains in the state afterwards.
    state.setHelpQuery(QStringLiteral("APFS"));
    auto* view = new LocalHelpView(state);
    view->setObjects(allObjects());
    view->toggle(HelpFAQ::backups);
    view->setFixedSize(680, 600);
    return stage(view, parent);
}

QWidget* helpSearchFor(AppState& state, const QString& query, QWidget* parent)
{
    loadObjectsInWindowLanguage();
    state.setHelpQuery(query);
    auto* view = new LocalHelpView(state);
    view->setObjects(allObjects());
    // The stage centres the view at its own size, so the fixed size decides how much of the
    // results is visible.
    view->setFixedSize(680, 600);
    return stage(view, parent);
}

namespace {

// A control with the keyboard on it, as a picture: shown in a window of its own, focused the way
// Tab focuses it, and grabbed with the ring around it.
QPixmap focusedPicture(QWidget* sample, QWidget* focus)
{
    // Takes ownership of the sample, which must be a top-level widget, and deletes it before
    // returning. The focus widget lies inside it, so neither pointer may be used after the call.
    sample->setAutoFillBackground(true);
    QPalette p = sample->palette();
    p.setColor(QPalette::Window, Design::color(R::content));
    sample->setPalette(p);
    sample->adjustSize();
    sample->show();
    QApplication::setActiveWindow(sample);
    // The window system activates a window some time after the request, so events are processed
    // until it has happened. The pause avoids a busy loop, and after 100 rounds, roughly a second,
    // it goes on even without activation.
    for (int i = 0; i < 100 && !sample->isActiveWindow(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    // Activation focuses the first control without a ring; the ring comes with Tab.
    focus->clearFocus();
    // The focus had to be cleared first: setting it on a widget that already has it does nothing,
    // and the Tab reason would be lost.
    focus->setFocus(Qt::TabFocusReason);
    // Lets the focus change and the repaint it causes run before the grab.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    const QPixmap picture = sample->grab();
    delete sample;
    return picture;
}

// The margin of 12 leaves room for a ring drawn outside the control. A size of 260 x 110 thus
// leaves 236 x 86 for the control itself. The host has no parent and so can be shown as a window;
// focusedPicture deletes it.
QWidget* padded(QWidget* control, QSize size)
{
    auto* host = new QWidget;
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(12, 12, 12, 12);
    control->setParent(host);
    column->addWidget(control);
    host->resize(size);
    host->setFixedSize(size);
    return host;
}

} // namespace

QWidget* focusRings(AppState& state, QWidget* parent)
{
    // The treemap sample below draws from the state, so it needs the scanned home.
    scannedHome(state);
    auto* host = new QWidget(parent);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(10);
    column->addWidget(UiText::label(UiText::t("gallery.focus.title"), Typography::brandDisplay(17, QFont::DemiBold), R::text, 1.0, host));
    auto* intro = UiText::label(UiText::t("gallery.focus.subtitle"), Typography::brandBody(12), R::muted, 1.0, host);
    intro->setWordWrap(true);
    column->addWidget(intro);

    struct Sample {
        QString captionKey;
        QPixmap picture;
    };
    // The samples are pictures and not live controls because only one widget can have the keyboard
    // focus at a time, while all rings are to be seen together.
    std::vector<Sample> samples;
    {
        auto* card = new StatCard({DKIcon::star, QStringLiteral("4"), UiText::t("overview.summary.recommendations"), std::nullopt}, [] {});
        samples.push_back({QStringLiteral("gallery.focus.card"), focusedPicture(padded(card, {260, 110}), card)});
    }
    {
        auto* button = makeSecondaryButton(UiText::t("Analysieren"));
        samples.push_back({QStringLiteral("gallery.focus.button"), focusedPicture(padded(button, {200, 70}), button)});
    }
    {
        auto* map = new TreemapView(state);
        auto* sample = padded(map, {520, 600});
        // The keyboard focus goes to the canvas inside the view, not to the view itself.
        samples.push_back({QStringLiteral("gallery.focus.tile"), focusedPicture(sample, map->canvas())});
    }
    {
        auto* model = new FileNodeListModel;
        const auto node = [](const QString& path, qint64 size) {
            return FSNode::create(QUrl::fromLocalFile(path), QFileInfo(path).fileName(), false, size, std::nullopt, std::nullopt);
        };
        model->setRows({node(QStringLiteral("/home/anna/Videos/Hochzeit-2019-Rohmaterial.mov"), 48'000'000'000),
                        node(QStringLiteral("/home/anna/Downloads/ubuntu-22.04.3-desktop-amd64.iso"), 4'900'000'000)},
                       QStringLiteral("large"), QStringLiteral("large"), 48'000'000'000);
        auto* list = new FileNodeListView(state, 200);
        list->setModel(model);
        // A view does not take ownership of its model in Qt; as a child of the list the model is
        // deleted together with the sample.
        model->setParent(list);
        samples.push_back({QStringLiteral("gallery.focus.row"), focusedPicture(padded(list, {500, 180}), list)});
    }
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(6);
    int at = 0;
    for (const Sample& sample : samples) {
        auto* picture = new QLabel(host);
        picture->setPixmap(sample.picture);
        // Each sample takes two grid rows, caption above picture, and two samples share a line.
        // The fourth, at = 3, gets row (3 / 2) * 2 = 2 and column 1, with its picture in row 3.
        const int row = (at / 2) * 2;
        const int col = at % 2;
        grid->addWidget(UiText::label(UiText::t(sample.captionKey), Typography::brandBody(12, QFont::DemiBold), R::text, 1.0, host), row, col);
        grid->addWidget(picture, row + 1, col, Qt::AlignLeft | Qt::AlignTop);
        ++at;
    }
    column->addLayout(grid);
    column->addStretch(1);
    return host;
}

QWidget* metrics(AppState& state, QWidget* parent)
{
    // Required before the metrics are read: they are dereferenced below without a check, and
    // scannedHome is what sets them.
    scannedHome(state);
    auto* host = new QWidget;
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(32, 28, 32, 28);
    column->addWidget(new ScanMetricsView(*state.lastScanMetrics(), host));
    column->addStretch(1);
    // Not centred, so the view takes the full width of the picture.
    return stage(host, parent, false);
}

QWidget* appearanceAndProfile(AppState& state, QWidget* parent)
{
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(24);
    // Both panels have stretch 1 and share the width equally; the top alignment lets each keep its
    // own height instead of growing to that of the taller one.
    row->addWidget(new PanelBox(QStringLiteral("settings.visual.title"), std::nullopt, new AppearanceSelectionView(state, false), nullptr, host), 1, Qt::AlignTop);
    row->addWidget(new PanelBox(QStringLiteral("profile.section.title"), std::nullopt, new ProfileSelectionView(state, false), nullptr, host), 1, Qt::AlignTop);
    auto* scroll = new QScrollArea;
    // The content follows the width of the scroll area and scrolls only where it needs more room
    // than there is.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(host);
    return stage(scroll, parent, false);
}

} // namespace drovenkel::ScreenGalleries
