// drovenkel-bench pipeline DIR: one whole scan of DIR through the application state, as the
// window starts it, as one JSON line. It uses the real application-support and configuration
// folders: point XDG_DATA_HOME and XDG_CONFIG_HOME at temporary folders for a clean run.

#include "BenchCommand.h"
#include "BenchPipeline.h"

#include "core/DrovenkelError.h"
#include "knowledge/KnowledgeBase.h"
#include "persistence/DiagnosticLogger.h"
#include "pipeline/AppServicesStandard.h"
#include "pipeline/ScanAnalysisPhaseTables.h"
#include "platform/SettingsStore.h"
#include "platform/Signpost.h"
#include "state/AppState.h"
#include "state/ScanCacheRestorer.h"
#include "core/JsonCoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

using namespace drovenkel;

namespace {

const char* phaseText(ScanPhase::Kind kind)
{
    switch (kind) {
    case ScanPhase::Kind::idle: return "idle";
    case ScanPhase::Kind::scanning: return "scanning";
    case ScanPhase::Kind::mapping: return "mapping";
    case ScanPhase::Kind::analyzing: return "analyzing";
    case ScanPhase::Kind::cancelling: return "cancelling";
    case ScanPhase::Kind::complete: return "complete";
    case ScanPhase::Kind::failed: return "failed";
    }
    return "unknown";
}

// The analysis phases of the run metrics (not the run's own steps), by the id of their row.
nlohmann::ordered_json phaseOutcomes(const std::optional<ScanRunMetrics>& metrics)
{
    std::map<QString, QString> idByLabel;
    for (const auto& list : {coreProjectionPhases(), deepAnalysisPhases()})
        for (const auto& phase : list)
            idByLabel[phase.label] = phase.id;
    auto out = nlohmann::ordered_json::array();
    if (!metrics)
        return out;
    for (const auto& m : metrics->phases) {
        const auto it = idByLabel.find(m.label);
        if (it == idByLabel.end())
            continue;
        nlohmann::ordered_json phase{{"id", it->second.toStdString()},
                                     {"outcome", m.resultStatus ? rawValue(*m.resultStatus).toStdString() : "none"},
                                     {"ms", m.durationMs}};
        if (m.itemCount)
            phase["items"] = *m.itemCount;
        if (m.fallbackReason)
            phase["reason"] = m.fallbackReason->toStdString();
        out.push_back(phase);
    }
    return out;
}

// How long the walk of the disk took, for comparing an analysis phase with it.
qint64 walkMs(const std::optional<ScanRunMetrics>& metrics)
{
    if (metrics)
        for (const auto& m : metrics->phases)
            if (m.label == QLatin1String("Traversal"))
                return m.durationMs;
    return -1;
}

// Every recorded stage of the run with its start and length, so that no time goes unaccounted;
// `untrackedMs` is the part of the run that no stage covers (the hops between threads).
void addStages(nlohmann::ordered_json& line, qint64 startNs, qint64 endNs)
{
    auto stages = nlohmann::ordered_json::array();
    std::vector<std::pair<qint64, qint64>> spans;
    for (const auto& interval : Signpost::recorded()) {
        stages.push_back({{"name", interval.name},
                          {"atMs", (interval.beginNs - startNs) / 1'000'000},
                          {"ms", (interval.endNs - interval.beginNs) / 1'000'000}});
        spans.emplace_back(interval.beginNs, interval.endNs);
    }
    std::sort(spans.begin(), spans.end());
    qint64 covered = 0;
    qint64 reach = startNs;
    for (auto [from, to] : spans) {
        from = std::max(from, reach);
        if (to > from) {
            covered += to - from;
            reach = to;
        }
    }
    line["stages"] = stages;
    line["untrackedMs"] = std::max<qint64>(0, endNs - startNs - covered) / 1'000'000;
}

int runPipeline(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: drovenkel-bench pipeline DIR\n");
        return 2;
    }
    const auto folder = existingFolder(args[0]);
    if (!folder)
        return 2;
    const auto started = startedAppState();
    if (!started)
        return 1;
    AppState& state = *started;

