/*
 * Fills an AppState with made-up scan results and drives a real DeveloperView into a chosen state
 * for pictures. The small builders put paths under one fixed home and use a fixed scan date, so
 * the same content comes out on every run. The two scanned functions only set state, while
 * selectionGallery also builds the view and clicks its controls. It depends on the ids and paths
 * set in scannedDeveloperHome, so a renamed id there must be renamed in the gallery too.
 */
#include "ui/developer/DeveloperScreens.h"

#include "state/AppState.h"
#include "ui/developer/DeveloperFileList.h"
#include "ui/developer/DeveloperView.h"
#include "ui/registry/ScreenshotCommon.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPalette>
#include <QVBoxLayout>

namespace drovenkel::DeveloperScreens {

namespace {

using ScreenshotCommon::kHome;
using ScreenshotCommon::MB;
using ScreenshotCommon::kScanDate;

QUrl home(const QString& relative)
{
    return QUrl::fromLocalFile(kHome + QLatin1Char('/') + relative);
}

// The name shown is the last part of the path, so an entry such as "content-v2/sha512/00.blob" is
// listed as "00.blob".
FSNodePtr node(const QString& relative, qint64 size, bool folder = false)
{
    const QUrl url = home(relative);
    return FSNode::create(url, url.fileName(), folder, size, std::nullopt, kScanDate);
}

// A category of a folder, with a listed file per entry of `files` and its folder first.
SourceCategory category(const QString& id, const QString& name, const QString& folder, RiskLevel risk,
                        std::vector<std::pair<QString, qint64>> files)
{
    std::vector<FSNodePtr> nodes;
    // An entry without a dot anywhere in its relative path becomes a folder, so a file entry needs
    // an extension or a dot in a parent folder.
    for (const auto& [relative, size] : files)
        nodes.push_back(node(folder + QLatin1Char('/') + relative, size, !relative.contains(QLatin1Char('.'))));
    // The root URL makes categoryItems return one item for the whole folder instead of one per
    // file.
    return SourceCategory(id, name, risk, TrustLevel::verified, BenefitLevel::high, std::move(nodes),
                          home(folder + QLatin1Char('/')));
}

StorageSource source(const QString& id, const QString& name, std::vector<SourceCategory> categories)
{
    StorageSource s;
    s.id = id;
    s.displayName = name;
    s.icon = QStringLiteral("shippingbox");
    // The id doubles as the knowledge id, which the source's info button looks up first.
    s.knowledgeID = id;
    s.categories = std::move(categories);
    return s;
}

ProjectFind find(const QString& project, const QString& target, const QString& sourceID, const QString& categoryID,
                 const QString& patternName, RiskLevel risk, qint64 size)
{
    ProjectFind f;
    f.projectURL = home(project);
    f.targetURL = home(project + QLatin1Char('/') + target);
    // The id is a digest of the target path, so two finds with different targets in one project
    // stay distinct.
    f.id = ExtentID{Sha256Digest::of(f.targetURL.toLocalFile())};
    f.projectID = ProjectID{f.projectURL.toLocalFile()};
    f.toolID = ToolID{sourceID};
    f.pattern.targetName = target;
    f.pattern.sourceID = sourceID;
    f.pattern.categoryID = categoryID;
    f.pattern.displayName = patternName;
    f.pattern.riskLevel = risk;
    f.size = size;
    return f;
}

} // namespace

void scannedDeveloperHome(AppState& state)
{
    state.setLastScanDate(kScanDate);
    state.setLastScanRoot(QUrl::fromLocalFile(kHome));
    state.setScanPhase(ScanPhase::Kind::complete);
    std::vector<std::pair<QString, qint64>> npmFiles;
    // 64 files exceed the page size of 50, so the opened list has a load-more button for the other
    // 14. Names run from 00 to 3f in hex and sizes from 37 to 226 MB, 8416 MB together.
    for (int i = 0; i < 64; ++i)
        npmFiles.push_back({QStringLiteral("content-v2/sha512/%1.blob").arg(i, 2, 16, QLatin1Char('0')), (37 + i * 3) * MB});
    // Docker and Xcode are not low risk, so their ticks are disabled. The npm cache (8416 MB) and
    // Gradle cache (882 MB) offer removal and make 9298 MB cleanable. The Gradle wrapper has no
    // files and so shows the empty row.
    state.setStorageSources({
        source(QStringLiteral("docker"), QStringLiteral("Docker"),
               {category(QStringLiteral("docker.images"), QStringLiteral("Images & Volumes"), QStringLiteral(".docker/images"),
                         RiskLevel::medium, {{QStringLiteral("Docker.raw"), 14200 * MB}})}),
        source(QStringLiteral("npm"), QStringLiteral("npm"),
               {category(QStringLiteral("npm.cache"), QStringLiteral("npm Cache"), QStringLiteral(".npm/_cacache"), RiskLevel::low,
                         std::move(npmFiles))}),
        source(QStringLiteral("gradle"), QStringLiteral("Gradle"),
               {category(QStringLiteral("gradle.cache"), QStringLiteral("Gradle Cache"), QStringLiteral(".gradle/caches"),
                         RiskLevel::low, {{QStringLiteral("modules-2.lock"), 2 * MB}, {QStringLiteral("transforms-3.bin"), 880 * MB}}),
                category(QStringLiteral("gradle.wrapper"), QStringLiteral("Gradle Wrapper"), QStringLiteral(".gradle/wrapper"),
                         RiskLevel::low, {})}),
        source(QStringLiteral("xcode"), QStringLiteral("Xcode"),
               {category(QStringLiteral("xcode.archives"), QStringLiteral("Archives"), QStringLiteral("Library/Developer/Xcode/Archives"),
                         RiskLevel::high, {{QStringLiteral("App 2025-11-02.xcarchive"), 1900 * MB}})}),
    });
    // Three finds share the parser project and total 600 MB, so its group sorts after web-shop
    // with 912 MB and before the 40 MB one. The mix of risks gives rows with and without a
    // recovery warning.
    state.setProjectFinds({
        find(QStringLiteral("Projekte/web-shop"), QStringLiteral("node_modules"), QStringLiteral("npm"), QStringLiteral("npm.node-modules"),
             QStringLiteral("node_modules"), RiskLevel::medium, 912 * MB),
        find(QStringLiteral("Projekte/parser"), QStringLiteral("target"), QStringLiteral("rust"), QStringLiteral("rust.target"),
             QStringLiteral("Rust target/"), RiskLevel::low, 300 * MB),
        find(QStringLiteral("Projekte/parser"), QStringLiteral("vendor"), QStringLiteral("golang"), QStringLiteral("golang.vendor"),
             QStringLiteral("Go vendor/"), RiskLevel::medium, 200 * MB),
        find(QStringLiteral("Projekte/parser"), QStringLiteral("Pods"), QStringLiteral("cocoapods"), QStringLiteral("cocoapods.pods"),
             QStringLiteral("CocoaPods Pods/"), RiskLevel::low, 100 * MB),
        find(QStringLiteral("Projekte/<i>Notizen"), QStringLiteral(".build"), QStringLiteral("swift-pm"), QStringLiteral("swift-pm.build"),
             QStringLiteral("Swift PM Build-Ordner"), RiskLevel::low, 40 * MB),
    });
}

// Leaves the source and find lists as they are, so the state passed in must have none. The scan
// date then selects noResults instead of empty.
void scannedWithoutDeveloperData(AppState& state)
{
    state.setLastScanDate(kScanDate);
    state.setLastScanRoot(QUrl::fromLocalFile(kHome));
    state.setScanPhase(ScanPhase::Kind::complete);
}

QWidget* selectionGallery(AppState& state, QWidget* parent)
{
    scannedDeveloperHome(state);
    auto* host = new QWidget(parent);
    host->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(24, 24, 24, 24);
    auto* view = new DeveloperView(state, host);
    column->addWidget(view);
    const auto click = [&](QAbstractButton* b) {
        if (b)
            b->click();
        // Click handlers only schedule a rebuild for the event loop. Rebuilding at once lets the
        // next lookup find the new controls.
        view->rebuild();
    };
    // Keys are the source id, a full stop and the category id, hence the doubled "gradle". This
    // category must be opened first, because its file list exists only while it is open.
    click(view->expandButton(QStringLiteral("gradle.gradle.cache")));
    click(view->categoryTick(QStringLiteral("npm.npm.cache")));
    if (auto* list = view->fileList(QStringLiteral("gradle.gradle.cache")))
        list->activate(list->rowOf(home(QStringLiteral(".gradle/caches/transforms-3.bin"))), DeveloperFileList::Part::tick);
    // The tick on the file did not go through click(), so its rebuild is asked for here.
    view->rebuild();
    click(view->projectExpandButton(home(QStringLiteral("Projekte/parser"))));
    return host;
}

} // namespace drovenkel::DeveloperScreens
