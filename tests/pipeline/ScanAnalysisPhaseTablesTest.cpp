/*
 * Checks the two phase tables, coreProjectionPhases and deepAnalysisPhases, first as plain data
 * and then by running them through ScanAnalysisPhaseRunner. The function passed to
 * deepAnalysisPhases returns true for the direct build and false for the store build, and so
 * decides which rows are enabled. Some tests run with an empty context; others supply a tree in
 * memory, a folder on disk or a replaced HOME, so that the result shows which source a phase has
 * read.
 */
#include "persistence/DiagnosticLogger.h"
#include "pipeline/ScanAnalysisPhaseRunner.h"
#include "pipeline/ScanAnalysisPhaseTables.h"
#include "scan/TreeFixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>

using namespace drovenkel;
using C = ScanAnalysisExecutionClass;

namespace {

struct Row {
    const char* id;
    const char* label;
    C cls;
    qint64 budget;
    // True for a row that is enabled only in the direct build.
    bool directOnly;
};

// Compares by position, so the order of a table is part of what is checked.
void expectRows(const std::vector<AnyScanAnalysisPhase>& phases, const std::vector<Row>& rows, bool directBuild)
{
    // Leaves the helper on a size mismatch, since the loop indexes phases by the number of rows.
    ASSERT_EQ(phases.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& p = phases[i];
        EXPECT_EQ(p.id, QString::fromUtf8(rows[i].id));
        EXPECT_EQ(p.label, QString::fromUtf8(rows[i].label)) << rows[i].id;
        EXPECT_EQ(p.executionClass, rows[i].cls) << rows[i].id;
        EXPECT_EQ(p.softBudgetMs, rows[i].budget) << rows[i].id;
        EXPECT_EQ(p.isEnabled(), directBuild || !rows[i].directOnly) << rows[i].id;
        // A fallback is optional, but one that exists has to be empty, so that a failed phase
        // cannot show items it never found.
        if (p.fallback) {
            EXPECT_EQ(p.fallback->itemCount(), 0) << rows[i].id;
        }
    }
}

// Sets neither tree nor root, so the phases have only what they look up on the machine themselves.
ScanAnalysisResults runQuietly(const std::vector<AnyScanAnalysisPhase>& phases)
{
    DiagnosticLogger logger;
    ScanAnalysisPhaseRunner::Environment env;
    env.logger = &logger;
    return ScanAnalysisPhaseRunner::run(phases, ScanAnalysisContext{}, {}, env);
}

} // namespace

TEST(ScanAnalysisPhaseTables, RowsOfBothLists)
{
    expectRows(coreProjectionPhases(),
               {{"projects", "Projekte", C::treeProjection, 2000, false},
                {"categories", "Kategorien", C::treeProjection, 2000, false},
                {"large-files", "Große Dateien", C::treeProjection, 2000, false},
                {"forgotten-files", "Vergessene Dateien", C::treeProjection, 2000, false},
                {"virtual-machines", "VMs", C::treeProjection, 2000, false}},
               true);
    // Five of the seven rows are directOnly; in the store build only apps and downloads stay
    // enabled.
    const std::vector<Row> deep = {{"app-remnants", "App-Reste", C::localMetadata, 5000, true},
                                   {"junk", "Datenmüll", C::localMetadata, 5000, true},
                                   {"apps", "Apps", C::localMetadata, 5000, false},
                                   {"homebrew", "Homebrew", C::localMetadata, 5000, true},
                                   {"browser", "Browser", C::localMetadata, 5000, true},
                                   {"downloads", "Downloads", C::localMetadata, 5000, false},
                                   {"software-updates", "Software-Updates", C::localMetadata, 5000, true}};
    expectRows(deepAnalysisPhases([] { return true; }), deep, true);
    expectRows(deepAnalysisPhases([] { return false; }), deep, false);
}

