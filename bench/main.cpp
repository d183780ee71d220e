/*
 * Looks up the first argument in a shared map of commands and hands the remaining arguments to the
 * function found there, whose result becomes the exit status. A benchmark can either return
 * through main or end the process itself with leaveNow; both ways pass the status through
 * finishStandardOutput. The peak memory reading serves the benchmarks' JSON lines.
 */
#include "BenchCommand.h"

#include "persistence/DiagnosticLogger.h"
#include "platform/StandardOutput.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// The map is created on first use, so static objects in other files can reach it before main,
// whatever order they are constructed in.
std::map<std::string, BenchEntry>& benchCommands()
{
    static std::map<std::string, BenchEntry> commands;
    return commands;
}

// _Exit runs no destructors and flushes no streams, so the folders, the log and stderr are dealt
// with by hand first.
void leaveNow(int status, std::initializer_list<QTemporaryDir*> temporaries)
{
    for (QTemporaryDir* dir : temporaries)
        dir->remove();
    drovenkel::DiagnosticLogger::shutdownShared();
    std::fflush(stderr);
    std::_Exit(drovenkel::finishStandardOutput(status, "drovenkel-bench"));
}

long peakRssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // stol skips the blanks and stops at the unit: "VmHWM:  5120 kB" gives 5120. Without such
        // a line the result is -1.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

namespace {

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: drovenkel-bench <command> [args]\ncommands:\n");
        for (const auto& [name, entry] : benchCommands())
            std::fprintf(stderr, "  %s %s\n", name.c_str(), entry.usage.c_str());
        return argc < 2 ? 2 : 0;
    }
    const auto it = benchCommands().find(argv[1]);
    if (it == benchCommands().end()) {
        std::fprintf(stderr, "drovenkel-bench: unknown command %s\n", argv[1]);
        return 2;
    }
    return it->second.run(std::vector<std::string>(argv + 2, argv + argc));
}

} // namespace

// drovenkel-bench: developer benchmarks; prints one JSON line per run on standard output.
int main(int argc, char** argv)
{
    // The log is written and stopped before the program's static objects go away.
    const drovenkel::DiagnosticLogger::ShutdownAtReturn logShutdown;
    return drovenkel::finishStandardOutput(run(argc, argv), "drovenkel-bench");
}