    Signpost::startRecording();
    const auto start = std::chrono::steady_clock::now();
    scanThroughPipeline(state, *folder);
    const auto finish = std::chrono::steady_clock::now();
    Signpost::stopRecording();
    const double seconds = std::chrono::duration<double>(finish - start).count();
    DiagnosticLogger::shared().persist();

    nlohmann::ordered_json line{
        {"phase", phaseText(state.scanPhase().kind())},
        {"files", state.scanProgress().filesScanned},
        {"bytes", state.scanProgress().bytesScanned},
        {"sources", state.storageSources().size()},
        {"recommendations", state.recommendations().size()},
        {"duplicateGroups", state.duplicateGroups().size()},
        {"phases", phaseOutcomes(state.lastScanMetrics())},
        {"walkMs", walkMs(state.lastScanMetrics())},
        {"seconds", seconds},
        {"peakRssKiB", peakRssKiB()}};
    const auto ns = [](auto t) {
        return static_cast<qint64>(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
    };
    addStages(line, ns(start), ns(finish));
    std::printf("%s\n", line.dump().c_str());
    if (state.lastError())
        std::fprintf(stderr, "drovenkel-bench: %s\n", qUtf8Printable(state.lastError()->errorDescription()));
    // Leave without releasing the tree, as the scan benchmark does.
    leaveNow(state.scanPhase().kind() == ScanPhase::Kind::complete ? 0 : 1);
}

// Resident memory of this process in KiB now (VmRSS).
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// drovenkel-bench pipeline-memory DIR [ROUNDS]: ROUNDS whole scans of DIR one after another in
// one process, as a window left open between scans runs them; the resident memory after the
// first and after the last, once the run's own objects are gone.
int runPipelineMemory(const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 2) {
        std::fprintf(stderr, "usage: drovenkel-bench pipeline-memory DIR [ROUNDS]\n");
        return 2;
    }
    const auto folder = existingFolder(args[0]);
    if (!folder)
        return 2;
    const int rounds = args.size() == 2 ? std::atoi(args[1].c_str()) : 30;
    if (rounds < 1) {
        std::fprintf(stderr, "drovenkel-bench pipeline-memory: ROUNDS must be at least 1\n");
        return 2;
    }
    const auto started = startedAppState();
    if (!started)
        return 1;
    AppState& state = *started;

    // The coordinator deletes itself from the event loop after the run has ended.
    const auto settle = [] {
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
    };
    long afterFirst = 0;
    long afterLast = 0;
    int completed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 1; round <= rounds; ++round) {
        scanThroughPipeline(state, *folder);
        settle();
        if (state.scanPhase().kind() == ScanPhase::Kind::complete)
            ++completed;
        if (round == 1)
            afterFirst = residentKiB();
        afterLast = residentKiB();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    DiagnosticLogger::shared().persist();
    nlohmann::ordered_json line{{"rounds", rounds},
                                {"completed", completed},
                                {"files", state.scanProgress().filesScanned},
                                {"rssAfterFirstKiB", afterFirst},
                                {"rssAfterLastKiB", afterLast},
                                {"ratio", afterFirst > 0 ? static_cast<double>(afterLast) / static_cast<double>(afterFirst) : 0.0},
                                {"peakRssKiB", peakRssKiB()},
                                {"seconds", seconds}};
    std::printf("%s\n", line.dump().c_str());
    leaveNow(completed == rounds ? 0 : 1);
}

const BenchRegistration pipelineRegistration("pipeline", "DIR", runPipeline);
const BenchRegistration pipelineMemoryRegistration("pipeline-memory", "DIR [ROUNDS]", runPipelineMemory);

} // namespace