TEST(ScanAnalysisPhaseTables, StoreBuildSkipsFiveDeepPhasesAndMissingAnalysesNeverLookEmpty)
{
    const auto phases = deepAnalysisPhases([] { return false; });
    // Metrics are matched to their phases by label. The pointers stay valid because phases does
    // not change afterwards.
    std::map<QString, const AnyScanAnalysisPhase*> byLabel;
    for (const auto& p : phases)
        byLabel[p.label] = &p;

    const auto r = runQuietly(phases);
    ASSERT_EQ(r.metrics.size(), 7u);
    for (const auto& m : r.metrics) {
        const auto& p = *byLabel.at(m.label);
        // Enabled is tested before available: a phase that is switched off has to name the
        // capability as its reason, whether or not it has an operation.
        if (!p.isEnabled()) {
            EXPECT_EQ(m.fallbackReason, QStringLiteral("capability-unavailable")) << m.label.toStdString();
            EXPECT_EQ(m.itemCount, 0);
        } else if (!p.isAvailable()) {
            EXPECT_EQ(m.fallbackReason, QStringLiteral("analysis-unavailable")) << m.label.toStdString();
            EXPECT_FALSE(m.itemCount);
        } else {
            EXPECT_NE(m.resultStatus, ScanPhaseResultStatus::skipped) << m.label.toStdString();
        }
    }
}

TEST(ScanAnalysisPhaseTables, EveryPhaseOfTheDirectBuildRunsOrSaysItIsNotAvailable)
{
    for (const auto& phases : {coreProjectionPhases(), deepAnalysisPhases([] { return true; })}) {
        const auto r = runQuietly(phases);
        std::map<QString, ScanPhaseMetric> byLabel;
        for (const auto& m : r.metrics)
            byLabel[m.label] = m;
        for (const auto& p : phases) {
            const auto& m = byLabel.at(p.label);
            if (p.isAvailable()) {
                // Only skipping is ruled out. A phase that runs and ends in its fallback, for want
                // of a tree or folder, passes too.
                EXPECT_NE(m.resultStatus, ScanPhaseResultStatus::skipped) << p.id.toStdString();
            } else {
                EXPECT_EQ(m.fallbackReason, QStringLiteral("analysis-unavailable")) << p.id.toStdString();
            }
        }
    }
}

TEST(ScanAnalysisPhaseTables, ApplicationPhasesSayWhatThisSystemLacks)
{
    // On this system the application folders and the update tool do not exist: the phases
    // run and report why their lists are empty, instead of reporting nothing found.
    const bool applicationFolders = QFileInfo::exists(QStringLiteral("/Applications"))
                                    || QFileInfo::exists(QDir::homePath() + QStringLiteral("/Applications"));
    const bool updateTool = QFileInfo::exists(QStringLiteral("/usr/sbin/softwareupdate"));
    const bool homebrew = QFileInfo::exists(QStringLiteral("/opt/homebrew/bin/brew"))
                          || QFileInfo::exists(QStringLiteral("/usr/local/bin/brew"));
    const bool library = QFileInfo::exists(QDir::homePath() + QStringLiteral("/Library"));
    // Any one of these places could give a phase something to find, and the empty lists expected
    // below would no longer hold.
    if (applicationFolders || updateTool || homebrew || library)
        GTEST_SKIP() << "this machine has the places the phases read";
    std::vector<AnyScanAnalysisPhase> phases;
    for (auto& p : deepAnalysisPhases([] { return true; }))
        if (p.id == QLatin1String("apps") || p.id == QLatin1String("software-updates") || p.id == QLatin1String("homebrew")
            || p.id == QLatin1String("browser"))
            phases.push_back(std::move(p));
    // Catches a renamed id, which would otherwise drop its phase from the selection unnoticed.
    ASSERT_EQ(phases.size(), 4u);
    const auto r = runQuietly(phases);
    EXPECT_TRUE(r.apps.apps.empty());
    ASSERT_TRUE(r.apps.status);
    EXPECT_EQ(r.apps.status->kind, SourceStatus::Kind::notOnThisSystem);
    EXPECT_TRUE(r.softwareUpdates.empty());
    ASSERT_TRUE(r.softwareUpdatesStatus);
    // The missing update tool has a kind of its own, while the other three phases report
    // notOnThisSystem.
    EXPECT_EQ(r.softwareUpdatesStatus->kind, SourceStatus::Kind::toolMissing);
    EXPECT_TRUE(r.homebrew.empty());
    ASSERT_TRUE(r.homebrewStatus);
    EXPECT_EQ(r.homebrewStatus->kind, SourceStatus::Kind::notOnThisSystem);
    EXPECT_TRUE(r.browsers.empty());
    ASSERT_TRUE(r.browsersStatus);
    EXPECT_EQ(r.browsersStatus->kind, SourceStatus::Kind::notOnThisSystem);
}

