#pragma once

#include <functional>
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

// Peak resident memory of this process in KiB (VmHWM).
long peakRssKiB();
