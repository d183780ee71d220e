// drovenkel-bench export FORMAT DIR OUT: one whole scan of DIR through the application state,
// then the analysis report in FORMAT (markdown, json, csv) written to OUT, so that reports of
// real folders can be read; one JSON line with the time the report took.
//
// drovenkel-bench export-speed: a report of a synthetic scan of 1,000,000 files assembled and
// written in every format, and 100,000 search results exported in every format; one JSON line.
// Point XDG_DATA_HOME and XDG_CONFIG_HOME at temporary folders for a clean run.

#include "BenchCommand.h"
#include "BenchPipeline.h"

#include "core/DrovenkelError.h"
#include "export/ExportEngine.h"
#include "state/ReportInputsBuilder.h"
#include "knowledge/KnowledgeBase.h"
#include "persistence/DiagnosticLogger.h"
#include "pipeline/AppServicesStandard.h"
#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "state/ScanCacheRestorer.h"
#include "core/JsonCoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

using namespace drovenkel;

namespace {

// Two subcommands that time the export of reports, one on a real folder and one on generated data.
// The first starts the application state, scans the folder through it and builds the report inputs
// from the result; the second fills the same kind of inputs by hand. From there both take the same
// path, in which the engine assembles a report and then writes it in a chosen format. A successful
// run of either ends by leaving the process directly, so the large trees are never torn down and
// destructors of local objects do not run.
int runExport(const std::vector<std::string>& args)
{
    // Stays empty when the number of arguments is not three or the name matches no format, and
    // both cases end in the usage text. Only the engine's name is lowered, so json is accepted and
    // JSON is not.
    std::optional<ExportFormat> chosen;
    if (args.size() == 3)
        for (const ExportFormat f : {ExportFormat::markdown, ExportFormat::json, ExportFormat::csv})
            if (rawValue(f).toLower() == QString::fromStdString(args[0]))
                chosen = f;
    if (!chosen) {
        std::fprintf(stderr, "usage: drovenkel-bench export markdown|json|csv DIR OUT\n");
        return 2;
    }
    // The helper has already printed the reason when it returns nothing, as has the one that
    // starts the state, so only the exit status is left to set.
    const auto folder = existingFolder(args[1]);
    if (!folder)
        return 2;
    const auto started = startedAppState();
    if (!started)
        return 1;
    AppState& state = *started;
    scanThroughPipeline(state, *folder);

    // The clock starts after the scan has ended, so only the work on the report is measured.
    const auto start = std::chrono::steady_clock::now();
    const ExportContext context = ExportContext::current();
    const ReportInputs inputs = ReportInputsBuilder::fromState(state);
    const ExportReport report = ExportEngine::makeReport(inputs, context);
    const double assembleMs = msSince(start);
    try {
        ExportEngine::writeReport(report, *chosen, QString::fromStdString(args[2]), context);
    } catch (const ExportError& e) {
        std::fprintf(stderr, "drovenkel-bench: %s\n", qUtf8Printable(e.localizedDescription(QLocale())));
        return 1;
    }
    // totalMs is read while this line is built and covers assembling and writing; the writing
    // alone is totalMs less assembleMs.
    const nlohmann::ordered_json line{{"format", rawValue(*chosen).toStdString()},
                                      {"files", state.scanProgress().filesScanned},
                                      {"sources", report.sources.size()},
                                      {"assembleMs", assembleMs},
                                      {"totalMs", msSince(start)},
                                      {"peakRssKiB", peakRssKiB()}};
    std::printf("%s\n", line.dump().c_str());
    // Does not return, so no return statement follows and the application state is not destroyed.
    leaveNow(0);
}

// 1,000,000 files in 10 sources of 100 categories, with full lists of everything else.
ReportInputs syntheticScan(std::vector<FSNodePtr>& keep)
{
    ReportInputs in;
    in.scanRoot = QUrl::fromLocalFile(QStringLiteral("/home/bench"));
    in.diskCapacity = 1'000'000'000'000;
    in.diskFree = 400'000'000'000;
    const FSNodePtr root = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/home/bench")), QStringLiteral("bench"),
                                          true, 0, std::nullopt, std::nullopt);
    // The files below are created with a bare pointer to this root, which is not stored in the
    // returned inputs. The caller's vector keeps it alive for as long as the files are used.
    keep.push_back(root);
    const Date when = Date::fromSecondsSince1970(1'750'000'000);
    for (int s = 0; s < 10; ++s) {
        StorageSource source;
        source.id = QStringLiteral("source-%1").arg(s);
        source.displayName = QStringLiteral("Quelle %1").arg(s);
        for (int c = 0; c < 100; ++c) {
            std::vector<FSNodePtr> nodes;
            nodes.reserve(1000);
            for (int f = 0; f < 1000; ++f) {
                const std::string name = "file-" + std::to_string(s) + "-" + std::to_string(c) + "-" + std::to_string(f) + ".dat";
                // Sizes rise by 4096 within a category, from 4096 to 4,096,000 bytes, so no two
                // files of one category are equal in size. The root is named as parent but is not
                // given the files as children.
                nodes.push_back(FSNode::createChild(root.get(), name, false, 4096 * (f + 1), when, when));
            }
            // The nodes are moved, which spares copying 1000 pointers; the vector is declared anew
            // for each category.
            source.categories.emplace_back(QStringLiteral("cat-%1").arg(c), QStringLiteral("Kategorie %1").arg(c), RiskLevel::low,
                                           TrustLevel::verified, BenefitLevel::medium, std::move(nodes), std::nullopt);
        }
        in.sources.push_back(std::move(source));
    }
    // Reuses the 1000 nodes of the first category, so this has to come after the sources are
    // filled.
    for (int i = 0; i < 1000; ++i)
        in.largeFiles.push_back(in.sources[0].categories[0].nodes[static_cast<size_t>(i)]);
    JunkCategory junk;
    // Set before the items are made, because each of them takes the category's identifier.
    junk.id = QStringLiteral("caches");
    junk.displayName = QStringLiteral("Caches");
    for (int i = 0; i < 10'000; ++i)
        junk.items.push_back({QUuid(), QUrl::fromLocalFile(QStringLiteral("/home/bench/.cache/item-%1").arg(i)),
                              QStringLiteral("Eintrag %1").arg(i), QString(), junk.id, RiskLevel::medium, 1'000'000 + i});
    in.junkCategories.push_back(std::move(junk));
    for (int i = 0; i < 200; ++i) {
        AppUsageInfo::Init app;
        app.url = QUrl::fromLocalFile(QStringLiteral("/opt/apps/App %1.app").arg(i));
        app.name = QStringLiteral("App %1").arg(i);
        app.size = 50'000'000 + i;
        app.lastUsedDate = when;
        in.installedApps.emplace_back(std::move(app));
    }
    for (int i = 0; i < 500; ++i)
        in.cleanupHistory.push_back({QUuid(), when, QStringLiteral("s"), QStringLiteral("c"),
                                     QStringLiteral("Bereinigung %1").arg(i), 1'000'000 + i, 3, true});
    return in;
}

int runExportSpeed(const std::vector<std::string>&)
{
    // The other subcommand loads the knowledge while it starts the application state. No state is
    // started here, so it has to be loaded directly.
    if (const auto failure = KnowledgeBase::loadShared()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(*failure));
        return 1;
    }
    QTemporaryDir dir;
    std::vector<FSNodePtr> keep;
    const ReportInputs inputs = syntheticScan(keep);
    // A fixed locale and time zone keep number and date formats independent of the machine's
    // settings. Only the current time differs between runs.
    const ExportContext context{Date::now(), QLocale(QLocale::German, QLocale::Germany), QTimeZone::utc()};
    nlohmann::ordered_json line{{"entries", 1'000'000}};
    // The report is assembled anew for each format, so every figure covers assembling and writing,
    // and the three can be compared with each other.
    for (const ExportFormat format : {ExportFormat::markdown, ExportFormat::json, ExportFormat::csv}) {
        const auto start = std::chrono::steady_clock::now();
        const ExportReport report = ExportEngine::makeReport(inputs, context);
        ExportEngine::writeReport(report, format, dir.filePath(ExportEngine::reportFileName(format, context.now)), context);
        line["report" + rawValue(format).toStdString() + "Ms"] = msSince(start);
    }
    // Takes the first 100,000 nodes, which are exactly those of the first source: 100 categories
    // of 1000 files. The limit sits in the innermost loop, so the remaining sources are passed
    // over without adding anything.
    std::vector<FSNodePtr> results;
    for (const auto& source : inputs.sources)
        for (const auto& category : source.categories)
            for (const auto& node : category.nodes)
                if (results.size() < 100'000)
                    results.push_back(node);
    line["searchResults"] = results.size();
    for (const ExportFormat format : {ExportFormat::markdown, ExportFormat::json, ExportFormat::csv}) {
        const auto start = std::chrono::steady_clock::now();
        // The pattern is only handed to the export along with the results; no search runs here and
        // the nodes were not chosen by it.
        const QString text = ExportEngine::searchResultsExport(results, QStringLiteral("(?i)report"), format, context);
        // Read before the text is converted to UTF-8 for the byte count, so the conversion is not
        // part of the time.
        line["search" + rawValue(format).toStdString() + "Ms"] = msSince(start);
        line["search" + rawValue(format).toStdString() + "Bytes"] = text.toUtf8().size();
    }
    line["peakRssKiB"] = peakRssKiB();
    std::printf("%s\n", line.dump().c_str());
    // The temporary folder has to be passed along because its destructor will not run; otherwise
    // the three written reports would stay on disk.
    leaveNow(0, {&dir});
}

const BenchRegistration exportRegistration("export", "markdown|json|csv DIR OUT", runExport);
const BenchRegistration exportSpeedRegistration("export-speed", "", runExportSpeed);

} // namespace