TEST(ScanAnalysisPhaseTables, TreeQueriesReadTheContextTree)
{
    const Date now = Date::now();
    const Date twoYearsAgo = now.addingSeconds(-2 * 365 * 86400.0);
    auto root = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/r")), QStringLiteral("r"), true, 0, {}, {});
    // Passes one date for both date arguments, so the outcome does not depend on which of them a
    // query reads.
    auto file = [&](const char* name, qint64 size, Date used) {
        root->addChild(FSNode::create(QUrl::fromLocalFile(QStringLiteral("/r/") + QLatin1String(name)),
                                      QLatin1String(name), false, size, used, used));
    };
    // These three files separate the conditions for a forgotten file: small-old.bin is old but has
    // 1000 bytes, big-new.mov is large but was used now, and only big-old.iso is both old and
    // large.
    file("small-old.bin", 1000, twoYearsAgo);
    file("big-old.iso", 600'000'000, twoYearsAgo);
    file("big-new.mov", 700'000'000, now);
    auto project = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/r/app")), QStringLiteral("app"), true, 0, {}, {});
    project->addChild(FSNode::create(QUrl::fromLocalFile(QStringLiteral("/r/app/Cargo.toml")), QStringLiteral("Cargo.toml"),
                                     false, 10, now, now));
    auto target = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/r/app/target")), QStringLiteral("target"), true, 0, {}, {});
    // target is created with size 0, so the 4096 expected for the project comes from this file.
    // Children are added first, because moving target and project into their parents gives up the
    // local pointers.
    target->addChild(FSNode::create(QUrl::fromLocalFile(QStringLiteral("/r/app/target/bin")), QStringLiteral("bin"), false,
                                    4096, now, now));
    project->addChild(std::move(target));
    root->addChild(std::move(project));

    ScanAnalysisContext context;
    context.tree = root;
    DiagnosticLogger logger;
    ScanAnalysisPhaseRunner::Environment env;
    env.logger = &logger;
    const auto r = ScanAnalysisPhaseRunner::run(coreProjectionPhases(), context, {}, env);

    ASSERT_GE(r.largeFiles.size(), 3u);
    EXPECT_EQ(r.largeFiles[0]->name(), QStringLiteral("big-new.mov"));
    ASSERT_EQ(r.forgottenFiles.size(), 1u);
    EXPECT_EQ(r.forgottenFiles[0]->name(), QStringLiteral("big-old.iso"));
    EXPECT_TRUE(r.virtualMachines.isEmpty());
    ASSERT_EQ(r.projects.size(), 1u);
    EXPECT_EQ(r.projects[0].targetURL.toLocalFile(), QStringLiteral("/r/app/target"));
    EXPECT_EQ(r.projects[0].size, 4096);
    ASSERT_FALSE(r.categories.empty());
    // The .mov has 700,000,000 bytes and all other files together 600,005,106, so video leads by
    // size however the others are grouped.
    EXPECT_EQ(r.categories[0].id, FileCategory::video);
    EXPECT_EQ(r.categories[0].topNodes[0]->name(), QStringLiteral("big-new.mov"));
}

