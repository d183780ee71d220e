#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// drovenkel-bench subcommands register themselves from their own source files:
//   static const BenchRegistration reg("scan", "DIR", runScanBench);
using BenchFunction = std::function<int(const std::vector<std::string>& args)>;

struct BenchEntry {
    std::string usage;
    BenchFunction run;
};

std::map<std::string, BenchEntry>& benchCommands();

struct BenchRegistration {
    BenchRegistration(const std::string& name, const std::string& usage, BenchFunction fn)
    {
        benchCommands()[name] = {usage, std::move(fn)};
    }
};

class QTemporaryDir;

// Leaves at once without releasing what the run built, as a command-line tool may: the given
// temporary folders are removed first, the log is written, and output that could not be
// written fails the run.
[[noreturn]] void leaveNow(int status, std::initializer_list<QTemporaryDir*> temporaries = {});

// Milliseconds since the given moment.
inline double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Peak resident memory of this process in KiB (VmHWM).
long peakRssKiB();