// The store build lists the "Downloads" folder inside the scanned folder on disk.
TEST(ScanAnalysisPhaseTables, TheStoreBuildListsDownloadsOfTheScannedFolder)
{
    // Both archives have the same size and type, so only their folder can explain why one is
    // listed and the other is not.
    drovenkel::testing::TreeFixture scanned;
    scanned.file(QStringLiteral("Downloads/setup.zip"), 8192);
    scanned.file(QStringLiteral("Other/elsewhere.zip"), 8192);
    std::vector<AnyScanAnalysisPhase> downloads;
    for (auto& p : deepAnalysisPhases([] { return false; }))
        if (p.id == QLatin1String("downloads"))
            downloads.push_back(std::move(p));
    ASSERT_EQ(downloads.size(), 1u);
    ScanAnalysisContext context;
    context.root = QUrl::fromLocalFile(scanned.root());
    DiagnosticLogger logger;
    ScanAnalysisPhaseRunner::Environment env;
    env.logger = &logger;
    const auto r = ScanAnalysisPhaseRunner::run(downloads, context, {}, env);
    ASSERT_EQ(r.downloads.size(), 1u);
    EXPECT_EQ(r.downloads[0].name, QStringLiteral("setup.zip"));
    EXPECT_EQ(r.downloads[0].fileType, DownloadEntry::FileType::archive);
}

TEST(ScanAnalysisPhaseTables, TheJunkPhaseReadsTheHomeFolderAndSaysWhatIsMissing)
{
    drovenkel::testing::TreeFixture home;
    home.file(QStringLiteral(".npm/_cacache/content-v2/blob"));
    const QByteArray savedHome = qgetenv("HOME");
    // Set before the table is built, so the phase sees the fixture whether it looks up the home
    // folder while being built or while running.
    qputenv("HOME", QFile::encodeName(home.root()));
    std::vector<AnyScanAnalysisPhase> junk;
    for (auto& p : deepAnalysisPhases([] { return true; }))
        if (p.id == QLatin1String("junk"))
            junk.push_back(std::move(p));
    const auto r = runQuietly(junk);
    // Restored before the first assertion: a failing ASSERT returns at once and would leave later
    // tests with the fixture as their home folder.
    qputenv("HOME", savedHome);

    // The npm cache is the only content of this home folder, so a single entry comes back.
    ASSERT_EQ(r.junk.size(), 1u);
    EXPECT_EQ(r.junk[0].id, QStringLiteral("developer"));
    ASSERT_EQ(r.junkStatuses.size(), 4u);
    EXPECT_EQ(r.junkStatuses[0].status.kind, SourceStatus::Kind::notOnThisSystem); // no Library/Caches here
    EXPECT_EQ(r.junkStatuses[1].status.kind, SourceStatus::Kind::available);
    ASSERT_EQ(r.metrics.size(), 1u);
    // Counts the one junk entry and not the four source statuses.
    EXPECT_EQ(r.metrics[0].itemCount, 1);
}

TEST(ScanAnalysisPayload, ItemCounts)
{
    using P = ScanAnalysisPayload;
    // Disks that belong to no machine are not items: three of them still count as 0.
    VMInventory disksOnly;
    disksOnly.unassignedDisks.resize(3);
    EXPECT_EQ(P(P::VirtualMachines{disksOnly}).itemCount(), 0);
    P::Apps apps;
    apps.apps.resize(4);
    // An access error is reported beside the list and must not change the count, which stays 4.
    apps.hadAccessErrors = true;
    EXPECT_EQ(P(apps).itemCount(), 4);
    EXPECT_EQ(P(P::Categories{std::vector<FileCategoryResult>(2)}).itemCount(), 2);
}
